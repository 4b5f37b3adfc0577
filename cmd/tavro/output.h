// What the commands share in writing their results.
#pragma once

#include "api/error.h"
#include "api/json_record.h"
#include "api/text_io.h"
#include "cmd/tavro/cli.h"

namespace tavro::cmd {

// The global --json flag.
inline bool WantsJSON(const cli::Invocation& inv) { return inv.Bool("json"); }

// Flushes what a command wrote; a stream that failed on the way is the error.
inline Status Written(io::Writer& out) {
  if (!out.Flush()) return Fail("write error");
  return {};
}

// `value` as one compact JSON value and a line end, nothing else.
template <class T>
Status WriteJSON(io::Writer& out, const T& value) {
  auto text = json::Encode(value);
  if (!text) return Fail(text.error());
  out << *text << '\n';
  return Written(out);
}

}  // namespace tavro::cmd

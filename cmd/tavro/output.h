// What the commands share in writing their results.
#pragma once

#include <string_view>

#include "base/error.h"
#include "base/safe_text.h"
#include "base/text_io.h"
#include "cli/cli.h"
#include "json/json_record.h"

namespace tavro::cmd {

// The global --json flag.
inline bool WantsJSON(const cli::Invocation& inv) { return inv.Bool("json"); }

// Flushes what a command wrote; a stream that failed on the way is the error.
inline Status Written(io::Writer& out) {
  if (!out.Flush()) return Fail("write error");
  return {};
}

// Written for what is shown piece by piece as it arrives: a character that
// the end of a piece cuts in two waits for the rest of it.
inline Status WrittenSoFar(io::Writer& out) {
  if (!out.FlushSoFar()) return Fail("write error");
  return {};
}

// `line` for people, neutralised as one line, and a line end; flushed.
inline Status WriteLine(io::Writer& out, std::string_view line) {
  out << SafeLine(line) << '\n';
  return Written(out);
}

// `text` and a line end as data for programs: the service's data exactly as
// it is, past the neutralising of text meant for people.
inline Status WriteData(io::Writer& out, std::string_view text) {
  out.Verbatim() << text << '\n';
  return Written(out);
}

// `value` as one compact JSON value and a line end, nothing else.
template <class T>
Status WriteJSON(io::Writer& out, const T& value) {
  auto text = json::Encode(value);
  if (!text) return Fail(text.error());
  return WriteData(out, *text);
}

}  // namespace tavro::cmd

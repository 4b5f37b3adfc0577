// Text from the service on its way to the terminal. A title or comment could
// carry escape sequences that move the cursor, retitle the window, set the
// clipboard or worse; they are shown as U+FFFD instead, as are bytes that are
// not UTF-8, and the characters that reorder or break what follows them, so
// that a name cannot show as another. Both programs follow this one rule.
//
// SafeWriter stands between the program and its standard output and error
// streams, so every line written for people is neutralised whatever path
// wrote it. SafeLine and SafeText do the same to one text and also lay it
// out, as one line of a table or as several lines.
#pragma once

#include <string>
#include <string_view>

#include "base/text_io.h"

namespace tavro {

// The characters that outside text never brings to a terminal as they are:
// C0 controls, DEL, C1 controls, the line and paragraph separators U+2028
// and U+2029, and the bidirectional embeddings, overrides and isolates
// (U+202A to U+202E, U+2066 to U+2069). The joiners and marks that real
// names need (ZWJ in emoji sequences, ZWNJ, left-to-right and right-to-left
// marks) are none of these.
bool IsNeutralised(char32_t c);

// For one line or one cell of a table: tabs and line ends become blanks,
// the other characters of IsNeutralised U+FFFD.
std::string SafeLine(std::string_view text);

// For a multi-line text: tabs and line ends keep their meaning, and a
// carriage return before a line end is dropped; the other characters of
// IsNeutralised become U+FFFD.
std::string SafeText(std::string_view text);

// Hands on what is written to `next` as SafeText would have it. A rune or a
// carriage return cut by the end of one write waits for the next write, so
// pieces come out as their whole would; FlushSoFar leaves it waiting, and
// Flush writes it as it stands. Data meant for programs (--json, the
// answers of `tavro api`, the MCP protocol) goes to Verbatim(): `next`,
// unchanged.
class SafeWriter final : public io::Writer {
 public:
  explicit SafeWriter(io::Writer& next) : next_(next) {}

  io::Writer& Verbatim() override;

 protected:
  void Append(std::string_view text) override;
  void Drain() override;
  void DrainSoFar() override;

 private:
  void Pass(std::string_view text);
  // Writes what was held back as it stands.
  void Release();

  io::Writer& next_;
  std::string held_;
};

}  // namespace tavro

// Text from the service on its way to the terminal. A title or comment could
// carry escape sequences that move the cursor, retitle the window, set the
// clipboard or worse; they are shown as U+FFFD instead, as are bytes that are
// not UTF-8, the characters that reorder or break what follows them, and
// those that draw as nothing, so that a name cannot show as another. Both
// programs follow this one rule.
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
// and U+2029, the bidirectional embeddings, overrides and isolates (U+202A
// to U+202E, U+2066 to U+2069), and IsInvisible. The joiners and marks that
// real names need (ZWJ in emoji sequences, ZWNJ, left-to-right and
// right-to-left marks, variation selectors) are none of these.
bool IsNeutralised(char32_t c);

// The format characters that a terminal draws as nothing (the soft hyphen,
// at most, as a hyphen that reads as part of the word), so that "Done" with
// one of them looks like "Done": the soft hyphen U+00AD, the Mongolian
// vowel separator U+180E, the zero-width space U+200B, the word joiner and
// the invisible operators and deprecated format characters of U+2060 to
// U+206F (the isolates among them aside), the byte order mark U+FEFF, the
// shorthand and musical format controls, the tags U+E0000 to U+E007F, and
// the code points that Unicode keeps default-ignorable for later (U+2065,
// U+FFF0 to U+FFF8, the rest of U+E0000 to U+E0FFF but the variation
// selectors U+E0100 to U+E01EF). They break no line and act on no
// terminal, so a completion candidate with one is quoted, not left out.
bool IsInvisible(char32_t c);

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

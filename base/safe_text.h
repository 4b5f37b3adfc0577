// Text from the service on its way to the terminal. A title or comment could
// carry escape sequences that move the cursor, retitle the window, set the
// clipboard or worse; they are shown as U+FFFD instead, as are bytes that are
// not UTF-8, the characters that reorder or break what follows them, those
// that draw as nothing, so that a name cannot show as another, and the
// noncharacters, which no terminal draws alike. Both programs follow this
// one rule.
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
// IsControlOrReordering, IsInvisible and IsNoncharacter. The joiners and
// marks that real names need (ZWJ in emoji sequences, ZWNJ, left-to-right,
// right-to-left and Arabic letter marks, variation selectors) are none of
// these.
bool IsNeutralised(char32_t c);

// The characters that act on the terminal or on the text around them: C0
// controls, DEL, C1 controls, the line and paragraph separators U+2028 and
// U+2029, and the bidirectional embeddings, overrides and isolates (U+202A
// to U+202E, U+2066 to U+2069). No line could carry one to a shell intact.
bool IsControlOrReordering(char32_t c);

// The characters that a terminal draws as nothing (the soft hyphen, at
// most, as a hyphen that reads as part of the word), so that "Done" with
// one of them looks like "Done": as Unicode's properties have it, those
// that are Default_Ignorable_Code_Point (the code points kept so for later
// among them) or of category Cf (format), but the joiners, marks and
// variation selectors above and those of IsControlOrReordering. They break
// no line and act on no terminal, so a completion candidate with one is
// quoted, not left out.
bool IsInvisible(char32_t c);

// The code points that Unicode never assigns (U+FDD0 to U+FDEF and the last
// two of every plane): terminals draw them each their own way, so no width
// counted for one holds.
bool IsNoncharacter(char32_t c);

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

// Judging what a program wrote for people to read on a terminal. The checks
// decode UTF-8 on their own and know nothing of the programs' neutraliser,
// so that a mistake there is not repeated here and passed over.
#pragma once

#include <string>
#include <string_view>

namespace tavro::testing {

// The first thing in `text` that could act on a terminal, reorder a line or
// make a name look like another: a control character other than a line end
// (or a tab, when `tab_allowed`), DEL, a C1 control, a line or paragraph
// separator, a bidirectional embedding, override or isolate, a format
// character that draws as nothing (a soft hyphen, a zero-width space, a
// byte order mark, a tag, ...), or a byte that is not part of a
// shortest-form UTF-8 sequence. Said as "U+<code> at <offset>" or
// "byte <value> at <offset>", with decimal numbers; "" when there is none.
std::string FirstUnsafe(std::string_view text, bool tab_allowed);

// The first line of `text` that shows `forged` without `with`; "" when every
// line that shows `forged` also shows `with`: a forged line stayed inside
// the text that carried it rather than standing as a line of its own.
std::string LineForgedWithout(std::string_view text, std::string_view forged,
                              std::string_view with);

}  // namespace tavro::testing

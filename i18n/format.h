// Formatting of catalogue texts. The texts are written with Go's fmt verbs
// ("%s", "%d", "%v", "%%" and the indexed "%[n]s"), because the same texts
// travel with the service's own tools; this is that subset with Go's argument
// numbering and Go's marks for a verb and an argument that do not agree, so a
// faulty text or call shows its fault in the output instead of failing.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::i18n {

// One argument of Format. It refers to texts it is given rather than copying
// them, so it is valid only as long as they are: for the call it is made for.
class Arg {
 public:
  enum class Kind { kText, kInt, kDouble, kBool, kError };

  Arg(std::string_view text) : kind_(Kind::kText), text_(text) {}
  Arg(const std::string& text) : kind_(Kind::kText), text_(text) {}
  Arg(const char* text) : kind_(Kind::kText), text_(text ? text : "") {}
  // An error shows its text for "%s" and "%v".
  Arg(const Error& error) : kind_(Kind::kError), text_(error.Text()) {}
  Arg(bool value) : kind_(Kind::kBool), int_(value) {}
  Arg(double value) : kind_(Kind::kDouble), double_(value) {}
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  Arg(I value) : kind_(Kind::kInt), int_(static_cast<int64_t>(value)) {}

  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  int64_t integer() const { return int_; }
  double number() const { return double_; }

 private:
  Kind kind_;
  std::string_view text_;
  int64_t int_ = 0;
  double double_ = 0;
};

// `format` filled with `args`. Each plain verb takes the argument after the
// one used last, so after "%[1]s" the next "%s" takes the second argument.
// Mismatches are written where they occur: "%!s(MISSING)" for a verb without
// an argument, "%!d(string=x)" for a verb that does not suit its argument,
// "%!s(BADINDEX)" for an index out of range, "%!(NOVERB)" for a final "%",
// and "%!(EXTRA int=1, string=x)" at the end for arguments left unused
// (unless the text uses indexes, which may skip arguments on purpose).
std::string Format(std::string_view format, std::span<const Arg> args);

}  // namespace tavro::i18n

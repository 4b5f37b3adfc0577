/*
 * Reads a point in time by walking the layout: TokenAt finds a token at the front, and TakeField
 * reads its field from the front of the remaining text into an Instant. Between tokens, a literal
 * run must match exactly. A step either does not fit, which gives the "cannot parse" error with
 * the remaining text, or is out of range, which names the field. After the layout ends, leftover
 * text fails, and the day is checked against its month only then.
 */
#include "pelk/dttm/layout.h"

#include <string>

#include "base/ascii.h"
#include "http/http_syntax.h"

namespace tavro::pelk::dttm {

namespace {

using http::syntax::Quote;

enum class Field {
  kYear4,
  kYear2,
  kMonth,
  kDay,
  kHour,
  kMinute,
  kSecond,
  kFraction,
  kOffset,
  kZone
};

struct Token {
  std::string_view text;
  Field field;
};

// The offset's "hh" must win over the hour's, so tokens are tried in this order.
constexpr Token kTokens[] = {
    {"YYYY", Field::kYear4}, {"YY", Field::kYear2},      {"MM", Field::kMonth},
    {"DD", Field::kDay},     {"±hh:mm", Field::kOffset}, {"hh", Field::kHour},
    {"mm", Field::kMinute},  {"ss", Field::kSecond},     {".fffffffff", Field::kFraction},
    {"TZD", Field::kZone},
};

// The first match in kTokens order wins, so "YYYY" is taken before "YY" and "±hh:mm" before "hh"
// and "mm".
const Token* TokenAt(std::string_view layout) {
  for (const Token& token : kTokens)
    if (layout.starts_with(token.text)) return &token;
  return nullptr;
}

using ascii::IsDigit;

// Reads at least `min` and at most `max` digits from the front of `text`.
bool TakeNumber(std::string_view& text, std::size_t min, std::size_t max, int& out) {
  std::size_t n = 0;
  int v = 0;
  while (n < max && n < text.size() && IsDigit(text[n])) v = v * 10 + (text[n++] - '0');
  // Fewer than min digits fails with the text untouched; "7" fails where two digits are needed.
  if (n < min) return false;
  out = v;
  text.remove_prefix(n);
  return true;
}

// A fraction of the second when `text` starts with one: "." or "," and at
// least one digit. Digits past the ninth count for nothing.
void TakeFraction(std::string_view& text, int& nanosecond) {
  // A lone "." or "," is left in the text, so a later literal or the extra-text check must account
  // for it.
  if (text.size() < 2 || (text[0] != '.' && text[0] != ',') || !IsDigit(text[1])) return;
  std::size_t n = 1;
  int digits = 0;
  long ns = 0;
  for (; n < text.size() && IsDigit(text[n]); ++n) {
    // Digits past the ninth are consumed but ignored.
    if (digits < 9) {
      ns = ns * 10 + (text[n] - '0');
      ++digits;
    }
  }
  // Scales to nanoseconds: ".25" reads 25, then becomes 250000000.
  for (; digits < 9; ++digits) ns *= 10;
  nanosecond = static_cast<int>(ns);
  text.remove_prefix(n);
}

// The outcome of reading one token: fine, a text that does not fit the
// token's form, or a field of the right form out of its range.
struct Step {
  bool fits = true;
  std::string_view out_of_range;  // names the field
};

Step TakeOffset(std::string_view& text, int& offset_seconds) {
  // Works on a copy, so the text is advanced only when the whole offset is read and in range.
  std::string_view rest = text;
  if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) return {false};
  const int sign = rest[0] == '-' ? -1 : 1;
  rest.remove_prefix(1);
  int hours = 0, minutes = 0;
  if (!TakeNumber(rest, 2, 2, hours) || rest.empty() || rest[0] != ':') return {false};
  rest.remove_prefix(1);
  if (!TakeNumber(rest, 2, 2, minutes)) return {false};
  // The right form with hours past 23 or minutes past 59 fits, but is out of range.
  if (hours > 23 || minutes > 59) return {true, "zone offset"};
  // "-07:30" gives -(7*3600 + 30*60) = -27000.
  offset_seconds = sign * (hours * 3600 + minutes * 60);
  text = rest;
  return {};
}

Step TakeField(Field field, std::string_view& text, Instant& t) {
  auto ranged = [](bool fits, bool in_range, std::string_view name) {
    // Not fitting is reported before being out of range. The field has already been stored either
    // way, and the caller fails.
    return fits ? Step{true, in_range ? std::string_view{} : name} : Step{false};
  };
  switch (field) {
    case Field::kYear4:
      // A four-digit year has no range check.
      return {TakeNumber(text, 4, 4, t.year)};
    case Field::kYear2: {
      int yy = 0;
      if (!TakeNumber(text, 2, 2, yy)) return {false};
      // 69 gives 1969 and 68 gives 2068.
      t.year = yy >= 69 ? 1900 + yy : 2000 + yy;
      return {};
    }
    case Field::kMonth: {
      bool fits = TakeNumber(text, 2, 2, t.month);
      return ranged(fits, t.month >= 1 && t.month <= 12, "month");
    }
    case Field::kDay: {
      bool fits = TakeNumber(text, 2, 2, t.day);
      return ranged(fits, t.day >= 1 && t.day <= 31, "day");
    }
    case Field::kHour: {
      // Up to two digits are taken greedily: "9" reads 9, and "123" reads 12 and leaves "3".
      bool fits = TakeNumber(text, 1, 2, t.hour);
      return ranged(fits, t.hour <= 23, "hour");
    }
    case Field::kMinute: {
      bool fits = TakeNumber(text, 2, 2, t.minute);
      return ranged(fits, t.minute <= 59, "minute");
    }
    case Field::kSecond: {
      bool fits = TakeNumber(text, 2, 2, t.second);
      // A fraction after the seconds is read even when the layout has no fraction token, so in
      // "ss.fffffffff" the fraction token then finds nothing and still fits.
      if (fits) TakeFraction(text, t.nanosecond);
      return ranged(fits, t.second <= 59, "second");
    }
    case Field::kFraction:
      // An absent fraction fits.
      TakeFraction(text, t.nanosecond);
      return {};
    case Field::kOffset:
      return TakeOffset(text, t.offset_seconds);
    case Field::kZone:
      if (text.starts_with('Z')) {
        text.remove_prefix(1);
        t.offset_seconds = 0;
        return {};
      }
      // Without "Z", only the signed offset form is accepted.
      return TakeOffset(text, t.offset_seconds);
  }
  // Reached only for a value outside the enum, and it does not fit.
  return {false};
}

std::string Parsing(std::string_view text) { return "parsing time " + Quote(text); }

}  // namespace

Result<Instant> ParseLayout(std::string_view layout, std::string_view text) {
  auto cannot = [&](std::string_view rest, std::string_view element) {
    return Fail(Parsing(text) + " as " + Quote(layout) + ": cannot parse " + Quote(rest) + " as " +
                Quote(element));
  };
  // Only the year is set here, to 0; the other fields keep Instant's own initial values.
  Instant t{.year = 0};
  std::string_view rest = text;
  std::string_view l = layout;
  while (!l.empty()) {
    if (const Token* token = TokenAt(l)) {
      Step step = TakeField(token->field, rest, t);
      if (!step.fits) return cannot(rest, token->text);
      if (!step.out_of_range.empty())
        return Fail(Parsing(text) + ": " + std::string(step.out_of_range) + " out of range");
      l.remove_prefix(token->text.size());
      continue;
    }
    // A run of characters to match as they are, up to the next token.
    std::size_t n = 1;
    while (n < l.size() && !TokenAt(l.substr(n))) ++n;
    const std::string_view literal = l.substr(0, n);
    if (!rest.starts_with(literal)) return cannot(rest, literal);
    rest.remove_prefix(n);
    l.remove_prefix(n);
  }
  if (!rest.empty()) return Fail(Parsing(text) + ": extra text: " + Quote(rest));
  // The day is checked last because the year and month may come after it in the layout: day 31
  // with month 04 fails. Without a year token, the year is 0.
  if (t.day > DaysInMonth(t.year, t.month)) return Fail(Parsing(text) + ": day out of range");
  return t;
}

}  // namespace tavro::pelk::dttm

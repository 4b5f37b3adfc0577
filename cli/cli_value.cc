/*
 * Turns command-line and environment text into typed flag values. ParseBool, ParseInt and
 * ParseDuration each check one kind of text. SetValue picks a parser by the flag's kind and stores
 * the result in a FlagValue that ZeroValue set up; list flags instead gather pieces across calls.
 * ParseDuration adds up each number-and-unit pair in unsigned 64-bit nanoseconds, checks the sum
 * against 2^63 at every step, and applies the sign only at the end.
 */
#include "cli/cli_value.h"
#include "base/ascii.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace tavro::cli {

namespace {

using ascii::IsDigit;

// Durations are counted in nanoseconds in 64 bits; 2^63 itself is allowed
// only for a negative duration.
constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;

struct Unit {
  std::string_view name;
  std::uint64_t ns;
};
// A unit name is compared whole, because the unit is every character up to the next digit or '.'.
// So "ms" never matches "m", and "1mx" fails as the unknown unit "mx".
constexpr Unit kUnits[] = {
    {"ns", 1},
    {"us", 1'000},
    {"\u00b5s", 1'000},  // micro sign
    {"\u03bcs", 1'000},  // Greek mu
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
};

}  // namespace

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

// Only exact matches count: " true", "yes" and "TRue" all fail.
Result<bool> ParseBool(std::string_view text) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"})
    if (text == t) return true;
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"})
    if (text == f) return false;
  return Fail("not a boolean");
}

Result<std::int64_t> ParseInt(std::string_view text) {
  std::string_view digits = text;
  // from_chars takes '-' but not '+', so a '+' is dropped, and only when a digit follows. "+"
  // alone and "+-5" keep their '+' and fail as not an integer.
  if (digits.size() > 1 && digits[0] == '+' && IsDigit(digits[1])) digits.remove_prefix(1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Overflow is checked first, so a 20-digit number reads as out of range and not as a
  // non-integer. Trailing text, as in "12abc", fails because end stops short.
  if (ec == std::errc::result_out_of_range) return Fail("out of range");
  if (ec != std::errc() || end != digits.data() + digits.size()) return Fail("not an integer");
  return v;
}

Result<std::chrono::nanoseconds> ParseDuration(std::string_view text) {
  auto invalid = [&] { return Fail("invalid duration " + Quoted(text)); };
  std::string_view s = text;
  bool negative = false;
  // Only one sign is removed; "--1s" then fails at the digit check.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // "0", "-0" and "+0" need no unit; "0s" goes through the loop like any other pair.
  if (s == "0") return std::chrono::nanoseconds(0);
  if (s.empty()) return invalid();

  std::uint64_t total = 0;
  while (!s.empty()) {
    if (s[0] != '.' && !IsDigit(s[0])) return invalid();

    std::uint64_t whole = 0;
    std::size_t n = 0;
    for (; n < s.size() && IsDigit(s[n]); ++n) {
      // The check comes before the multiplication so that whole * 10 cannot wrap. Together with
      // the check after the addition, whole stays at or below 2^63.
      if (whole > kLimit / 10) return invalid();
      whole = whole * 10 + static_cast<std::uint64_t>(s[n] - '0');
      if (whole > kLimit) return invalid();
    }
    bool has_whole = n > 0;
    s.remove_prefix(n);

    // Digits of the fraction beyond what 64 bits hold are dropped, not an
    // error: they are far below a nanosecond of any unit.
    std::uint64_t fraction = 0;
    // scale becomes 10 raised to the number of fraction digits kept, so fraction / scale is the
    // fractional value. For "1.5s": whole 1, fraction 5, scale 10, giving 1e9 + 5 * (1e9 / 10) =
    // 1.5e9 ns.
    double scale = 1;
    bool has_fraction = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      bool full = false;
      std::size_t m = 0;
      for (; m < s.size() && IsDigit(s[m]); ++m) {
        if (full) continue;
        // Once the fraction cannot take another digit, the remaining digits are still consumed, so
        // the unit is found after them.
        if (fraction > (kLimit - 1) / 10) {
          full = true;
          continue;
        }
        std::uint64_t next = fraction * 10 + static_cast<std::uint64_t>(s[m] - '0');
        if (next > kLimit) {
          full = true;
          continue;
        }
        fraction = next;
        scale *= 10;
      }
      has_fraction = m > 0;
      s.remove_prefix(m);
    }
    // ".5s" and "5.s" pass; a lone "." or ".s" does not.
    if (!has_whole && !has_fraction) return invalid();

    // In "1h30m" this takes "h" and leaves "30m" for the next round of the loop.
    std::size_t u = 0;
    while (u < s.size() && s[u] != '.' && !IsDigit(s[u])) ++u;
    if (u == 0) return Fail("missing unit in duration " + Quoted(text));
    std::string_view unit_name = s.substr(0, u);
    s.remove_prefix(u);
    const Unit* unit = nullptr;
    for (const Unit& candidate : kUnits)
      if (candidate.name == unit_name) unit = &candidate;
    if (!unit) return Fail("unknown unit " + Quoted(unit_name) + " in duration " + Quoted(text));

    // Checked before multiplying, so whole * unit->ns cannot wrap.
    if (whole > kLimit / unit->ns) return invalid();
    whole *= unit->ns;
    if (fraction > 0) {
      // The fractional part is worked out in double and truncated toward zero when converted back.
      whole += static_cast<std::uint64_t>(static_cast<double>(fraction) *
                                          (static_cast<double>(unit->ns) / scale));
      if (whole > kLimit) return invalid();
    }
    total += whole;
    if (total > kLimit) return invalid();
  }

  // A magnitude of exactly 2^63 fits only as a negative value, which becomes the minimum int64;
  // positive 2^63 fails.
  if (negative) {
    if (total == kLimit) return std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::min());
    return std::chrono::nanoseconds(-static_cast<std::int64_t>(total));
  }
  if (total == kLimit) return invalid();
  return std::chrono::nanoseconds(static_cast<std::int64_t>(total));
}

// Empty pieces are kept: "a,,b" gives "a", "", "b", and "" gives one empty piece.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> pieces;
  for (;;) {
    std::size_t comma = text.find(',');
    pieces.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return pieces;
    text.remove_prefix(comma + 1);
  }
}

// Puts the variant alternative that matches the kind into v.value, which SetValue's list case
// relies on.
FlagValue ZeroValue(const Flag& flag) {
  FlagValue v{.flag = &flag};
  switch (flag.kind) {
    case FlagKind::kString: v.value = std::string(); break;
    case FlagKind::kBool: v.value = false; break;
    case FlagKind::kInt: v.value = std::int64_t{0}; break;
    case FlagKind::kDuration: v.value = std::chrono::nanoseconds(0); break;
    case FlagKind::kStringList: v.value = std::vector<std::string>(); break;
  }
  return v;
}

// On a parse error v is left as it was. A list grows with each call: "a,b" then "c" gives a, b, c.
Status SetValue(FlagValue& v, std::string_view text) {
  switch (v.flag->kind) {
    case FlagKind::kString:
      v.value = std::string(text);
      return {};
    case FlagKind::kBool: {
      auto b = ParseBool(text);
      if (!b) return Fail(b.error());
      v.value = *b;
      return {};
    }
    case FlagKind::kInt: {
      auto i = ParseInt(text);
      if (!i) return Fail(i.error());
      v.value = *i;
      return {};
    }
    case FlagKind::kDuration: {
      auto d = ParseDuration(text);
      if (!d) return Fail(d.error());
      v.value = *d;
      return {};
    }
    case FlagKind::kStringList: {
      // std::get throws unless v.value already holds the list alternative, as ZeroValue leaves it.
      auto& list = std::get<std::vector<std::string>>(v.value);
      for (auto& piece : SplitList(text)) list.push_back(std::move(piece));
      return {};
    }
  }
  return {};
}

}  // namespace tavro::cli

#include "pelk/dttm/date_format.h"

#include <array>
#include <cstdlib>

namespace tavro::pelk::dttm {

namespace {

// `v` in at least `width` digits, a minus sign before them when negative.
void AppendNumber(std::string& out, long v, int width) {
  if (v < 0) {
    out += '-';
    v = -v;
  }
  std::array<char, 24> digits;
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

struct FormatToken {
  std::string_view text;
  int Instant::*field;
  int width;  // 1: no leading zero
};

// Longer tokens of a letter before the shorter one, so that a run of one
// letter is cut from the left into as many long tokens as fit.
constexpr FormatToken kFormatTokens[] = {
    {"YYYY", &Instant::year, 4}, {"DD", &Instant::day, 2},   {"D", &Instant::day, 1},
    {"MM", &Instant::month, 2},  {"M", &Instant::month, 1},  {"hh", &Instant::hour, 2},
    {"mm", &Instant::minute, 2}, {"m", &Instant::minute, 1}, {"ss", &Instant::second, 2},
    {"s", &Instant::second, 1},
};

void AppendOffset(std::string& out, int offset_seconds) {
  out += offset_seconds < 0 ? '-' : '+';
  const int minutes = std::abs(offset_seconds) / 60;
  AppendNumber(out, minutes / 60, 2);
  AppendNumber(out, minutes % 60, 2);
}

}  // namespace

// Replacing each token over the whole pattern in turn, as the pattern's
// definition reads, gives the same text as this one pass: the replacements
// are digits, which no later token can match.
std::string DateFormat(DtFormat pattern, const Instant& t) {
  std::string out;
  out.reserve(pattern.size() + 8);
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const FormatToken* match = nullptr;
    for (const FormatToken& token : kFormatTokens) {
      if (pattern.substr(pos).starts_with(token.text)) {
        match = &token;
        break;
      }
    }
    if (!match) {
      out += pattern[pos++];
      continue;
    }
    AppendNumber(out, t.*match->field, match->width);
    pos += match->text.size();
  }
  return out;
}

std::string LongForm(const Instant& t) {
  std::string out = DateFormat("YYYY-MM-DD hh:mm:ss", t);
  if (t.nanosecond != 0) {
    std::string fraction;
    AppendNumber(fraction, t.nanosecond, 9);
    while (fraction.back() == '0') fraction.pop_back();
    out += '.';
    out += fraction;
  }
  out += ' ';
  AppendOffset(out, t.offset_seconds);
  out += ' ';
  if (t.offset_seconds == 0) {
    out += "UTC";
  } else {
    AppendOffset(out, t.offset_seconds);
  }
  return out;
}

}  // namespace tavro::pelk::dttm

#include "i18n/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tavro::i18n {
namespace {

void AppendInt(std::string& out, int64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

// Go's "%v" of a float64: the shortest digits that read back to the same
// value, in exponent form ("1e+06") when the decimal exponent is below -4 or
// 6 and above, so that numbers read the same here as in the service's tools.
void AppendDouble(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "+Inf" : "-Inf";
    return;
  }
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, end - buf);  // "-d.ddde+XX"
  bool negative = !sci.empty() && sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  if (digits == "0") exponent = 0;

  if (negative) out += '-';
  if (exponent < -4 || exponent >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    AppendInt(out, magnitude);
    return;
  }
  // Plain form: `point` digits before the decimal point.
  int point = exponent + 1;
  int count = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(-point, '0');
    out += digits;
    return;
  }
  for (int i = 0; i < point; ++i) out += i < count ? digits[i] : '0';
  if (count > point) {
    out += '.';
    out.append(digits, point);
  }
}

std::string_view TypeName(Arg::Kind kind) {
  switch (kind) {
    case Arg::Kind::kText: return "string";
    case Arg::Kind::kInt: return "int";
    case Arg::Kind::kDouble: return "float64";
    case Arg::Kind::kBool: return "bool";
    case Arg::Kind::kError: return "error";
  }
  return "?";
}

void AppendValue(std::string& out, const Arg& arg) {
  switch (arg.kind()) {
    case Arg::Kind::kText:
    case Arg::Kind::kError: out += arg.text(); break;
    case Arg::Kind::kInt: AppendInt(out, arg.integer()); break;
    case Arg::Kind::kDouble: AppendDouble(out, arg.number()); break;
    case Arg::Kind::kBool: out += arg.integer() ? "true" : "false"; break;
  }
}

bool Suits(std::string_view verb, Arg::Kind kind) {
  if (verb == "v") return true;
  if (verb == "s") return kind == Arg::Kind::kText || kind == Arg::Kind::kError;
  if (verb == "d") return kind == Arg::Kind::kInt;
  return false;
}

void AppendArg(std::string& out, std::string_view verb, const Arg& arg) {
  if (Suits(verb, arg.kind())) {
    AppendValue(out, arg);
    return;
  }
  out += "%!";
  out += verb;
  out += '(';
  out += TypeName(arg.kind());
  out += '=';
  AppendValue(out, arg);
  out += ')';
}

// The bytes of the UTF-8 character at `i`, so that a mark such as "%!ç(...)"
// quotes a whole character.
size_t CharLength(std::string_view s, size_t i) {
  unsigned char lead = static_cast<unsigned char>(s[i]);
  size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

struct Index {
  size_t value = 0;  // zero-based
  size_t width = 1;  // bytes taken from the text, brackets included
  bool ok = false;
};

// "[n]" at the start of `s`. As in Go, an unclosed bracket takes only itself
// and a malformed number takes everything up to the closing bracket.
Index ParseIndex(std::string_view s) {
  if (s.size() < 3) return {};
  size_t close = s.find(']', 1);
  if (close == std::string_view::npos) return {};
  std::string_view number = s.substr(1, close - 1);
  size_t value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  bool ok = !number.empty() && ec == std::errc() && end == number.data() + number.size() &&
            value >= 1 && value <= 1'000'000;
  return {ok ? value - 1 : 0, close + 1, ok};
}

}  // namespace

std::string Format(std::string_view format, std::span<const Arg> args) {
  std::string out;
  out.reserve(format.size() + 8 * args.size());
  size_t next = 0;
  bool indexed = false;
  size_t i = 0;
  while (i < format.size()) {
    size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out += format.substr(i);
      break;
    }
    out += format.substr(i, percent - i);
    i = percent + 1;

    bool good_index = true;
    if (i < format.size() && format[i] == '[') {
      indexed = true;
      Index index = ParseIndex(format.substr(i));
      i += index.width;
      if (index.ok && index.value < args.size())
        next = index.value;
      else
        good_index = false;
    }
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    std::string_view verb = format.substr(i, CharLength(format, i));
    i += verb.size();

    if (verb == "%") {
      out += '%';
    } else if (!good_index) {
      out += "%!";
      out += verb;
      out += "(BADINDEX)";
    } else if (next >= args.size()) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
    } else {
      AppendArg(out, verb, args[next++]);
    }
  }

  if (!indexed && next < args.size()) {
    out += "%!(EXTRA ";
    for (size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += TypeName(args[k].kind());
      out += '=';
      AppendValue(out, args[k]);
    }
    out += ')';
  }
  return out;
}

}  // namespace tavro::i18n

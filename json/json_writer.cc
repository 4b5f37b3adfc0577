/*
 * Writer builds compact JSON by appending to one string. `need_comma_` records whether the next
 * key or value follows a sibling at the same level: opening brackets and keys clear it, and values
 * and closing brackets set it. A failure is stored rather than thrown, and the first one is kept,
 * so writing can continue to the end. Finish then hands back either that error or the text. The
 * free functions that follow are string quoting with or without HTML-safe escapes, number
 * formatting, and re-indenting of compact text.
 */
#include "json/json_writer.h"

#include <charconv>
#include <cmath>

#include "base/utf8_rune.h"

namespace tavro::json {

// Closing brackets skip this, because no comma may come before `}` or `]`.
void Writer::Separate() {
  if (need_comma_) out_ += ',';
}

void Writer::BeginObject() {
  Separate();
  out_ += '{';
  // The first member of the new object takes no comma.
  need_comma_ = false;
}

void Writer::EndObject() {
  out_ += '}';
  need_comma_ = true;
}

void Writer::BeginArray() {
  Separate();
  out_ += '[';
  need_comma_ = false;
}

void Writer::EndArray() {
  out_ += ']';
  need_comma_ = true;
}

void Writer::Key(std::string_view key) {
  Separate();
  AppendQuoted(out_, key);
  out_ += ':';
  // The value that follows belongs to this key, so no comma may come between them.
  need_comma_ = false;
}

void Writer::String(std::string_view s) {
  Separate();
  AppendQuoted(out_, s);
  need_comma_ = true;
}

void Writer::Int(std::int64_t i) {
  Separate();
  // 24 bytes is enough for the longest 64-bit integer, "-9223372036854775808" with 20 characters.
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, i).ptr);
  need_comma_ = true;
}

void Writer::Uint(std::uint64_t u) {
  Separate();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, u).ptr);
  need_comma_ = true;
}

void Writer::Double(double d) {
  if (!std::isfinite(d)) {
    Fail(Error(std::string("json: unsupported value: ") +
               (std::isnan(d) ? "NaN" : d > 0 ? "+Inf" : "-Inf")));
    // The writer is already failed, but a null still fills the place of the value, so a key
    // written just before stays paired.
    Null();
    return;
  }
  Separate();
  out_ += FormatDouble(d);
  need_comma_ = true;
}

void Writer::Bool(bool b) {
  Separate();
  out_ += b ? "true" : "false";
  need_comma_ = true;
}

void Writer::Null() {
  Separate();
  out_ += "null";
  need_comma_ = true;
}

void Writer::Raw(std::string_view json) {
  Separate();
  out_ += json;
  need_comma_ = true;
}

void Writer::Fail(Error e) {
  // Later failures are dropped, so the first cause is the one reported.
  if (!error_) error_ = std::move(e);
}

Result<std::string> Writer::Finish() && {
  if (error_) return tavro::Fail(std::move(*error_));
  return std::move(out_);
}

namespace {

// `s` quoted into `out`. The service escapes what would act in a web page
// (`html_safe`); JSON itself requires only the quote, the backslash and the
// control characters.
void AppendQuotedEscaping(std::string& out, std::string_view s, bool html_safe) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t start = 0;  // first byte not yet copied
  // Copies the run of bytes from `start` up to `i`, which needed no escape, in one append.
  auto flush = [&](std::size_t i) { out.append(s, start, i - start); };
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      const char* escape = nullptr;
      switch (b) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        default:
          // Printable ASCII goes through as it is, except `<`, `>` and `&` when `html_safe` is
          // set.
          if (b >= 0x20 && (!html_safe || (b != '<' && b != '>' && b != '&'))) {
            ++i;
            continue;
          }
      }
      flush(i);
      if (escape) {
        out += escape;
      } else {
        const char u[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
        out.append(u, sizeof u);
      }
      start = ++i;
      continue;
    }
    Rune r = DecodeRune(s.substr(i));
    if (r.size == 1 && r.value == kReplacementChar) {
      flush(i);
      out += "\\ufffd";
      start = ++i;
      continue;
    }
    // Line and paragraph separators end lines in JavaScript.
    if (html_safe && (r.value == 0x2028 || r.value == 0x2029)) {
      flush(i);
      out += r.value == 0x2028 ? "\\u2028" : "\\u2029";
      i += r.size;
      start = i;
      continue;
    }
    i += r.size;
  }
  flush(s.size());
  out += '"';
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view s) { AppendQuotedEscaping(out, s, true); }

void AppendQuotedMinimally(std::string& out, std::string_view s) {
  AppendQuotedEscaping(out, s, false);
}

namespace {

// The shortest digits that read back as `d`, in plain notation. Fixed
// notation of the standard library prints a large whole number with all its
// exact digits (2^64 as 18446744073709551616); the shortest form keeps only
// the digits that matter and pads with zeros (18446744073709552000).
std::string PlainShortest(double d) {
  char buf[64];
  // Scientific format gives the shortest digits that read back as `d`. For example, 2^64 gives
  // "1.8446744073709552e+19".
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string out;
  std::size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  std::string digits;
  for (; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  int exp = 0;
  // from_chars does not accept a leading '+', so it is skipped.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  // For 2^64, exp is 19 and `whole` is 20. The 17 digits are then padded with 3 zeros.
  const std::size_t whole = static_cast<std::size_t>(exp) + 1;
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
  } else {
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole);
  }
  return out;
}

}  // namespace

std::string FormatDouble(double d) {
  const double abs = std::fabs(d);
  const bool exponent = abs != 0 && (abs < 1e-6 || abs >= 1e21);
  // Only values of 1 or more reach PlainShortest, so its exponent is never negative.
  if (!exponent && abs >= 1) return PlainShortest(d);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d,
                           exponent ? std::chars_format::scientific : std::chars_format::fixed);
  std::string s(buf, res.ptr);
  // Negative exponents drop their leading zero: e-07 becomes e-7.
  if (std::size_t n = s.size(); exponent && n >= 4 && s[n - 4] == 'e' && s[n - 3] == '-' && s[n - 2] == '0') {
    s[n - 2] = s[n - 1];
    s.pop_back();
  }
  return s;
}

std::string Indent(std::string_view json, std::string_view indent) {
  std::string out;
  out.reserve(json.size() * 2);
  int depth = 0;
  auto newline = [&] {
    out += '\n';
    for (int i = 0; i < depth; ++i) out += indent;
  };
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    // Inside a string, each byte is copied unchanged. `escaped` makes sure a `\"` does not end the
    // string.
    if (in_string) {
      out += c;
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '{':
      case '[': {
        out += c;
        // This looks past blanks for an immediate close, so an empty container stays on one line
        // as "{}" or "[]".
        std::size_t j = i + 1;
        while (j < json.size() && is_blank(json[j])) ++j;
        const char close = c == '{' ? '}' : ']';
        if (j < json.size() && json[j] == close) {
          out += close;
          // Moving `i` onto the closing bracket keeps the outer loop from handling it again.
          i = j;
        } else {
          ++depth;
          newline();
        }
        break;
      }
      case '}':
      case ']':
        --depth;
        newline();
        out += c;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':':
        out += ": ";
        break;
      default:
        // Blanks outside strings are dropped; only the layout written here remains.
        if (!is_blank(c)) out += c;
    }
  }
  return out;
}

}  // namespace tavro::json

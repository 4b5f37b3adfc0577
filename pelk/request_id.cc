#include "pelk/request_id.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/utf8_rune.h"
#include "json/json_check.h"
#include "json/raw_json.h"

namespace tavro::mcp {

namespace {

// The hex digits of a \u escape at the start of `s`, read.
std::optional<char32_t> Hex4(std::string_view s) {
  if (s.size() < 4) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + 4, value, 16);
  if (ec != std::errc() || end != s.data() + 4) return std::nullopt;
  return static_cast<char32_t>(value);
}

// The text of a JSON string between its quotes, its escapes decoded; a
// lone surrogate is kept as its own three bytes, so that no two spellings
// of different strings meet. Nothing for a bad escape.
std::optional<std::string> Unescape(std::string_view inner) {
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\') {
      out += inner[i];
      continue;
    }
    if (++i == inner.size()) return std::nullopt;
    const char escaped = inner[i];
    if (escaped != 'u') {
      static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
      const std::size_t at = kFrom.find(escaped);
      if (at == std::string_view::npos) return std::nullopt;
      out += kTo[at];
      continue;
    }
    auto unit = Hex4(inner.substr(i + 1));
    if (!unit) return std::nullopt;
    i += 4;
    char32_t rune = *unit;
    if (rune >= 0xD800 && rune < 0xDC00 && inner.substr(i + 1, 2) == "\\u") {
      auto low = Hex4(inner.substr(i + 3));
      if (low && *low >= 0xDC00 && *low < 0xE000) {
        rune = 0x10000 + ((rune - 0xD800) << 10) + (*low - 0xDC00);
        i += 6;
      }
    }
    AppendRune(out, rune);
  }
  return out;
}

// An integer that 64 bits hold, signed or not, written as its value is
// ("-0" is 0); nothing for any other text.
std::optional<std::string> IntegerValue(std::string_view text) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || !std::ranges::all_of(digits, ascii::IsDigit)) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  const char* const end = text.data() + text.size();
  std::int64_t signed_value = 0;
  if (std::from_chars(text.data(), end, signed_value).ec == std::errc())
    return std::to_string(signed_value);
  std::uint64_t value = 0;
  if (std::from_chars(text.data(), end, value).ec == std::errc()) return std::to_string(value);
  return std::nullopt;
}

}  // namespace

bool IsId(std::string_view text) {
  // Told without decoding a string's escapes.
  text = json::TrimJSON(text);
  return text.starts_with('"') ? json::IsJSON(text) : IntegerValue(text).has_value();
}

IdValue::IdValue(std::string_view id) {
  id = json::TrimJSON(id);
  if (id.starts_with('"')) {
    if (!json::IsJSON(id)) return;
    text_ = id.substr(1, id.size() - 2);
    if (text_.find('\\') != std::string_view::npos) {
      auto unescaped = Unescape(text_);
      if (!unescaped) return;
      decoded_ = std::move(*unescaped);
      text_ = decoded_;
    }
    kind_ = 's';
  } else if (auto integer = IntegerValue(id)) {
    decoded_ = std::move(*integer);
    text_ = decoded_;
    kind_ = 'n';
  }
}

std::size_t IdValue::Hash() const {
  if (!IsId()) return 0;
  return std::hash<std::string_view>{}(text_) ^ static_cast<std::size_t>(kind_);
}

std::size_t IdHash(std::string_view id) { return IdValue(id).Hash(); }

}  // namespace tavro::mcp

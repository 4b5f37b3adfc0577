#include "pelk/request_id.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "json/json_check.h"
#include "json/raw_json.h"
#include "json/unescape.h"

namespace tavro::mcp {

namespace {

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
      // A lone surrogate is kept as its own three bytes, so that no two
      // spellings of different strings meet, as U+FFFD would have them.
      decoded_.reserve(text_.size());
      if (!json::AppendUnescaped(decoded_, text_, json::LoneSurrogate::kKept)) return;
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

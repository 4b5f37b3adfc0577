/*
 * Turns typed values into wire text and gathers them as escaped query fragments. The first
 * DateTime that cannot be formatted becomes the writer's lasting error, and values added after it
 * are still gathered.
 */
#include "api/wire.h"

#include "http/url.h"

namespace tavro::api {

std::string WireInt(std::int64_t v) { return std::to_string(v); }

std::string WireBool(bool v) { return v ? "true" : "false"; }

std::string WireDate(const Date& d) { return FormatDate(d); }

Result<std::string> WireDateTime(const DateTime& t) { return FormatDateTime(t); }

void QueryWriter::Append(std::string_view name, std::string_view value) {
  fragments_.push_back(url::EscapeQuery(name) + "=" + url::EscapeQuery(value));
}

void QueryWriter::Add(std::string_view name, std::string_view value) { Append(name, value); }

void QueryWriter::Add(std::string_view name, std::int64_t value) {
  Append(name, WireInt(value));
}

void QueryWriter::Add(std::string_view name, const Date& value) {
  Append(name, WireDate(value));
}

void QueryWriter::Add(std::string_view name, const DateTime& value) {
  auto text = WireDateTime(value);
  if (!text) {
    // Only the first error is kept; the failing parameter adds no fragment.
    if (!err_) err_ = Wrap("query parameter " + std::string(name), text.error());
    return;
  }
  Append(name, *text);
}

void QueryWriter::Add(std::string_view name, std::span<const std::int64_t> values) {
  // ids {} gives "ids=", and ids {1, 2} gives "ids=1" and "ids=2" as two fragments.
  if (values.empty()) Append(name, "");
  for (std::int64_t v : values) Append(name, WireInt(v));
}

std::string QueryWriter::Query() const {
  std::string out;
  for (std::size_t i = 0; i < fragments_.size(); ++i) {
    // The separator goes before every fragment but the first.
    if (i > 0) out += '&';
    out += fragments_[i];
  }
  return out;
}

}  // namespace tavro::api

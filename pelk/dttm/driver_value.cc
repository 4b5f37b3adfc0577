/*
 * Describes a driver value for error messages by visiting its alternative with Describer, whose
 * one overload per kind gives the kind's name and then its value in parentheses.
 */
#include "pelk/dttm/driver_value.h"

#include <cmath>

#include "http/http_syntax.h"
#include "json/json_writer.h"

namespace tavro::pelk::dttm {

namespace {

using http::syntax::Quote;

struct Describer {
  std::string operator()(std::nullptr_t) const { return "null"; }
  std::string operator()(std::int64_t i) const { return "int64 (" + std::to_string(i) + ")"; }
  std::string operator()(double d) const {
    // Infinities and NaN have no JSON form; their names serve.
    if (std::isnan(d)) return "float64 (NaN)";
    if (std::isinf(d)) return d > 0 ? "float64 (+Inf)" : "float64 (-Inf)";
    return "float64 (" + json::FormatDouble(d) + ")";
  }
  std::string operator()(bool b) const { return b ? "bool (true)" : "bool (false)"; }
  std::string operator()(const std::vector<std::uint8_t>& bytes) const {
    // The bytes are read as characters, so they are quoted the same way as a string.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return "bytes (" + Quote(text) + ")";
  }
  std::string operator()(const std::string& s) const { return "string (" + Quote(s) + ")"; }
  // A point in time is shown in its long form, in its own zone.
  std::string operator()(const Instant& t) const { return "time (" + LongForm(t) + ")"; }
};

}  // namespace

std::string Describe(const DriverValue& value) { return std::visit(Describer{}, value); }

}  // namespace tavro::pelk::dttm

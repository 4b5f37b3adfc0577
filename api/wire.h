// Parameter values as they travel in request paths and queries, and the
// writer that lays out an operation's query in the order of its fields.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/civil_time.h"
#include "base/error.h"

namespace tavro::api {

// Wire texts, before escaping. Text and enumerations travel as their text.
std::string WireInt(std::int64_t v);
std::string WireBool(bool v);
std::string WireDate(const Date& d);
Result<std::string> WireDateTime(const DateTime& t);

// Collects "name=value" fragments, value escaped for a query, in call order.
// A value that cannot be written is kept as the writer's error, which the
// request builder returns in place of a request.
class QueryWriter {
 public:
  void Add(std::string_view name, std::string_view value);
  void Add(std::string_view name, std::int64_t value);
  // Exactly bool: a pointer or an integer must not land here.
  template <class B>
    requires std::same_as<B, bool>
  void Add(std::string_view name, B value) {
    Add(name, std::string_view(value ? "true" : "false"));
  }
  void Add(std::string_view name, const Date& value);
  void Add(std::string_view name, const DateTime& value);
  // One fragment per element; an empty list still gives "name=".
  void Add(std::string_view name, std::span<const std::int64_t> values);
  void Add(std::string_view name, const std::vector<std::int64_t>& values) {
    Add(name, std::span<const std::int64_t>(values));
  }
  // Only when present, whatever the value.
  template <class T>
  void Add(std::string_view name, const std::optional<T>& value) {
    if (value) Add(name, *value);
  }

  // The fragments joined by "&"; empty when there are none.
  std::string Query() const;
  bool empty() const { return fragments_.empty(); }
  const std::optional<::tavro::Error>& Err() const { return err_; }

 private:
  void Append(std::string_view name, std::string_view value);

  std::vector<std::string> fragments_;
  std::optional<::tavro::Error> err_;
};

}  // namespace tavro::api

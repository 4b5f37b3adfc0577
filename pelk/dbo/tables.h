// The filter operators and name patterns of the database layer. They are
// constant data and the patterns are kept as texts, so a program that never
// builds a query pays nothing for them, not even at start-up.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"
#include "pelk/dttm/driver_value.h"

namespace tavro::pelk::dbo {

// A plain SQL identifier: a letter or underscore, then letters, digits and
// underscores.
std::string_view IdentifierPattern();  // ^[A-Za-z_][A-Za-z0-9_]*$

// Field names that select a text search rather than a column: "search".
std::span<const std::string_view> SearchFields();

// A filter operator as a request names it.
using Op = std::string_view;

struct Operator {
  Op op;
  std::string_view sql;  // the SQL comparison
};

// eq, ne, gt, ge, lt, le with =, <>, >, >=, <, <=.
std::span<const Operator> Operators();
// The SQL comparison of `op`, or nothing for an operator that is not one.
std::optional<std::string_view> SQLOperator(Op op);

// Where CamelCase words begin: a capitalised word after any character, and
// a capital after a lower-case letter or digit.
std::string_view CamelWordPattern();      // (.)([A-Z][a-z]+)
std::string_view CamelBoundaryPattern();  // ([a-z0-9])([A-Z])

// Values that read themselves from what an SQL driver hands over.
template <class T>
concept Scanner = requires(T& v, const dttm::DriverValue& value) {
  { v.Scan(value) } -> std::same_as<Status>;
};

}  // namespace tavro::pelk::dbo

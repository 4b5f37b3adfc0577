/*
 * Holds the constant operator table and the pattern texts behind the database layer's accessors,
 * each of which returns a view of static data.
 */
#include "pelk/dbo/tables.h"

namespace tavro::pelk::dbo {

namespace {

constexpr std::string_view kSearchFields[] = {"search"};

constexpr Operator kOperators[] = {
    {"eq", "="}, {"ne", "<>"}, {"gt", ">"}, {"ge", ">="}, {"lt", "<"}, {"le", "<="},
};
// Keeps the table at the six rows that the header lists.
static_assert(std::size(kOperators) == 6);

}  // namespace

std::string_view IdentifierPattern() { return "^[A-Za-z_][A-Za-z0-9_]*$"; }

std::span<const std::string_view> SearchFields() { return kSearchFields; }

std::span<const Operator> Operators() { return kOperators; }

std::optional<std::string_view> SQLOperator(Op op) {
  // A linear scan with string equality, so the match is exact and case-sensitive; an unknown
  // operator gives nothing.
  for (const Operator& row : kOperators)
    if (row.op == op) return row.sql;
  return std::nullopt;
}

std::string_view CamelWordPattern() { return "(.)([A-Z][a-z]+)"; }
std::string_view CamelBoundaryPattern() { return "([a-z0-9])([A-Z])"; }

}  // namespace tavro::pelk::dbo

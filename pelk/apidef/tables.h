// The building blocks of the service's API definition: the reference to the
// shared error answer, the patterns that take routes and type names apart,
// and the JSON Schema of each built-in value type. They are constant data
// and the patterns are kept as texts, so a program that never describes an
// API pays nothing for them, not even at start-up.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::pelk::apidef {

// The JSON object {"$ref":"#/components/responses/Error"}.
std::string_view ErrorResponseRef();

// A route parameter: a name in braces, optionally a colon and a pattern; the
// name is captured.
std::string_view RouteParamPattern();  // \{([^}:]+)(?::[^}]*)?\}
// A leading package path, up to its last "/".
std::string_view PackagePathPattern();  // [\w.\-]+/
// A run of characters that are not ASCII letters or digits.
std::string_view NonAlphanumericPattern();  // [^A-Za-z0-9]+
std::string_view UUIDPattern();
std::string_view NumberPattern();  // ^-?\d+(\.\d+)?$

// A value type and the JSON Schema that describes it, as compact JSON.
struct BuiltinType {
  std::string_view type;
  std::string_view schema;
};

// The 17 built-in value types, the nullable ones with the type list
// ["<type>","null"].
std::span<const BuiltinType> BuiltinTypes();
// The schema of a built-in value type, by its name in BuiltinTypes.
std::optional<std::string_view> BuiltinSchema(std::string_view type);

// Values that read themselves from text and write themselves as text, as
// the four date and time values do.
template <class T>
concept TextUnmarshaler = requires(T& v, std::string_view text) {
  { v.UnmarshalText(text) } -> std::same_as<Status>;
};
template <class T>
concept TextMarshaler = requires(const T& v) {
  { v.MarshalText() } -> std::convertible_to<std::string>;
};

}  // namespace tavro::pelk::apidef

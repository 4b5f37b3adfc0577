// The plain text form of an untyped JSON value, as the service's own tools
// print one inside a message: texts raw, numbers in their shortest form
// with exponents from 1e+06 and below 1e-04, "<nil>" for null, lists as
// "[a b]" and objects as "map[k:v]" with sorted keys.
#pragma once

#include <string>

#include "json/json_types.h"

namespace tavro::client {

std::string ValueText(const json::Value& v);
void AppendValueText(std::string& out, const json::Value& v);

}  // namespace tavro::client

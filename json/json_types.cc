/*
 * Maps a Value's variant slot to its Kind and reads any number as a double; slots 2 to 4 (int64,
 * uint64, double) all report kNumber.
 */
#include "json/json_types.h"

namespace tavro::json {

Value::Kind Value::kind() const {
  switch (v_.index()) {
    case 0: return Kind::kNull;
    case 1: return Kind::kBool;
    case 2: case 3: case 4: return Kind::kNumber;
    case 5: return Kind::kString;
    case 6: return Kind::kArray;
    default: return Kind::kObject;
  }
}

// Integers beyond 2^53 may round here.
double Value::as_double() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  if (auto* u = std::get_if<std::uint64_t>(&v_)) return static_cast<double>(*u);
  return std::get<double>(v_);
}

}  // namespace tavro::json

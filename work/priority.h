// The priorities of an item: a closed set of the service's, which users
// type by their values ("high", never the catalogue's word for it).
#pragma once

#include <string_view>

#include "base/error.h"

namespace tavro::work {

// In the order the programs offer them, from none to urgent.
inline constexpr std::string_view kPriorities[] = {"none", "low", "medium", "high", "urgent"};

// Succeeds for one of kPriorities exactly as written; anything else fails
// with the catalogue's message that lists the five, so that a typo is
// caught before the service would store it.
Status CheckPriority(std::string_view value);

}  // namespace tavro::work

/*
 * A binding matches a key only while enabled and listing that key's name.
 */
#include "term/binding.h"

#include <algorithm>

namespace tavro::term {

bool Binding::Matches(const KeyMsg& key) const {
  return enabled && std::find(keys.begin(), keys.end(), key.name) != keys.end();
}

}  // namespace tavro::term

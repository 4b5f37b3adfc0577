/*
 * Validates a priority by an exact, case-sensitive lookup in kPriorities.
 */
#include "work/priority.h"

#include <algorithm>

#include "i18n/i18n.h"

namespace tavro::work {

Status CheckPriority(std::string_view value) {
  if (std::ranges::find(kPriorities, value) != std::end(kPriorities)) return {};
  return Fail(i18n::T("err.priority", value));
}

}  // namespace tavro::work

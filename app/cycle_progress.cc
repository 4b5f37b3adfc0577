/*
 * Keeps a cycle's counts of done items and items as the service reported them, and moves them by
 * how later row loads differ from the first, for the items screen's title.
 */
#include "app/cycle_progress.h"

#include <algorithm>
#include <utility>

#include "base/saturating.h"
#include "i18n/i18n.h"

namespace tavro::app {

CycleProgress::CycleProgress(std::string name, std::int64_t done, std::int64_t items)
    : name_(std::move(name)), service_{done, items}, now_{done, items} {}

CycleProgress::Tally CycleProgress::Of(const std::vector<ListedItem>& rows) {
  const auto done = std::ranges::count_if(rows, &ListedItem::Done);
  return Tally{static_cast<std::int64_t>(done), static_cast<std::int64_t>(rows.size())};
}

void CycleProgress::Count(const std::vector<ListedItem>& rows) {
  const Tally rows_now = Of(rows);
  // The first load only fixes the baseline and leaves now_ at the service's counts. For example,
  // with a service count of 3/10 and a first load of 2 done of 8, a later load of 3 done of 9
  // gives 4/11.
  if (!first_) {
    first_ = rows_now;
    return;
  }
  // The rows' counts are small, the service's may be anything.
  now_.items = SaturatingAdd(service_.items, rows_now.items - first_->items);
  now_.done = SaturatingAdd(service_.done, rows_now.done - first_->done);
}

std::string CycleProgress::Title(std::string_view project) const {
  const std::int64_t items = std::max<std::int64_t>(now_.items, 0);
  const std::int64_t done = std::clamp<std::int64_t>(now_.done, 0, items);
  return i18n::T("tui.cycleTitle", project, name_, done, items);
}

}  // namespace tavro::app

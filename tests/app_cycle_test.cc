// The current cycle's title as its items come: the service's counts until
// the items are loaded again, then moved by what changed among the rows
// since the first load, never below zero and never more done than there are.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/cycle_progress.h"
#include "i18n/i18n.h"
#include "tests/support/app_records.h"

namespace tavro::app {
namespace {

// A load of the cycle's items: how many are in a done state, how many not.
using CycleLoad = std::pair<int, int>;

std::vector<ListedItem> CycleRows(CycleLoad load) {
  std::vector<ListedItem> rows;
  for (int i = 0; i < load.first + load.second; ++i) {
    api::ItemRow r = testing::QueryRow("ABC-" + std::to_string(i + 1), 10);
    r.StateCategory = i < load.first ? "done" : "todo";
    rows.push_back(Listed(std::move(r)));
  }
  return rows;
}

TEST(AppCycleProgress, LoadsMoveTheServicesCountsByWhatChanged) {
  i18n::Use("en");
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::string name;
    std::int64_t done, items;  // as the service counted
    std::vector<CycleLoad> loads;
    std::string counts;
  };
  const Case cases[] = {
      {"before its items came", 3, 10, {}, "(3/10 done)"},
      {"the first load is what the service counted", 3, 10, {{0, 1}}, "(3/10 done)"},
      {"an item done since", 3, 10, {{1, 2}, {2, 1}}, "(4/10 done)"},
      {"an item that left the cycle", 3, 10, {{1, 2}, {1, 1}}, "(3/9 done)"},
      {"an item that joined it", 3, 10, {{1, 2}, {1, 3}}, "(3/11 done)"},
      {"each load counts from the first", 3, 10, {{1, 2}, {2, 1}, {1, 2}}, "(3/10 done)"},
      {"never below zero", 0, 0, {{1, 1}, {0, 0}}, "(0/0 done)"},
      {"never more done than there are", 5, 5, {{0, 5}, {5, 0}}, "(5/5 done)"},
      // The service's counts may be any number: moved past the range they
      // stop at its end.
      {"past the largest count", kMost, kMost, {{1, 2}, {2, 2}},
       "(9223372036854775807/9223372036854775807 done)"},
      {"past the smallest", kLeast, kLeast, {{1, 2}, {0, 1}}, "(0/0 done)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CycleProgress progress("Sprint 7", c.done, c.items);
    for (const CycleLoad& load : c.loads) progress.Count(CycleRows(load));
    EXPECT_EQ(progress.Title("ABC"), "ABC · Sprint 7 " + c.counts);
  }
}

}  // namespace
}  // namespace tavro::app

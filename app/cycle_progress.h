// A project's current cycle as the items screen titles it: its name and how
// many of its items are done, "ABC · Sprint 7 (3/10 done)".
//
// The counts are the service's when the cycle arrives. The list under the
// title holds the cycle's items (as many as a list holds), and each later
// load of them counts again: what changed among the rows since the first
// load after the cycle came (an item moved into or out of a done state, one
// that joined or left the cycle) moves the service's counts by as much. So
// the title follows a change made from the program and a refresh after one
// made elsewhere, while a refresh with nothing changed keeps the service's
// counts, which also take in items past the list's limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/listed_item.h"

namespace tavro::app {

class CycleProgress {
 public:
  CycleProgress(std::string name, std::int64_t done, std::int64_t items);

  // The cycle's items as they were loaded now.
  void Count(const std::vector<ListedItem>& rows);
  // The catalogue's cycle title for the project `project`, with the counts
  // as they stand: never below zero, and never more done than there are.
  std::string Title(std::string_view project) const;

 private:
  struct Tally {
    std::int64_t done = 0;
    std::int64_t items = 0;
  };
  static Tally Of(const std::vector<ListedItem>& rows);

  std::string name_;
  Tally service_;               // as the service counted when the cycle came
  std::optional<Tally> first_;  // the rows of the first load after that
  Tally now_;
};

}  // namespace tavro::app

// An item as the program's lists keep it: the fields that the tables, the
// board, a cycle's title and their keys use, and no more. A query answers
// with some fifty fields per item (about 1.6 KB with its strings); the
// screens read seven, and two lists of 200 items stay in memory as long as
// the program runs. The tasks convert a list once, on their own thread, as
// it arrives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/gen/records.h"
#include "json/json_types.h"

namespace tavro::app {

struct ListedItem {
  std::string Code;                      // what open and the card move act on
  std::string Title;                     // the table's title cell and the card's text
  std::int64_t StateId = 0;              // the board column it is in
  std::string StateName;                 // the table's state cell
  std::string Priority;                  // the table's priority cell, through the catalogue
  std::optional<std::string> OwnerName;  // the owner cell; a card names an owner only when present
  bool Done = false;                     // its state is of the category done, as a cycle counts
};

// The fields of `row` that the screens use, moved out of it.
ListedItem Listed(api::ItemRow&& row);
// A query's items as the screens keep them, in the service's order.
std::vector<ListedItem> Listed(json::List<api::ItemRow>&& rows);

}  // namespace tavro::app

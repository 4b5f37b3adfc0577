/*
 * Converts the service's item rows into the slim ListedItem the lists keep, moving the strings out
 * rather than copying them.
 */
#include "app/listed_item.h"

#include <utility>

namespace tavro::app {

ListedItem Listed(api::ItemRow&& row) {
  return ListedItem{.Code = std::move(row.Code),
                    .Title = std::move(row.Title),
                    .StateId = row.StateId,
                    .StateName = std::move(row.StateName),
                    .Priority = std::move(row.Priority),
                    .OwnerName = std::move(row.OwnerName),
                    .Done = row.StateCategory == "done"};
}

std::vector<ListedItem> Listed(json::List<api::ItemRow>&& rows) {
  std::vector<ListedItem> out;
  out.reserve(rows.size());
  for (api::ItemRow& r : rows) out.push_back(Listed(std::move(r)));
  return out;
}

}  // namespace tavro::app

// The three tables of the program (My work, Projects, and the items of a
// project, a search or a cycle): their columns for a window width and their
// rows.
#pragma once

#include <vector>

#include "api/gen/records.h"
#include "app/listed_item.h"
#include "term/table.h"

namespace tavro::app {

std::vector<term::Column> ItemColumns(int width);
std::vector<term::Column> ProjectColumns(int width);
// Code, state, priority, owner (empty without one), title.
std::vector<term::Row> ItemRows(const std::vector<ListedItem>& rows);
// Code, name, status.
std::vector<term::Row> ProjectRows(const std::vector<api::Project>& projects);
// Focused, ten rows high, with a bold header and a bold reversed cursor row.
term::Table NewTable(std::vector<term::Column> columns);

}  // namespace tavro::app

/*
 * Lays out tables as fixed-width columns plus one column that takes the rest of the window, never
 * under 20 cells, and turns list records into rows of text.
 */
#include "app/tables.h"

#include <algorithm>
#include <string>

#include "i18n/i18n.h"

namespace tavro::app {

// The title takes the window width less 60. A 100-wide window gives 40, and any window under 80
// wide keeps the title at 20.
std::vector<term::Column> ItemColumns(int width) {
  return {{i18n::T("tui.code"), 12},
          {i18n::T("tui.state"), 14},
          {i18n::T("tui.priority"), 10},
          {i18n::T("tui.owner"), 16},
          {i18n::T("tui.title"), std::max(width - 60, 20)}};
}

// The name takes the width less 30. A 100-wide window gives 70, and below 50 it stays at 20.
std::vector<term::Column> ProjectColumns(int width) {
  return {{i18n::T("tui.code"), 10},
          {i18n::T("tui.name"), std::max(width - 30, 20)},
          {i18n::T("tui.status"), 14}};
}

std::vector<term::Row> ItemRows(const std::vector<ListedItem>& rows) {
  std::vector<term::Row> out;
  out.reserve(rows.size());
  // Priority goes through the translated enum text, not its raw value; a missing owner becomes an
  // empty cell.
  for (const ListedItem& r : rows)
    out.push_back({r.Code, r.StateName, i18n::EnumText("priority", r.Priority),
                   r.OwnerName.value_or(""), r.Title});
  return out;
}

std::vector<term::Row> ProjectRows(const std::vector<api::Project>& projects) {
  std::vector<term::Row> out;
  out.reserve(projects.size());
  for (const api::Project& p : projects)
    out.push_back({p.Code, p.Name, i18n::EnumText("project.status", p.Status)});
  return out;
}

term::Table NewTable(std::vector<term::Column> columns) {
  term::Table t;
  t.SetColumns(std::move(columns));
  t.SetHeight(10);
  t.Focus();
  t.styles.header = term::Style{.bold = true};
  // The cursor row is bold and reversed, with foreground colour 212.
  t.styles.selected = term::Style{.bold = true, .reverse = true, .fg = 212};
  return t;
}

}  // namespace tavro::app

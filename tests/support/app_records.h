// Records and keys as the full-screen program's tests build them: rows of a
// query as the service answers them and as the lists keep them, projects,
// states, and key presses by name.
#pragma once

#include <cstdint>
#include <string>

#include "api/gen/records.h"
#include "app/listed_item.h"
#include "term/keys.h"

namespace tavro::testing {

// A key by its name; a one-character name types that character.
inline term::KeyMsg Key(std::string name) {
  std::string text = name.size() == 1 ? name : "";
  return term::KeyMsg{std::move(name), std::move(text)};
}

// A row of a query's answer, as the service sends it.
inline api::ItemRow QueryRow(std::string code, std::int64_t state, std::string title = "") {
  api::ItemRow r;
  r.Code = std::move(code);
  r.StateId = state;
  r.Title = title.empty() ? "row " + r.Code : std::move(title);
  r.Priority = "high";
  return r;
}

// The same row as the program's lists and board keep it.
inline app::ListedItem Row(std::string code, std::int64_t state, std::string title = "") {
  return app::Listed(QueryRow(std::move(code), state, std::move(title)));
}

inline api::Project Proj(std::int64_t id, std::string code, std::string name) {
  api::Project p;
  p.Id = id;
  p.Code = std::move(code);
  p.Name = std::move(name);
  p.Status = "active";
  return p;
}

inline api::State St(std::int64_t id, std::string name, std::int64_t order,
                     std::string category = "todo") {
  api::State s;
  s.Id = id;
  s.Name = name;
  s.Label = name;
  s.Order = order;
  s.Category = std::move(category);
  return s;
}

}  // namespace tavro::testing

// What users give for new items: a record typed by hand, and the proposals
// that the workspace's AI model makes from free text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/gen/records.h"

namespace tavro::work {

// Every field as the user typed it; Session::Create resolves them.
struct NewItem {
  std::string Project;  // project code; empty: the current project
  std::string Type;     // type code; empty: the project's first active type
  std::string Title;
  std::string Description;
  std::string Priority;             // none, low, medium, high, urgent; empty: none
  std::string Owner;                // a person as Session::User reads one; empty: nobody
  std::vector<std::string> Labels;  // label names
  std::string Due;                  // a date as ParseDate reads one; empty: none
  std::string Parent;               // the parent item's code; empty: none
};

// The proposals for one project, with what creating them needs.
struct ProposedItems {
  std::vector<api::ItemDraft> Items;  // in the service's order
  std::int64_t InitialStateId = 0;    // the project's initial state
  api::Project Project;
};

// The name to show for an item template: its name in the current interface
// language when the template carries one, else its plain name.
std::string TemplateName(const api::ItemTemplate& t);

}  // namespace tavro::work

// The messages of the background tasks and of the forms shown inside the
// screen. Each task delivers exactly one of them. A result names what it was
// asked for (a query and project, an item code), so that the model can tell
// an answer that is still wanted from a late one for a screen since left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/gen/records.h"
#include "app/listed_item.h"
#include "base/error.h"
#include "term/choice.h"
#include "work/new_item.h"

namespace tavro::app {

// The kinds of background work. At most one task of each kind runs at a
// time (app/jobs.h); a task's message names its kind so that
// the next one can start.
enum class Job {
  kMine,      // the user's open items
  kProjects,  // the workspace's projects
  kItems,     // the items screen's query
  kItem,      // an item and its comments
  kStates,    // a project's states, for the board
  kCycle,     // a project's current cycle
  kPick,      // a picker's options
  kSave,      // a change of an item (card move, picker)
  kComment,   // a comment posted
  kCreate,    // an item created
  kForm,      // what the new-item form needs before it opens
  kBrowser,   // an item's page opened in the browser
};
inline constexpr int kJobCount = 12;

struct MineMsg {
  std::vector<ListedItem> rows;
};

struct ProjectsMsg {
  std::vector<api::Project> projects;
};

struct ItemsMsg {
  std::vector<ListedItem> rows;
  std::string query;  // what was asked for
  std::string project;
};

struct StatesMsg {
  std::vector<api::State> states;
  std::string project;  // what was asked for
};

struct ItemMsg {
  api::Item item;
  std::vector<api::Comment> comments;
  std::string code;  // what was asked for, as asked
};

struct CycleMsg {
  std::optional<api::Cycle> cycle;  // nothing: the project has no current cycle
  std::string project;              // what was asked for
};

struct CommentedMsg {
  std::string code;
};

struct CreatedMsg {
  api::Item item;
};

struct PatchedMsg {
  api::Item item;
};

// A failed task: its error, and which work it was.
struct ErrMsg {
  Error err{""};
  Job job = Job::kMine;
  // The query and project, the item code or the project it was for, as the
  // result message would have named them.
  std::string query;
  std::string project;
  std::string code;
  // A creation's answers, so that the next form offers them again rather
  // than making the user type them anew.
  std::optional<work::NewItem> draft;
};

// The kinds of picker.
enum class PickKind { kState = 1, kOwner = 2, kPriority = 3 };

struct PickReadyMsg {
  PickKind kind = PickKind::kState;
  std::vector<term::Option> options;
  std::string current;
  std::string code;  // the item the options were loaded for
};

// The projects and members that the new-item form offers are at hand, so
// the form is built on the loop without waiting for the service.
struct FormReadyMsg {
  std::string project;  // preset: the items screen's project when the key was pressed
};

// The browser was asked to open an item's page (or the address could not be
// had, which is not shown).
struct OpenedMsg {
  // The page's address when no browser came up (the opener failed), for the
  // user to open elsewhere; empty otherwise.
  std::string unopened;
};

struct PickDoneMsg {};
struct PickAbortMsg {};
struct FormDoneMsg {};
struct FormAbortMsg {};

}  // namespace tavro::app

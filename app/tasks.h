// The background tasks: each reaches the service with what it was given by
// value when it was made, never the model, and delivers exactly one message,
// its result or an ErrMsg with the service's error unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "api/gen/records.h"
#include "app/messages.h"
#include "app/service.h"
#include "base/context.h"
#include "login/login.h"
#include "term/cmd.h"
#include "work/new_item.h"

namespace tavro::app {

// What every task gets: the service and the context of the run.
struct TaskEnv {
  std::shared_ptr<Service> service;
  Context ctx = Context::Background();
};

// The query of My work.
inline constexpr std::string_view kMineQuery = "owner:@me -category:done,canceled";
// The query of a project's open items.
inline constexpr std::string_view kOpenQuery = "-category:done,canceled";
// How many items a list holds at most.
inline constexpr std::int64_t kListLimit = 200;

term::Cmd LoadMine(const TaskEnv& env);
term::Cmd LoadProjects(const TaskEnv& env);
// The query's items; the first diagnostic of severity "error" fails the load.
term::Cmd LoadItems(const TaskEnv& env, std::string query, std::string project);
// The item, then its comments; one message only when both arrived.
term::Cmd LoadItem(const TaskEnv& env, std::string code);
term::Cmd LoadStates(const TaskEnv& env, std::string project);
term::Cmd LoadCycle(const TaskEnv& env, std::string project);
term::Cmd CreateItem(const TaskEnv& env, work::NewItem item);
term::Cmd PostComment(const TaskEnv& env, std::string code, std::string text);
// The card move: the item's state and nothing else.
term::Cmd MoveToState(const TaskEnv& env, std::string code, std::int64_t state_id);
// The options of a picker for `item` (a copy of the item shown).
term::Cmd LoadPick(const TaskEnv& env, PickKind kind, api::Item item);
// The picker's choice for the item `code`.
term::Cmd SavePick(const TaskEnv& env, PickKind kind, std::string value, std::string code);

// The projects and members, fetched so that the new-item form for
// `project` can be built without a request.
term::Cmd PrepareForm(const TaskEnv& env, std::string project);
// The item's page in the browser through `open`, which may wait a moment
// for the opener to fail. An address that cannot be had is not shown; one
// that no browser took comes back in the message.
term::Cmd OpenItemPage(const TaskEnv& env, std::string code, login::Opener open);

// The error text of a query's first error diagnostic, if any: one line,
// as tavro ls shows it, whatever the diagnostic's code holds (the error
// line keeps the line breaks of the service error's own data lines).
std::optional<std::string> QueryError(const api::ItemQueryOut& answer);

}  // namespace tavro::app

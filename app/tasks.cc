/*
 * Builds the program's background commands. Each one wraps a few service calls in a term::Cmd and
 * turns the outcome into exactly one message. Every task starts from an ErrMsg tag naming what was
 * asked for: the query and project, an item code, a project or a draft. A failure therefore
 * returns that tag with its job and error set, so the model can tell whose answer it is. Inputs
 * are captured by value beside a copy of TaskEnv. Service errors and thrown exceptions both end as
 * ErrMsg.
 */
#include "app/tasks.h"

#include <fmt/format.h>

#include <charconv>
#include <exception>
#include <utility>

#include "base/safe_text.h"
#include "i18n/i18n.h"
#include "work/priority.h"

namespace tavro::app {

namespace {

// A task that throws still delivers its one message, as an error of its job,
// so the job's slot is freed (app/jobs.h).
template <class F>
term::Cmd Task(Job job, ErrMsg tag, F body) {
  // Mutable, because the catch paths fill this captured tag. The body gets its own copy, so a task
  // that throws still reports the query, code or project it was for.
  return term::Cmd([job, tag = std::move(tag), body = std::move(body)]() mutable -> term::Msg {
    try {
      return body(tag);
    } catch (const std::exception& e) {
      tag.err = Error(std::string("background task failed: ") + e.what());
    } catch (...) {
      tag.err = Error("background task failed");
    }
    // The job is set here only after a throw; a body's own failures set it through Failed.
    tag.job = job;
    return tag;
  });
}

ErrMsg Failed(ErrMsg tag, Job job, Error err) {
  tag.job = job;
  tag.err = std::move(err);
  return tag;
}

// Accepts only a whole decimal int64 with nothing around it. "12" gives 12, while "", " 12",
// "+12", "12x" or a value past the int64 range give nothing.
std::optional<std::int64_t> ParseId(std::string_view text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

// Only the first diagnostic of severity "error" is reported, as its position range and code, e.g.
// "TQL 4:9 code". Warnings are skipped, and an answer without errors gives nothing.
std::optional<std::string> QueryError(const api::ItemQueryOut& answer) {
  for (const api::Diag& d : answer.Diags)
    if (d.Severity == "error")
      return SafeLine(fmt::format("TQL {}:{} {}", d.Pos.Start, d.Pos.End, d.Code));
  return std::nullopt;
}

term::Cmd LoadMine(const TaskEnv& env) {
  return Task(Job::kMine, {}, [env](ErrMsg tag) -> term::Msg {
    auto answer = env.service->Query(env.ctx, kMineQuery, "", kListLimit);
    if (!answer) return Failed(tag, Job::kMine, answer.error());
    // My work shows what the service found, whatever it says of the query.
    return MineMsg{Listed(std::move(answer->Items))};
  });
}

term::Cmd LoadProjects(const TaskEnv& env) {
  return Task(Job::kProjects, {}, [env](ErrMsg tag) -> term::Msg {
    auto list = env.service->Projects(env.ctx);
    if (!list) return Failed(tag, Job::kProjects, list.error());
    // A null shared list is delivered as no projects rather than as an error.
    return ProjectsMsg{*list ? **list : std::vector<api::Project>{}};
  });
}

term::Cmd LoadItems(const TaskEnv& env, std::string query, std::string project) {
  // The query and project ride in the tag and are echoed in ItemsMsg, so both an answer and a
  // failure name the list they belong to.
  ErrMsg tag{.query = query, .project = project};
  return Task(Job::kItems, std::move(tag), [env](ErrMsg tag) -> term::Msg {
    auto answer = env.service->Query(env.ctx, tag.query, tag.project, kListLimit);
    if (!answer) return Failed(tag, Job::kItems, answer.error());
    // Unlike My work, an answer carrying an error diagnostic fails the load, with the diagnostic's
    // line as the error.
    if (auto err = QueryError(*answer)) return Failed(tag, Job::kItems, Error(*err));
    return ItemsMsg{Listed(std::move(answer->Items)), tag.query, tag.project};
  });
}

term::Cmd LoadItem(const TaskEnv& env, std::string code) {
  ErrMsg tag{.code = code};
  return Task(Job::kItem, std::move(tag), [env](ErrMsg tag) -> term::Msg {
    auto item = env.service->Item(env.ctx, tag.code);
    if (!item) return Failed(tag, Job::kItem, item.error());
    // Comments are fetched only after the item arrives. If either call fails, the whole load fails
    // and no partial item is delivered.
    auto comments = env.service->Comments(env.ctx, tag.code);
    if (!comments) return Failed(tag, Job::kItem, comments.error());
    return ItemMsg{std::move(*item), comments->items(), tag.code};
  });
}

// A task for the project `project`: its code is resolved first (through
// the session's cache), and `then` gets its id.
template <class F>
term::Cmd ForProject(const TaskEnv& env, Job job, std::string project, F then) {
  ErrMsg tag{.project = project};
  return Task(job, std::move(tag), [env, job, then = std::move(then)](ErrMsg tag) -> term::Msg {
    // The project code is resolved to an id first. Its failure is reported under the caller's job,
    // so that job's slot is the one freed.
    auto p = env.service->Project(env.ctx, tag.project);
    if (!p) return Failed(tag, job, p.error());
    return then(tag, p->Id);
  });
}

term::Cmd LoadStates(const TaskEnv& env, std::string project) {
  return ForProject(env, Job::kStates, std::move(project),
                    [env](ErrMsg tag, std::int64_t id) -> term::Msg {
                      auto states = env.service->States(env.ctx, id);
                      if (!states) return Failed(tag, Job::kStates, states.error());
                      // The project is echoed so that states for another project can be told
                      // apart.
                      return StatesMsg{std::move(*states), tag.project};
                    });
}

term::Cmd LoadCycle(const TaskEnv& env, std::string project) {
  return ForProject(env, Job::kCycle, std::move(project),
                    [env](ErrMsg tag, std::int64_t id) -> term::Msg {
                      auto cycle = env.service->CurrentCycle(env.ctx, id);
                      if (!cycle) return Failed(tag, Job::kCycle, cycle.error());
                      // A project without a current cycle arrives as an empty optional in
                      // CycleMsg, not as an error.
                      return CycleMsg{std::move(*cycle), tag.project};
                    });
}

term::Cmd CreateItem(const TaskEnv& env, work::NewItem item) {
  // The whole draft rides in the tag, so a failed creation hands the user's answers back to the
  // model.
  ErrMsg tag{.draft = item};
  return Task(Job::kCreate, std::move(tag), [env, item = std::move(item)](ErrMsg tag) -> term::Msg {
    auto created = env.service->Create(env.ctx, item);
    if (!created) return Failed(tag, Job::kCreate, created.error());
    return CreatedMsg{std::move(*created)};
  });
}

term::Cmd PostComment(const TaskEnv& env, std::string code, std::string text) {
  ErrMsg tag{.code = code};
  return Task(Job::kComment, std::move(tag),
              [env, text = std::move(text)](ErrMsg tag) -> term::Msg {
                if (auto st = env.service->Comment(env.ctx, tag.code, text); !st)
                  return Failed(tag, Job::kComment, st.error());
                // Only the code comes back; the model must reload to show the new comment.
                return CommentedMsg{tag.code};
              });
}

term::Cmd MoveToState(const TaskEnv& env, std::string code, std::int64_t state_id) {
  ErrMsg tag{.code = code};
  return Task(Job::kSave, std::move(tag), [env, state_id](ErrMsg tag) -> term::Msg {
    // A typed patch that sets only the state id. It shares Job::kSave with SavePick, so the two
    // count as the same job.
    auto item = env.service->Patch(env.ctx, tag.code, api::ItemPatch{.StateId = state_id});
    if (!item) return Failed(tag, Job::kSave, item.error());
    return PatchedMsg{std::move(*item)};
  });
}

term::Cmd LoadPick(const TaskEnv& env, PickKind kind, api::Item item) {
  ErrMsg tag{.code = item.Code};
  return Task(Job::kPick, std::move(tag),
              [env, kind, item = std::move(item)](ErrMsg tag) -> term::Msg {
                // Option values are strings: state and member ids in decimal, and priorities as
                // their own names. SavePick parses these values back.
                PickReadyMsg ready{.kind = kind, .code = item.Code};
                switch (kind) {
                  case PickKind::kState: {
                    auto states = env.service->States(env.ctx, item.ProjectId);
                    if (!states) return Failed(tag, Job::kPick, states.error());
                    for (const api::State& s : *states)
                      ready.options.push_back({s.Name, std::to_string(s.Id)});
                    ready.current = std::to_string(item.StateId);
                    break;
                  }
                  case PickKind::kOwner: {
                    auto members = env.service->Members(env.ctx);
                    if (!members) return Failed(tag, Job::kPick, members.error());
                    // "-" stands for no owner and is offered first. It is also the current value
                    // when the item has no owner, and SavePick turns it into a JSON null.
                    ready.options.push_back({i18n::T("tui.nobody"), "-"});
                    if (*members)
                      for (const api::Member& m : **members)
                        ready.options.push_back({m.Fullname, std::to_string(m.UserId)});
                    ready.current = item.OwnerId ? std::to_string(*item.OwnerId) : "-";
                    break;
                  }
                  case PickKind::kPriority:
                    // Priorities need no service call, so this case never fails.
                    for (std::string_view p : work::kPriorities)
                      ready.options.push_back({i18n::EnumText("priority", p), std::string(p)});
                    ready.current = item.Priority;
                    break;
                }
                return ready;
              });
}

term::Cmd SavePick(const TaskEnv& env, PickKind kind, std::string value, std::string code) {
  ErrMsg tag{.code = code};
  return Task(Job::kSave, std::move(tag),
              [env, kind, value = std::move(value)](ErrMsg tag) -> term::Msg {
                json::Table<json::Value> body;
                // Priority is sent as its text and owner "-" as null. Any other value must parse
                // as a whole number: state "17" becomes stateId 17, while "x" fails before any
                // service call is made.
                if (kind == PickKind::kPriority) {
                  body["priority"] = json::Value(value);
                } else if (kind == PickKind::kOwner && value == "-") {
                  body["ownerId"] = json::Value(nullptr);
                } else {
                  auto id = ParseId(value);
                  if (!id) return Failed(tag, Job::kSave, Error("not a number: " + value));
                  body[kind == PickKind::kState ? "stateId" : "ownerId"] = json::Value(*id);
                }
                auto item = env.service->PatchRaw(env.ctx, tag.code, body);
                if (!item) return Failed(tag, Job::kSave, item.error());
                return PatchedMsg{std::move(*item)};
              });
}

term::Cmd PrepareForm(const TaskEnv& env, std::string project) {
  return Task(Job::kForm, {}, [env, project = std::move(project)](ErrMsg tag) -> term::Msg {
    // Projects and members are fetched but not delivered, and a failure of either stops the form
    // from opening. FormReadyMsg carries only the preset project.
    if (auto p = env.service->Projects(env.ctx); !p) return Failed(tag, Job::kForm, p.error());
    if (auto m = env.service->Members(env.ctx); !m) return Failed(tag, Job::kForm, m.error());
    return FormReadyMsg{project};
  });
}

term::Cmd OpenItemPage(const TaskEnv& env, std::string code, login::Opener open) {
  return Task(Job::kBrowser, {},
              [env, code = std::move(code), open = std::move(open)](ErrMsg) -> term::Msg {
                // The web address is asked for once per session; its failure is
                // not shown.
                auto url = env.service->ItemURL(env.ctx, code);
                // An empty OpenedMsg comes back when ItemURL fails, when there is no opener, or
                // when the opener returns true. Only when the opener returns false does the
                // address come back in unopened.
                if (!url || !open || open(*url)) return OpenedMsg{};
                return OpenedMsg{.unopened = std::move(*url)};
              });
}

}  // namespace tavro::app

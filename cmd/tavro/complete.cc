// The completion handler of the commands that take names of the workspace.
// The shell waits for the answer, so the service gets three seconds in all;
// any failure simply offers nothing.
#include "cmd/tavro/complete.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "cmd/tavro/env.h"
#include "cmd/tavro/session.h"

namespace tavro::cmd {

namespace {

constexpr std::chrono::seconds kDeadline{3};

using Candidates = Result<std::vector<std::string>>;
using ListMaker = Candidates (*)(const Context&, work::Session&, const cli::Invocation&);

Candidates ProjectCodes(const Context& ctx, work::Session& s, const cli::Invocation&) {
  auto projects = s.Projects(ctx);
  if (!projects) return Fail(projects.error());
  std::vector<std::string> codes;
  for (const api::Project& p : **projects) codes.push_back(p.Code);
  return codes;
}

// The project of --project, else the current one; none when it cannot be
// resolved, which is no failure for the lists made from it.
std::optional<api::Project> NamedProject(const Context& ctx, work::Session& s,
                                         const cli::Invocation& inv) {
  auto project = s.Project(ctx, inv.String("project"));
  if (!project) return std::nullopt;
  return *project;
}

Candidates TypeCodes(const Context& ctx, work::Session& s, const cli::Invocation& inv) {
  auto project = NamedProject(ctx, s, inv);
  if (!project) return std::vector<std::string>();
  auto types = s.Types(ctx, project->Id);
  if (!types) return Fail(types.error());
  std::vector<std::string> codes;
  for (const api::ProjectType& t : *types) codes.push_back(t.Code);
  return codes;
}

Candidates LabelNames(const Context& ctx, work::Session& s, const cli::Invocation& inv) {
  auto project = NamedProject(ctx, s, inv);
  if (!project) return std::vector<std::string>();
  auto labels = s.Labels(ctx, project->Id);
  if (!labels) return Fail(labels.error());
  std::vector<std::string> names;
  for (const api::Label& l : *labels) names.push_back(l.Name);
  return names;
}

Candidates People(const Context& ctx, work::Session& s, const cli::Invocation&) {
  auto members = s.Members(ctx);
  if (!members) return Fail(members.error());
  std::vector<std::string> people{"me"};
  for (const api::Member& m : **members) people.push_back(m.UserCode);
  return people;
}

Candidates StateLabels(const Context& ctx, work::Session& s, const cli::Invocation& inv) {
  auto item = s.Item(ctx, inv.Args().front());
  if (!item) return Fail(item.error());
  auto states = s.States(ctx, item->ProjectId);
  if (!states) return Fail(states.error());
  std::vector<std::string> labels;
  for (const api::State& st : *states) labels.push_back(st.Label);
  return labels;
}

// The list for the flag waiting for its value, else for the command's own
// name (not the alias it was called by) and its arguments so far; nullptr
// for the parser's own candidates, none once the command has all its
// arguments. Another flag waiting for its value has no list here: what the
// command would take after its last argument is no value for that flag.
std::optional<ListMaker> Choose(const cli::Invocation& inv) {
  const std::string_view word = cli::LastWord(inv);
  if (word == "-p" || word == "--project") return ProjectCodes;
  if (word == "-t" || word == "--type") return TypeCodes;
  if (word == "-a" || word == "--assignee") return People;
  if (word == "-l" || word == "--label") return LabelNames;
  if (cli::FlagAwaitingValue(inv)) return nullptr;
  const std::string& name = inv.command().name;
  const std::size_t args = inv.Args().size();
  if (name == "assign" && args == 1) return People;
  if (name == "mv" && args == 1) return StateLabels;
  if (name == "use" && args > 0) return std::nullopt;
  if (name == "use") return ProjectCodes;
  return nullptr;
}

}  // namespace

void CompleteNames(const Env& env, const Context& ctx, cli::Invocation& inv) {
  auto bounded = WithTimeout(ctx, kDeadline);
  struct Release {
    std::function<void()> cancel;
    ~Release() { cancel(); }
  } release{bounded.cancel};

  const std::optional<ListMaker> make = Choose(inv);
  if (!make) {
    cli::WriteNothingMore(*env.out);
    return;
  }
  if (!*make) {
    cli::DefaultComplete(bounded.ctx, inv);
    return;
  }
  auto session = ConnectedSession(inv);
  if (!session) return;
  auto candidates = (*make)(bounded.ctx, **session, inv);
  if (!candidates) return;
  for (const std::string& c : *candidates) cli::WriteCandidate(*env.out, c);
}

cli::Completer NameCompleter(const Env& env) {
  return [env](const Context& ctx, cli::Invocation& inv) { CompleteNames(env, ctx, inv); };
}

}  // namespace tavro::cmd

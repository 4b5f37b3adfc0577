// Turning the codes and names that users type into the service's records.
// Candidates are examined in the order the service lists them; the first
// match wins, except that a name matching several people is refused.
#include <algorithm>
#include <utility>

#include "base/fold.h"
#include "i18n/i18n.h"
#include "work/answer.h"
#include "work/join.h"
#include "work/session.h"

namespace tavro::work {

namespace {

// Moves the elements out of the list, leaving it moved-from.
template <class T>
std::vector<T> Take(json::List<T>& list) {
  return std::move(list.fill());
}

// Moves the elements that `keep` accepts out of the list, in their order.
template <class T, class Keep>
std::vector<T> Kept(json::List<T>& list, Keep keep) {
  std::vector<T> out;
  for (auto& item : list.fill())
    if (keep(item)) out.push_back(std::move(item));
  return out;
}

}  // namespace

// The project listing is fetched once per workspace and shared as a const vector; ConnectTo resets
// the cache. A failed fetch is not kept, so the next call asks again.
Result<SharedList<api::Project>> Session::Projects(const Context& ctx) {
  return projects_.Get([&]() -> Result<SharedList<api::Project>> {
    const api::PmProjectsParams all;  // no "archived": the service's default listing
    auto list = Fetch(&api::PmProjectsResponse::JSON200,
                      [&](const auto& c) { return c.PmProjectsWithResponse(ctx, slug, &all); });
    if (!list) return Fail(list.error());
    return std::make_shared<const std::vector<api::Project>>(Take(list->Projects));
  });
}

Result<api::Project> Session::Project(const Context& ctx, std::string_view code) {
  // An empty code falls back to the workspace entry's current project. When both are empty the
  // lookup fails with err.noProject.
  const std::string wanted(code.empty() ? std::string_view(ws.project) : code);
  if (wanted.empty()) return Fail(i18n::T("err.noProject"));
  auto projects = Projects(ctx);
  if (!projects) return Fail(projects.error());
  for (const auto& p : **projects)
    if (EqualFold(p.Code, wanted)) return p;
  return Fail(i18n::T("err.unknownProject", wanted,
                      JoinPicked(**projects, [](const api::Project& p) { return p.Code; })));
}

// Only active types are returned. Unlike projects and members these are not cached, so each call
// makes a request.
Result<std::vector<api::ProjectType>> Session::Types(const Context& ctx,
                                                     std::int64_t project_id) const {
  auto list = Fetch(&api::PmProjectTypesResponse::JSON200, [&](const auto& c) {
    return c.PmProjectTypesWithResponse(ctx, slug, project_id);
  });
  if (!list) return Fail(list.error());
  return Kept(list->Types, [](const api::ProjectType& t) { return t.IsActive; });
}

Result<std::vector<api::State>> Session::States(const Context& ctx, std::int64_t project_id) const {
  auto list = Fetch(&api::PmStatesResponse::JSON200,
                    [&](const auto& c) { return c.PmStatesWithResponse(ctx, slug, project_id); });
  if (!list) return Fail(list.error());
  return Take(list->States);
}

// Matches a state's Name or Label first, across all states, and only then its Category. A name
// match on a later state therefore beats a category match on an earlier one.
Result<api::State> Session::State(const Context& ctx, std::int64_t project_id,
                                  std::string_view text) const {
  auto states = States(ctx, project_id);
  if (!states) return Fail(states.error());
  for (const auto& s : *states)
    if (EqualFold(s.Name, text) || EqualFold(s.Label, text)) return s;
  // Blanks become underscores, so "in progress" matches the category "in_progress".
  std::string category(text);
  std::replace(category.begin(), category.end(), ' ', '_');
  for (const auto& s : *states)
    if (EqualFold(s.Category, category)) return s;
  return Fail(i18n::T("err.unknownState", text,
                      JoinPicked(*states, [](const api::State& s) { return s.Label; })));
}

// Makes two requests, workspace labels and then project labels, and keeps active labels that are
// not groups. Workspace labels come first, so LabelIds picks a workspace label over a project
// label of the same name.
Result<std::vector<api::Label>> Session::Labels(const Context& ctx, std::int64_t project_id) const {
  auto workspace = Fetch(&api::PmLabelsResponse::JSON200,
                         [&](const auto& c) { return c.PmLabelsWithResponse(ctx, slug); });
  if (!workspace) return Fail(workspace.error());
  auto project = Fetch(&api::PmProjectLabelsResponse::JSON200, [&](const auto& c) {
    return c.PmProjectLabelsWithResponse(ctx, slug, project_id);
  });
  if (!project) return Fail(project.error());

  auto usable = [](const api::Label& l) { return l.IsActive && !l.IsGroup; };
  std::vector<api::Label> labels = Kept(workspace->Labels, usable);
  for (auto& l : Kept(project->Labels, usable)) labels.push_back(std::move(l));
  return labels;
}

// Fetched once per workspace and reset by ConnectTo, like the projects.
Result<SharedList<api::Member>> Session::Members(const Context& ctx) {
  return members_.Get([&]() -> Result<SharedList<api::Member>> {
    auto list = Fetch(&api::WsMembersResponse::JSON200,
                      [&](const auto& c) { return c.WsMembersWithResponse(ctx, slug); });
    if (!list) return Fail(list.error());
    // Invited and suspended members cannot be given work.
    return std::make_shared<const std::vector<api::Member>>(
        Kept(list->Members, [](const api::Member& m) { return m.Status == "active"; }));
  });
}

Result<std::int64_t> Session::User(const Context& ctx, std::string_view text) {
  // "me" gives the signed-in user's id without listing members.
  if (EqualFold(text, "me")) return ws.user_id;
  auto members = Members(ctx);
  if (!members) return Fail(members.error());
  // An e-mail address or a user code names one person outright, wherever it
  // stands; a part of a name must name exactly one.
  std::vector<const api::Member*> named;
  // An e-mail or user code match returns at once, even when earlier members already matched by
  // name. For example, the text "an" collects both "Dana Roy" and "Jan Ek", and the call then
  // fails as ambiguous, listing their user codes.
  for (const auto& m : **members) {
    if (m.Email && EqualFold(*m.Email, text)) return m.UserId;
    if (EqualFold(m.UserCode, text)) return m.UserId;
    if (ContainsLower(m.Fullname, text)) named.push_back(&m);
  }
  if (named.size() == 1) return named.front()->UserId;
  if (named.empty()) return Fail(i18n::T("err.unknownUser", text));
  return Fail(i18n::T("err.ambiguousUser", text,
                      JoinPicked(named, [](const api::Member* m) { return m->UserCode; })));
}

}  // namespace tavro::work

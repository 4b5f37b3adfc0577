// Work items: fetching, creating, changing, commenting and querying. Every
// name the user gave is resolved before anything is written, so a name that
// does not resolve leaves the service untouched.
#include <algorithm>
#include <utility>

#include "base/fold.h"
#include "i18n/i18n.h"
#include "json/json_record.h"
#include "work/answer.h"
#include "work/date.h"
#include "work/join.h"
#include "work/session.h"

namespace tavro::work {

namespace {

// The first element that `match` accepts, or nullptr.
template <class T, class Match>
const T* First(const std::vector<T>& items, Match match) {
  // The returned pointer points into `items` and is valid only while that vector lives unchanged.
  auto it = std::ranges::find_if(items, match);
  return it == items.end() ? nullptr : &*it;
}

// The ids of the labels named, in the order given; a name given twice gives
// its id twice.
Result<std::vector<std::int64_t>> LabelIds(const std::vector<api::Label>& labels,
                                           const std::vector<std::string>& names) {
  // With labels ui (id 7) and bug (id 3), the names ["ui", "bug", "ui"] give [7, 3, 7].
  std::vector<std::int64_t> ids;
  for (const auto& name : names) {
    const api::Label* found =
        First(labels, [&](const api::Label& l) { return EqualFold(l.Name, name); });
    // The first name that does not resolve fails the whole lookup, and the message lists every
    // candidate label name.
    if (!found)
      return Fail(i18n::T("err.unknownLabel", name,
                          JoinPicked(labels, [](const api::Label& l) { return l.Name; })));
    ids.push_back(found->Id);
  }
  return ids;
}

}  // namespace

// The code is upper-cased before the request, so "ab-12" asks for "AB-12".
Result<api::Item> Session::Item(const Context& ctx, std::string_view code) const {
  return Fetch(&api::PmItemResponse::JSON200,
               [&](const auto& c) { return c.PmItemWithResponse(ctx, slug, ToUpper(code)); });
}

// Resolves project, type, owner, due date, parent and labels in that order, and only then sends
// the single create request. Any failure on the way returns before the service is written to.
Result<api::Item> Session::Create(const Context& ctx, const NewItem& item) {
  auto project = Project(ctx, item.Project);
  if (!project) return Fail(project.error());
  auto types = Types(ctx, project->Id);
  if (!types) return Fail(types.error());
  // Types keeps only active types, so a project whose types are all inactive also fails here.
  if (types->empty()) return Fail(i18n::T("err.noTypes", project->Code));
  // With no type given, the first active type in the service's order is used.
  const api::ProjectType* type = &types->front();
  if (!item.Type.empty()) {
    type = First(*types, [&](const api::ProjectType& t) { return EqualFold(t.Code, item.Type); });
    if (!type)
      return Fail(i18n::T("err.unknownType", item.Type,
                          JoinPicked(*types, [](const api::ProjectType& t) { return t.Code; })));
  }
  // An InitialStateId of 0 is taken to mean the type has no initial state.
  if (type->InitialStateId == 0) return Fail(i18n::T("err.noInitial", project->Code));

  api::ItemIn body{
      .Description = item.Description,
      .Priority = item.Priority.empty() ? std::string("none") : item.Priority,
      .StateId = type->InitialStateId,
      .Title = std::string(TrimSpace(item.Title)),
      .TypeId = type->Id,
  };
  body.Attr.fill();
  if (!item.Owner.empty()) {
    auto owner = User(ctx, item.Owner);
    if (!owner) return Fail(owner.error());
    body.OwnerId = *owner;
  }
  if (!item.Due.empty()) {
    auto due = ParseDate(item.Due);
    if (!due) return Fail(due.error());
    body.Due = *due;
  }
  if (!item.Parent.empty()) {
    auto parent = Item(ctx, item.Parent);
    if (!parent) return Fail(parent.error());
    body.ParentId = parent->Id;
  }
  // Unlike CreateDraft, labels travel as parameters of the create request itself, so the item and
  // its labels are written in one call.
  api::PmItemCreateParams params;
  if (!item.Labels.empty()) {
    auto labels = Labels(ctx, project->Id);
    if (!labels) return Fail(labels.error());
    auto ids = LabelIds(*labels, item.Labels);
    if (!ids) return Fail(ids.error());
    params.LabelIds = std::move(*ids);
  }
  return Fetch(&api::PmItemCreateResponse::JSON201, [&](const auto& c) {
    return c.PmItemCreateWithResponse(ctx, slug, project->Id, &params, body);
  });
}

// Keeps only active templates, in the service's order.
Result<std::vector<api::ItemTemplate>> Session::Templates(const Context& ctx,
                                                          std::string_view project) {
  auto p = Project(ctx, project);
  if (!p) return Fail(p.error());
  auto list = Fetch(&api::PmProjectItemTemplatesResponse::JSON200, [&](const auto& c) {
    return c.PmProjectItemTemplatesWithResponse(ctx, slug, p->Id);
  });
  if (!list) return Fail(list.error());
  std::vector<api::ItemTemplate> active;
  for (auto& t : list->Templates.fill())
    if (t.IsActive) active.push_back(std::move(t));
  return active;
}

Result<api::Item> Session::FromTemplate(const Context& ctx, std::string_view project,
                                        std::string_view code, std::string_view owner,
                                        std::string_view parent) {
  auto p = Project(ctx, project);
  if (!p) return Fail(p.error());
  // Project is looked up again by its code. Projects serves the listing from its cache, so this
  // normally repeats no request.
  auto templates = Templates(ctx, p->Code);
  if (!templates) return Fail(templates.error());
  const api::ItemTemplate* chosen =
      First(*templates, [&](const api::ItemTemplate& t) { return EqualFold(t.Code, code); });
  if (!chosen)
    return Fail(i18n::T("err.unknownTemplate", code,
                        JoinPicked(*templates, [](const api::ItemTemplate& t) { return t.Code; })));
  auto types = Types(ctx, p->Id);
  if (!types) return Fail(types.error());
  // The template's type is searched among active types only, so a template whose type is inactive
  // or absent fails as having no initial state.
  const api::ProjectType* type =
      First(*types, [&](const api::ProjectType& t) { return t.Id == chosen->TypeId; });
  if (!type || type->InitialStateId == 0) return Fail(i18n::T("err.noInitial", p->Code));

  api::FromTemplateIn body{.StateId = type->InitialStateId, .TemplateId = chosen->Id};
  if (!owner.empty()) {
    auto id = User(ctx, owner);
    if (!id) return Fail(id.error());
    body.OwnerId = *id;
  }
  if (!parent.empty()) {
    auto item = Item(ctx, parent);
    if (!item) return Fail(item.error());
    body.ParentId = item->Id;
  }
  return Fetch(&api::PmItemFromTemplateResponse::JSON201, [&](const auto& c) {
    return c.PmItemFromTemplateWithResponse(ctx, slug, p->Id, body);
  });
}

Result<api::Item> Session::Patch(const Context& ctx, std::string_view code,
                                 const api::ItemPatch& patch) const {
  return Fetch(&api::PmItemPatchResponse::JSON200, [&](const auto& c) {
    return c.PmItemPatchWithResponse(ctx, slug, ToUpper(code), patch);
  });
}

// The fields are encoded here, and an encoding failure returns before any request. Only the fields
// present in the table are sent.
Result<api::Item> Session::PatchRaw(const Context& ctx, std::string_view code,
                                    const json::Table<json::Value>& fields) const {
  auto body = json::Encode(fields);
  if (!body) return Fail(body.error());
  return Fetch(&api::PmItemPatchResponse::JSON200, [&](const auto& c) {
    return c.PmItemPatchWithBodyWithResponse(ctx, slug, ToUpper(code), "application/json",
                                             std::move(*body));
  });
}

Result<json::List<api::Comment>> Session::Comments(const Context& ctx,
                                                   std::string_view code) const {
  auto list = Fetch(&api::PmItemCommentsResponse::JSON200, [&](const auto& c) {
    return c.PmItemCommentsWithResponse(ctx, slug, ToUpper(code));
  });
  if (!list) return Fail(list.error());
  return std::move(list->Comments);
}

// The answer's body is not kept; any success status that client::Check accepts counts.
Status Session::Comment(const Context& ctx, std::string_view code, std::string_view text) const {
  const api::CommentIn body{.Body = std::string(text)};
  return CheckedCall(
      [&](const auto& c) { return c.PmItemCommentWithResponse(ctx, slug, ToUpper(code), body); });
}

// Asks for the first `limit` items, most recently updated first, with no grouping. The limit is
// passed on unchecked.
Result<api::ItemQueryOut> Session::Query(const Context& ctx, std::string_view tql,
                                         std::string_view project, std::int64_t limit) {
  api::ItemQueryIn body{
      .Group = std::string("none"),
      .Limit = limit,
      .Offset = 0,
      .Query = std::string(tql),
      .Sort = {api::QuerySort{.Desc = true, .Field = std::string("updated")}},
      .SubGroup = std::string("none"),
  };
  // An empty code means the whole workspace, not the current project.
  if (!project.empty()) {
    auto p = Project(ctx, project);
    if (!p) return Fail(p.error());
    body.ProjectId = p->Id;
  }
  return Fetch(&api::PmItemsQueryResponse::JSON200,
               [&](const auto& c) { return c.PmItemsQueryWithResponse(ctx, slug, body); });
}

}  // namespace tavro::work

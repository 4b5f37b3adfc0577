// What is filed outside a project's item list: captures in the inbox, links
// in the link pool, and the items that the workspace's AI model proposes.
#include <algorithm>
#include <utility>

#include "i18n/i18n.h"
#include "work/answer.h"
#include "work/session.h"

namespace tavro::work {

// Files a capture in the session's workspace. Through Fetch only a 201 answer carrying its JSON
// record succeeds, so any other success status fails with the missing-record error.
Result<api::Capture> Session::Capture(const Context& ctx, std::string_view title,
                                      std::string_view description, std::string_view source) const {
  const api::NewCaptureIn body{
      .Description = std::string(description),
      .Source = std::string(source),
      .Title = std::string(title),
  };
  return Fetch(&api::PmCaptureCreateResponse::JSON201,
               [&](const auto& c) { return c.PmCaptureCreateWithResponse(ctx, slug, body); });
}

// The project is resolved before the link is sent, so an unknown project code fails without
// writing anything.
Result<api::LinkCapture> Session::CaptureLink(const Context& ctx, std::string_view url,
                                              std::string_view project, std::string_view title,
                                              std::string_view description,
                                              const std::vector<std::string>& tags) {
  api::LinkIn body{
      .Description = std::string(description),
      .Tags = tags,  // an empty list, never null
      .Title = std::string(title),
      .Url = std::string(url),
  };
  // An empty code leaves ProjectId unset rather than falling back to the current project, which is
  // what Project would do with an empty code.
  if (!project.empty()) {
    auto p = Project(ctx, project);
    if (!p) return Fail(p.error());
    body.ProjectId = p->Id;
  }
  return Fetch(&api::PmLinkCaptureResponse::JSON200,
               [&](const auto& c) { return c.PmLinkCaptureWithResponse(ctx, slug, body); });
}

// Resolves the project and its initial state before the text is sent, so a project without an
// initial state fails without asking the model. The result carries what CreateDraft needs later.
Result<ProposedItems> Session::FromText(const Context& ctx, std::string_view project,
                                        std::string_view text) {
  auto p = Project(ctx, project);
  if (!p) return Fail(p.error());
  auto states = States(ctx, p->Id);
  if (!states) return Fail(states.error());
  // The first state marked initial, in the order the service lists them, is used.
  auto initial = std::ranges::find_if(*states, [](const api::State& s) { return s.IsInitial; });
  if (initial == states->end()) return Fail(i18n::T("err.noInitial", p->Code));

  const api::ItemsFromTextIn body{.ProjectId = p->Id, .Text = std::string(text)};
  auto drafts = Fetch(&api::PmItemsFromTextResponse::JSON200, [&](const auto& c) {
    return c.PmItemsFromTextWithResponse(ctx, slug, body);
  });
  if (!drafts) return Fail(drafts.error());
  return ProposedItems{
      .Items = std::move(drafts->Items.fill()),
      .InitialStateId = initial->Id,
      .Project = std::move(*p),
  };
}

// Creates one proposed item in the given state, then adds its labels with one call each.
// `created`, when given, is set as soon as the item exists, so the caller learns of it even when a
// later label call fails the whole call.
Result<api::Item> Session::CreateDraft(const Context& ctx, const api::Project& project,
                                       std::int64_t state_id, const api::ItemDraft& draft,
                                       std::optional<api::Item>* created) const {
  api::ItemIn body{
      .Description = draft.Description,
      .Due = draft.Due,
      .Estimate = draft.Estimate,
      .OwnerId = draft.OwnerId,
      .Priority = std::string(draft.Priority),
      .Start = draft.Start,
      .StateId = state_id,
      .Title = draft.Title,
      .TypeId = draft.TypeId,
  };
  body.Attr.fill();
  auto item = Fetch(&api::PmItemCreateResponse::JSON201, [&](const auto& c) {
    // No parameters are sent, so the labels are not part of the create request; the loop below
    // adds them.
    return c.PmItemCreateWithResponse(ctx, slug, project.Id, nullptr, body);
  });
  if (!item) return Fail(item.error());
  if (created) *created = *item;
  // Labels are added in the draft's order. The first failure stops the loop, and the labels added
  // before it stay on the item.
  for (std::int64_t label : draft.LabelIds) {
    auto added = CheckedCall(
        [&](const auto& c) { return c.PmItemLabelAddWithResponse(ctx, slug, item->Code, label); });
    if (!added) return Fail(added.error());
  }
  return item;
}

}  // namespace tavro::work

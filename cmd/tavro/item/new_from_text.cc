// `new --ai`: the AI model's proposals, the user's consent, the creations.
#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <optional>

#include "base/civil_time.h"
#include "base/safe_text.h"
#include "cmd/tavro/item/create.h"
#include "cmd/tavro/output.h"
#include "i18n/i18n.h"
#include "term/confirm_field.h"

namespace tavro::cmd {

namespace {

// One yes-or-no question that starts at yes, asked below the proposals so
// that the user sees what they agree to.
Status Consent(const CreateEnv& env, const Context& ctx, const std::string& question) {
  bool yes = true;
  term::Form form;
  form.AddGroup().Add<term::ConfirmField>(&yes).Title(question);
  if (!env.run_form(form, ctx, term::Placement::kBelowCursor) || !yes)
    return Fail(i18n::T("new.cancelled"));
  return {};
}

}  // namespace

std::string ProposalLine(std::size_t number, std::string_view type_code,
                         const api::ItemDraft& draft) {
  std::string when = SafeLine(draft.Priority);
  if (draft.Due) when += ", " + FormatDate(*draft.Due);
  return fmt::format("{}. [{}] {} ({})\n", number, SafeLine(type_code), SafeLine(draft.Title),
                     when);
}

Status NewFromText(const CreateEnv& env, const Context& ctx, cli::Invocation& inv,
                   work::Session& session, std::string_view text) {
  if (text.empty()) return Fail(i18n::T("ai.needText"));
  auto proposed = session.FromText(ctx, inv.String("project"), text);
  if (!proposed) return Fail(proposed.error());
  const api::Project& project = proposed->Project;
  auto types = session.Types(ctx, project.Id);
  if (!types) return Fail(types.error());
  std::map<std::int64_t, std::string> type_codes;
  std::map<std::int64_t, std::int64_t> initial_states;
  for (const auto& t : *types) {
    type_codes[t.Id] = t.Code;
    initial_states[t.Id] = t.InitialStateId;
  }

  io::Writer& out = inv.Out();
  const bool json = WantsJSON(inv);
  const auto& drafts = proposed->Items;
  if (!json) {
    for (std::size_t i = 0; i < drafts.size(); ++i) {
      auto code = type_codes.find(drafts[i].TypeId);
      out << ProposalLine(i + 1, code == type_codes.end() ? "" : code->second, drafts[i]);
    }
  }

  if (!inv.Bool("yes")) {
    if (inv.Bool("no-input") || !env.tty) return Fail(i18n::T("ai.needYes"));
    const auto count = static_cast<std::int64_t>(drafts.size());
    if (auto agreed = Consent(env, ctx, i18n::T("ai.confirm", project.Code, count)); !agreed)
      return agreed;
  }

  // Each item is reported as soon as it exists: when a later one fails, the
  // user still learns what was made (with --json, the list made so far
  // comes before the error). A report that cannot be written stops none of
  // them: a reader that has gone (`| head -1`) makes the write fail, since
  // the program ignores SIGPIPE, and what follows is dropped; the command
  // ends with the write error once all are made.
  json::List<api::Item> created;
  for (const auto& draft : drafts) {
    std::int64_t state = proposed->InitialStateId;
    auto own = initial_states.find(draft.TypeId);
    if (own != initial_states.end() && own->second != 0) state = own->second;
    // The item once it exists, whether or not its labels could follow.
    std::optional<api::Item> made;
    auto item = session.CreateDraft(ctx, project, state, draft, &made);
    if (made && !json) (void)WriteLine(out, i18n::T("new.done", made->Code, made->Title));
    if (made) created.push_back(std::move(*made));
    if (!item) {
      if (json && !created.empty()) (void)WriteJSON(out, created);
      return Fail(item.error());
    }
  }
  if (json) return WriteJSON(out, created);
  return Written(out);
}

}  // namespace tavro::cmd

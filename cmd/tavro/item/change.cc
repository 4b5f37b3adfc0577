#include "cmd/tavro/item/change.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/fold.h"
#include "base/safe_text.h"
#include "cmd/tavro/complete.h"
#include "cmd/tavro/edit_text.h"
#include "cmd/tavro/env.h"
#include "cmd/tavro/flags.h"
#include "cmd/tavro/item/lookup.h"
#include "cmd/tavro/item/print_item.h"
#include "cmd/tavro/output.h"
#include "cmd/tavro/session.h"
#include "i18n/i18n.h"
#include "json/json_types.h"
#include "work/date.h"
#include "work/priority.h"

namespace tavro::cmd {

namespace {

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += separator;
    out += words[i];
  }
  return out;
}

// The patch that the flags of `edit` ask for; none when no flag was given.
Result<std::optional<api::ItemPatch>> PatchFromFlags(const Env& env, const cli::Invocation& inv) {
  api::ItemPatch patch;
  bool any = false;
  if (inv.IsSet("title")) {
    // As in the editor and in `new`: an item keeps a title.
    if (TrimSpace(inv.String("title")).empty()) return Fail(i18n::T("new.needTitle"));
    patch.Title = inv.String("title");
    any = true;
  }
  if (inv.IsSet("description")) {
    std::string description = inv.String("description");
    if (description == "-") {
      auto read = ReadText(env, {"-"});
      if (!read) return Fail(read.error());
      // Standard input that gave nothing is more likely a file that was
      // not there than a wish to clear the description: -d "" says that.
      if (read->empty()) return Fail(i18n::T("edit.emptyInput"));
      description = std::move(*read);
    }
    patch.Description = std::move(description);
    any = true;
  }
  if (inv.IsSet("priority")) {
    if (auto st = work::CheckPriority(inv.String("priority")); !st) return Fail(st.error());
    patch.Priority = api::ItemPatchPriority(inv.String("priority"));
    any = true;
  }
  if (inv.IsSet("due")) {
    auto due = work::ParseDate(inv.String("due"));
    if (!due) return Fail(due.error());
    patch.Due = *due;
    any = true;
  }
  if (!any) return std::nullopt;
  return patch;
}

// The text from the user's editor; without one to start, the error is the
// command's own hint (`no_editor`, a catalogue key) of how else to give it.
Result<Draft> Edited(const Env& env, std::string_view text, std::string_view no_editor) {
  if (!env.editor) return Fail("no editor to start");
  auto draft = env.editor(text);
  if (!draft && draft.error().Is(ErrNoEditor())) return Fail(i18n::T(no_editor));
  return draft;
}

// The user's text is kept for another try when the command fails after the
// editor, and goes once it has been sent.
Status RunEdit(const Env& env, const Context& ctx, cli::Invocation& inv) {
  // The flags are checked first, so that a mistyped one sends nothing.
  auto patch = PatchFromFlags(env, inv);
  if (!patch) return Fail(patch.error());
  auto named = FetchNamedItem(ItemEnvOf(env), ctx, inv, AfterCode::kNothing);
  if (!named) return Fail(named.error());
  const api::Item& item = named->item;
  std::optional<Draft> draft;
  if (!*patch) {
    auto written = Edited(env, EditorText(item), "editor.noTerminalEdit");
    if (!written) return Fail(written.error());
    draft.emplace(std::move(*written));
    EditedItem edited = ReadEditorText(draft->Text());
    if (edited.title.empty()) return Fail(draft->Keep(Error(i18n::T("new.needTitle"))));
    if (edited.title == item.Title && edited.description == TrimSpace(item.Description))
      return WriteLine(inv.Out(), i18n::T("edit.same"));
    // Both go, so that the item ends up as the user saw it in the editor.
    patch->emplace();
    (*patch)->Title = std::move(edited.title);
    (*patch)->Description = std::move(edited.description);
  }
  auto changed = named->session->Patch(ctx, item.Code, **patch);
  if (!changed) return Fail(draft ? draft->Keep(changed.error()) : changed.error());
  return PrintItem(ctx, inv, *named->session, "edit.done", *changed);
}

Status RunMv(const Env& env, const Context& ctx, cli::Invocation& inv) {
  auto session = ConnectedSession(inv);
  if (!session) return Fail(session.error());
  auto found = FindItemArgs(inv.Args(), env.git);
  if (!found) return Fail(found.error());
  if (found->rest.empty()) return Fail(i18n::T("mv.need"));
  auto item = (*session)->Item(ctx, found->code);
  if (!item) return Fail(item.error());
  // A state's name may have several words: "in progress".
  auto state = (*session)->State(ctx, item->ProjectId, Joined(found->rest, " "));
  if (!state) return Fail(state.error());
  api::ItemPatch patch;
  patch.StateId = state->Id;
  auto changed = (*session)->Patch(ctx, item->Code, patch);
  if (!changed) return Fail(changed.error());
  if (WantsJSON(inv)) return WriteJSON(inv.Out(), *changed);
  return WriteLine(inv.Out(), i18n::T("mv.done", changed->Code, changed->StateLabel));
}

Status RunAssign(const Env& env, const Context& ctx, cli::Invocation& inv) {
  auto session = ConnectedSession(inv);
  if (!session) return Fail(session.error());
  auto found = FindItemArgs(inv.Args(), env.git);
  if (!found) return Fail(found.error());
  if (found->rest.empty()) return Fail(i18n::T("assign.need"));
  const std::string person = Joined(found->rest, " ");
  // The typed patch leaves an unset owner out; only a null clears it.
  json::Value owner;
  if (!EqualFold(person, "none")) {
    auto id = (*session)->User(ctx, person);
    if (!id) return Fail(id.error());
    owner = *id;
  }
  auto changed = (*session)->PatchRaw(ctx, found->code, {{"ownerId", std::move(owner)}});
  if (!changed) return Fail(changed.error());
  if (WantsJSON(inv)) return WriteJSON(inv.Out(), *changed);
  if (changed->OwnerName && !changed->OwnerName->empty())
    return WriteLine(inv.Out(), i18n::T("assign.done", changed->Code, *changed->OwnerName));
  return WriteLine(inv.Out(), i18n::T("assign.none", changed->Code));
}

// On an item's branch every word is the comment's text, but a first one
// that reads as a mistyped code was most likely meant to name another
// item; posted on the branch's item, the comment could not be taken back
// from here. Given after the code, the same text goes.
Status RefuseMistypedCode(const ItemArgs& found) {
  if (!found.from_branch || found.rest.empty()) return {};
  const std::string& first = found.rest.front();
  if (!ReadsAsMistypedCode(first, found.code)) return {};
  const std::string word = SafeLine(first);
  return Fail(i18n::T("comment.mistypedCode", word, found.code, found.code, word));
}

Status RunComment(const Env& env, const Context& ctx, cli::Invocation& inv) {
  auto session = ConnectedSession(inv);
  if (!session) return Fail(session.error());
  auto found = FindItemArgs(inv.Args(), env.git);
  if (!found) return Fail(found.error());
  if (auto st = RefuseMistypedCode(*found); !st) return st;
  auto text = ReadText(env, found->rest);
  if (!text) return Fail(text.error());
  // The user chose standard input, so its emptiness is the answer: no
  // editor is to stand in for it.
  const bool from_input = found->rest.size() == 1 && found->rest[0] == "-";
  if (from_input && text->empty()) return Fail(i18n::T("comment.emptyInput"));
  std::optional<Draft> draft;
  if (text->empty()) {
    auto written = Edited(env, "", "editor.noTerminal");
    if (!written) return Fail(written.error());
    draft.emplace(std::move(*written));
    *text = TrimSpace(draft->Text());
  }
  // An empty text is nothing to keep.
  if (text->empty()) return Fail(i18n::T("comment.empty"));
  if (auto st = (*session)->Comment(ctx, found->code, *text); !st)
    return Fail(draft ? draft->Keep(st.error()) : st.error());
  return WriteLine(inv.Out(), i18n::T("comment.done", ToUpper(found->code)));
}

Status RunLink(const Context& ctx, cli::Invocation& inv) {
  auto session = ConnectedSession(inv);
  if (!session) return Fail(session.error());
  const std::string url = inv.Args().empty() ? "" : inv.Args().front();
  if (url.empty()) return Fail(i18n::T("link.needURL"));
  // The parser has split each --tag at its commas already; pieces keep
  // their blanks, and an empty one is an empty tag.
  auto saved = (*session)->CaptureLink(ctx, url, inv.String("project"), inv.String("title"),
                                       inv.String("description"), inv.StringList("tag"));
  if (!saved) return Fail(saved.error());
  const api::Link& link = saved->Link;
  if (WantsJSON(inv)) return WriteJSON(inv.Out(), link);
  const std::string tags = Joined(link.Tags.items(), ", ");
  return WriteLine(inv.Out(),
                   i18n::T(saved->Created ? "link.done" : "link.had", link.Url, tags));
}

using EnvAction = Status (*)(const Env&, const Context&, cli::Invocation&);

cli::Action BindEnv(const Env& env, EnvAction action) {
  return [env, action](const Context& ctx, cli::Invocation& inv) { return action(env, ctx, inv); };
}

}  // namespace

std::string EditorText(const api::Item& item) { return EditorText(item.Title, item.Description); }

std::string EditorText(std::string_view title, std::string_view description) {
  return std::string(title) + "\n\n" + std::string(description) + "\n";
}

EditedItem ReadEditorText(std::string_view text) {
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return {std::string(TrimSpace(text)), ""};
  return {std::string(TrimSpace(text.substr(0, end))),
          std::string(TrimSpace(text.substr(end + 1)))};
}

cli::Command EditCommand(const Env& env) {
  return cli::Command{
      .name = "edit",
      .usage = i18n::T("edit.usage"),
      .args_usage = "CODE",
      .flags = {TextFlag("title", {}, "flag.title"),
                TextFlag("description", {"d"}, "flag.descriptionEdit"),
                TextFlag("priority", {}, "flag.priority"), TextFlag("due", {}, "flag.dueEdit")},
      .action = BindEnv(env, RunEdit),
  };
}

cli::Command MvCommand(const Env& env) {
  return cli::Command{.name = "mv",
                      .usage = i18n::T("mv.usage"),
                      .args_usage = i18n::T("mv.args"),
                      .action = BindEnv(env, RunMv),
                      .complete = NameCompleter(env)};
}

cli::Command AssignCommand(const Env& env) {
  return cli::Command{.name = "assign",
                      .usage = i18n::T("assign.usage"),
                      .args_usage = i18n::T("assign.args"),
                      .action = BindEnv(env, RunAssign),
                      .complete = NameCompleter(env)};
}

cli::Command CommentCommand(const Env& env) {
  return cli::Command{.name = "comment",
                      .usage = i18n::T("comment.usage"),
                      .args_usage = i18n::T("comment.args"),
                      .action = BindEnv(env, RunComment)};
}

cli::Command LinkCommand(const Env&) {
  return cli::Command{
      .name = "link",
      .usage = i18n::T("link.usage"),
      .args_usage = i18n::T("link.args"),
      .flags = {ListFlag("tag", {"t"}, "flag.linkTag"),
                TextFlag("project", {"p"}, "flag.linkProject"),
                TextFlag("title", {}, "flag.linkTitle"),
                TextFlag("description", {"d"}, "flag.linkDescription")},
      .action = [](const Context& ctx, cli::Invocation& inv) { return RunLink(ctx, inv); },
  };
}

}  // namespace tavro::cmd

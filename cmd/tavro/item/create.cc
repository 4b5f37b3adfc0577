#include "cmd/tavro/item/create.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "base/safe_text.h"
#include "cmd/tavro/columns.h"
#include "cmd/tavro/edit_text.h"
#include "cmd/tavro/flags.h"
#include "cmd/tavro/item/change.h"
#include "cmd/tavro/item/print_item.h"
#include "cmd/tavro/output.h"
#include "cmd/tavro/session.h"
#include "form/item_form.h"
#include "i18n/i18n.h"
#include "term/run_form.h"
#include "work/new_item.h"
#include "work/priority.h"

namespace tavro::cmd {

namespace {

// The flags of `new` that the paths of the AI model and of a template do
// not read: given there, they would be dropped without a word.
constexpr std::string_view kUnreadWithAI[] = {"type",     "label",       "assignee", "due",
                                              "priority", "description", "parent",   "template"};
constexpr std::string_view kUnreadWithTemplate[] = {"type", "label", "due", "priority",
                                                    "description"};

// The flag carries a value: an empty one asks for nothing, and neither
// does a list of empty pieces (`-l ""`, `-l ,`).
bool Given(const cli::Invocation& inv, std::string_view flag) {
  if (!inv.String(flag).empty()) return true;
  return std::ranges::any_of(inv.StringList(flag), [](const std::string& v) { return !v.empty(); });
}

// Fails, naming them, when any of the `unread` flags carries a value on
// the path that `path` (a flag of `new`) takes.
Status RefuseUnread(const cli::Invocation& inv, std::string_view path,
                    std::span<const std::string_view> unread) {
  std::string given;
  for (std::string_view flag : unread) {
    if (!Given(inv, flag)) continue;
    if (!given.empty()) given += ", ";
    given += "--" + std::string(flag);
  }
  if (given.empty()) return {};
  return Fail(i18n::T("new.unreadFlags", "--" + std::string(path), given));
}

// Before anything is read or sent: the flags that the path taken leaves
// unread.
Status RefuseUnread(const cli::Invocation& inv) {
  if (inv.Bool("ai")) return RefuseUnread(inv, "ai", kUnreadWithAI);
  if (!inv.String("template").empty()) return RefuseUnread(inv, "template", kUnreadWithTemplate);
  return {};
}

// The item from the form the user fills in; fails when they leave it
// without consenting.
Status AskForItem(const CreateEnv& env, const Context& ctx, work::Session& session,
                  work::NewItem& item) {
  auto form = form::New(ctx, session, item);
  if (!form) return Fail(form.error());
  if (auto run = env.run_form(*(*form)->Form, ctx, term::Placement::kScreen); !run) {
    if (run.error().Is(term::ErrUserAborted())) return Fail(i18n::T("new.cancelled"));
    return run;
  }
  if (!(*form)->Confirmed) return Fail(i18n::T("new.cancelled"));
  return {};
}

// What the user typed in the form took them a while and is held nowhere
// else: when the item cannot be made, its title and description stay in a
// private file, laid out as `edit` hands them to the editor, and the error
// names it below the cause. When no file can be made for them, the error
// says why and shows them, to copy, rather than lose them without a word.
Error KeepTyped(const work::NewItem& item, const Error& why) {
  const std::string text = EditorText(item.Title, item.Description);
  auto draft = DraftFile(text);
  if (!draft) return NotKept(why, draft.error(), text);
  return draft->Keep(why);
}

Status RunNew(const CreateEnv& env, const Context& ctx, cli::Invocation& inv) {
  if (auto st = RefuseUnread(inv); !st) return st;
  auto session = env.connected(inv);
  if (!session) return Fail(session.error());
  auto title = env.text(inv.Args());
  if (!title) return Fail(title.error());
  if (inv.Bool("ai")) return NewFromText(env, ctx, inv, **session, *title);

  if (const std::string code = inv.String("template"); !code.empty()) {
    if (!title->empty()) return Fail(i18n::T("new.templateTitle"));
    auto item = (*session)->FromTemplate(ctx, inv.String("project"), code,
                                         inv.String("assignee"), inv.String("parent"));
    if (!item) return Fail(item.error());
    return PrintItem(ctx, inv, **session, "new.done", *item);
  }

  // An empty priority is the default one; any other is checked before a
  // word goes to the service. A template or the AI model sets its own.
  if (const std::string priority = inv.String("priority"); !priority.empty())
    if (auto st = work::CheckPriority(priority); !st) return st;
  std::string description = inv.String("description");
  if (description == "-") {
    auto read = env.text({"-"});
    if (!read) return Fail(read.error());
    description = std::move(*read);
  }
  work::NewItem item{
      .Project = inv.String("project"),
      .Type = inv.String("type"),
      .Title = std::move(*title),
      .Description = std::move(description),
      .Priority = inv.String("priority"),
      .Owner = inv.String("assignee"),
      .Labels = inv.StringList("label"),
      .Due = inv.String("due"),
      .Parent = inv.String("parent"),
  };
  const bool asked = item.Title.empty();
  if (asked) {
    if (inv.Bool("no-input") || !env.tty) return Fail(i18n::T("new.needTitle"));
    if (auto filled = AskForItem(env, ctx, **session, item); !filled) return filled;
  }
  auto created = (*session)->Create(ctx, item);
  if (!created) return Fail(asked ? KeepTyped(item, created.error()) : created.error());
  return PrintItem(ctx, inv, **session, "new.done", *created);
}

Status RunAdd(const CreateEnv& env, const Context& ctx, cli::Invocation& inv) {
  auto session = env.connected(inv);
  if (!session) return Fail(session.error());
  auto title = env.text(inv.Args());
  if (!title) return Fail(title.error());
  if (title->empty()) return Fail(i18n::T("new.needTitle"));
  // "-" is a description like any other here: the inbox takes quick notes,
  // and standard input may already have given the title.
  auto capture = (*session)->Capture(ctx, *title, inv.String("description"), "cli");
  if (!capture) return Fail(capture.error());
  io::Writer& out = inv.Out();
  if (WantsJSON(inv)) return WriteJSON(out, *capture);
  out << SafeLine(i18n::T("add.done", capture->Title)) << '\n';
  return Written(out);
}

Status RunTemplates(const CreateEnv& env, const Context& ctx, cli::Invocation& inv) {
  auto session = env.connected(inv);
  if (!session) return Fail(session.error());
  const std::string project = inv.String("project");
  auto templates = (*session)->Templates(ctx, project);
  if (!templates) return Fail(templates.error());
  io::Writer& out = inv.Out();
  if (WantsJSON(inv)) return WriteJSON(out, json::List<api::ItemTemplate>(std::move(*templates)));
  if (templates->empty()) {
    auto p = (*session)->Project(ctx, project);
    if (!p) return Fail(p.error());
    out << SafeLine(i18n::T("templates.none", p->Code)) << '\n';
    return Written(out);
  }
  Columns columns(out);
  for (const auto& t : *templates)
    columns.Row({t.Code, work::TemplateName(t), std::to_string(t.Body.Children.size())});
  return columns.Flush();
}

cli::Action BindCreateEnv(const CreateEnv& env,
                          Status (*action)(const CreateEnv&, const Context&, cli::Invocation&)) {
  return [env, action](const Context& ctx, cli::Invocation& inv) { return action(env, ctx, inv); };
}

}  // namespace

CreateEnv CreateEnvOf(const Env& env) {
  return CreateEnv{
      .connected = ConnectedSession,
      .text = [env](const std::vector<std::string>& args) { return ReadText(env, args); },
      .tty = env.tty,
      .run_form = [out = env.out](term::Form& form, const Context& ctx, term::Placement where) {
        // What was written before the form must be on the screen when the
        // form hands it back, or above it.
        if (out) out->flush();
        return term::RunForm(form, ctx, where);
      },
  };
}

cli::Command NewCommand(const CreateEnv& env, cli::Completer complete) {
  return cli::Command{
      .name = "new",
      .usage = i18n::T("new.usage"),
      .args_usage = i18n::T("new.args"),
      .flags = {TextFlag("project", {"p"}, "flag.project"),
                TextFlag("type", {"t"}, "flag.type"),
                ListFlag("label", {"l"}, "flag.label"),
                TextFlag("assignee", {"a"}, "flag.assignee"),
                TextFlag("due", {}, "flag.due"),
                TextFlag("priority", {}, "flag.priority"),
                TextFlag("description", {"d"}, "flag.description"),
                TextFlag("parent", {}, "flag.parent"),
                TextFlag("template", {}, "flag.template"),
                BoolFlag("no-input", {}, "flag.noInput"),
                BoolFlag("ai", {}, "flag.ai"),
                BoolFlag("yes", {"y"}, "flag.yes")},
      .action = BindCreateEnv(env, RunNew),
      .complete = std::move(complete),
  };
}

cli::Command AddCommand(const CreateEnv& env) {
  return cli::Command{
      .name = "add",
      .usage = i18n::T("add.usage"),
      .args_usage = i18n::T("new.args"),
      .flags = {TextFlag("description", {"d"}, "flag.description")},
      .action = BindCreateEnv(env, RunAdd),
  };
}

cli::Command TemplatesCommand(const CreateEnv& env) {
  return cli::Command{.name = "templates",
                      .usage = i18n::T("templates.usage"),
                      .flags = {TextFlag("project", {"p"}, "flag.project")},
                      .action = BindCreateEnv(env, RunTemplates)};
}

}  // namespace tavro::cmd

/*
 * Implements the ls, show and open commands. Each Run function gets a session from the ItemEnv's
 * connector, asks the service, and writes either JSON as data or text for people. BindItemEnv
 * closes an ItemEnv into the CLI action that the command builders at the end attach. QueryError,
 * ItemTable, ItemFields, ItemNotes and Indent turn service records into rows and text without
 * touching a stream.
 */
#include "cmd/tavro/item/items.h"

#include <fmt/format.h>

#include "base/fold.h"
#include "base/safe_text.h"
#include "cmd/tavro/columns.h"
#include "cmd/tavro/output.h"
#include "i18n/i18n.h"
#include "json/json_record.h"
#include "json/json_writer.h"
#include "work/local_time.h"

namespace tavro::cmd {

namespace {

// Feeds every row to a Columns over `out` and returns what its Flush reports, so a failed write
// ends the command.
Status WriteColumns(io::Writer& out, const std::vector<Cells>& rows) {
  Columns columns(out);
  for (const Cells& row : rows) columns.Row(row);
  return columns.Flush();
}

// The catalogue's text for the priority value, neutralised as one line.
std::string PriorityText(std::string_view priority) {
  return SafeLine(i18n::EnumText("priority", priority));
}

// The two blanks set each field's label under the heading line that show prints first.
void AddRow(std::vector<Cells>& out, std::string_view label_key, std::string value) {
  out.push_back({"  " + i18n::T(label_key), std::move(value)});
}

Status RunLs(const ItemEnv& env, const Context& ctx, cli::Invocation& inv) {
  auto session = env.connected(inv);
  if (!session) return Fail(session.error());
  std::string project = inv.String("project");
  // --project wins; without it the workspace's project is used, unless --all leaves the project
  // empty.
  if (project.empty() && !inv.Bool("all")) project = (*session)->ws.project;
  std::string tql;
  // The words are joined with single blanks: {"state", "=", "open"} becomes "state = open".
  for (const auto& word : inv.Args()) {
    if (&word != &inv.Args().front()) tql += ' ';
    tql += word;
  }
  auto answer = (*session)->Query(ctx, tql, project, inv.Int("limit"));
  if (!answer) return Fail(answer.error());
  // A request that succeeded can still carry error diagnostics, and these fail the listing.
  if (auto failed = QueryError(answer->Diags)) return Fail(*failed);

  io::Writer& out = inv.Out();
  // JSON is written even for an empty list, so programs always get a value.
  if (WantsJSON(inv)) return WriteJSON(out, answer->Items);
  if (answer->Items.empty()) {
    out << i18n::T("ls.none") << '\n';
    return Written(out);
  }
  if (auto st = WriteColumns(out, ItemTable(answer->Items.items())); !st) return st;
  // For example, with the default limit of 50 and a Total of 120, "ls.more" reports 50 of 120.
  const auto shown = static_cast<std::int64_t>(answer->Items.size());
  if (shown < answer->Total) out << i18n::T("ls.more", shown, answer->Total) << '\n';
  return Written(out);
}

Status RunShow(const ItemEnv& env, const Context& ctx, cli::Invocation& inv) {
  // kNothing refuses any word after the code before the item is fetched.
  auto named = FetchNamedItem(env, ctx, inv, AfterCode::kNothing);
  if (!named) return Fail(named.error());
  const api::Item& item = named->item;
  auto comments = named->session->Comments(ctx, item.Code);
  if (!comments) return Fail(comments.error());

  io::Writer& out = inv.Out();
  // One object holding the comments and the item, written verbatim as data.
  if (WantsJSON(inv)) {
    json::Writer w;
    w.BeginObject();
    w.Key("comments");
    json::Write(w, *comments);
    w.Key("item");
    json::Write(w, item);
    w.EndObject();
    auto text = std::move(w).Finish();
    if (!text) return Fail(text.error());
    return WriteData(out, *text);
  }
  out << SafeLine(item.Code) << "  " << SafeLine(item.Title) << '\n';
  if (auto st = WriteColumns(out, ItemFields(item)); !st) return st;
  out << ItemNotes(item, comments->items());
  return Written(out);
}

Status RunOpen(const ItemEnv& env, const Context& ctx, cli::Invocation& inv) {
  auto session = env.connected(inv);
  if (!session) return Fail(session.error());
  auto code = FindItemCode(inv.Args(), env.git);
  if (!code) return Fail(code.error());
  auto url = (*session)->ItemURL(ctx, *code);
  if (!url) return Fail(url.error());
  // open is optional in ItemEnv; success prints nothing, while an empty action or a failed open
  // falls through to printing the address.
  if (env.open && env.open(*url)) return {};
  // Without a browser the user can still follow the address.
  io::Writer& out = inv.Out();
  out << SafeLine(*url) << '\n';
  return Written(out);
}

// The lambda holds its own copy of `env`, so the action does not depend on the caller's ItemEnv
// staying alive.
cli::Action BindItemEnv(const ItemEnv& env,
                        Status (*action)(const ItemEnv&, const Context&, cli::Invocation&)) {
  return [env, action](const Context& ctx, cli::Invocation& inv) { return action(env, ctx, inv); };
}

}  // namespace

// Only the first error diagnostic is reported, and other severities are skipped. For example, Pos
// 4 to 9, code "unknown_field" and Data {field: "stat"} give "TQL 4:9 unknown_field
// map[field:stat]".
std::optional<Error> QueryError(const json::List<api::Diag>& diags) {
  for (const auto& diag : diags) {
    if (diag.Severity != "error") continue;
    std::string data;
    if (diag.Data) {
      data = "map[";
      bool first = true;
      for (const auto& [key, value] : *diag.Data) {
        if (!first) data += ' ';
        first = false;
        data += key + ":" + value;
      }
      data += "]";
    }
    return Error(SafeLine(fmt::format("TQL {}:{} {} {}", diag.Pos.Start, diag.Pos.End, diag.Code,
                                      data)));
  }
  return std::nullopt;
}

std::vector<Cells> ItemTable(const std::vector<api::ItemRow>& rows) {
  // The header row comes first; each item row then gives code, state, priority text, owner (empty
  // when absent) and title.
  std::vector<Cells> out{OwnCells(i18n::T("ls.head"))};
  for (const auto& row : rows)
    out.push_back({row.Code, row.StateName, PriorityText(row.Priority), row.OwnerName.value_or(""),
                   row.Title});
  return out;
}

std::vector<Cells> ItemFields(const api::Item& item) {
  std::vector<Cells> out;
  // Empty fields are left out, but priority is always shown.
  if (!item.ProjectCode.empty()) AddRow(out, "show.project", item.ProjectCode);
  if (!item.TypeName.empty()) AddRow(out, "show.type", item.TypeName);
  if (!item.StateLabel.empty()) AddRow(out, "show.state", item.StateLabel);
  AddRow(out, "show.priority", PriorityText(item.Priority));
  if (item.OwnerName && !item.OwnerName->empty())
    AddRow(out, "show.owner", *item.OwnerName);
  if (item.Due) AddRow(out, "show.due", FormatDate(*item.Due));
  if (!item.Labels.empty()) {
    std::string names;
    for (const auto& label : item.Labels) {
      if (!names.empty()) names += ", ";
      names += label.Name;
    }
    AddRow(out, "show.labels", names);
  }
  if (item.ParentCode && !item.ParentCode->empty())
    AddRow(out, "show.parent", *item.ParentCode);
  // The checklist appears only when it has lines; 3 of 5 done gives "3/5".
  if (item.Checklist.Total > 0)
    AddRow(out, "show.checklist",
           std::to_string(item.Checklist.Done) + "/" + std::to_string(item.Checklist.Total));
  return out;
}

std::string ItemNotes(const api::Item& item, const std::vector<api::Comment>& comments) {
  std::string out;
  // Each piece begins with a line end, which leaves an empty line before it.
  if (!item.Description.empty()) {
    out += '\n';
    out += Indent(SafeText(item.Description));
    out += '\n';
  }
  for (const auto& c : comments) {
    if (c.Deleted) continue;
    out += "\n\u2014 ";
    out += SafeLine(c.AuthorName);
    out += ", ";
    // Without a creation time, the author line ends after the comma.
    if (c.CreatedAt) out += work::LocalMinute(*c.CreatedAt);
    out += '\n';
    out += Indent(SafeText(c.Body));
    out += '\n';
  }
  return out;
}

// For example, "a\nb\n" is trimmed to "a\nb" and becomes "  a\n  b". Text that is empty after
// trimming gives just the two blanks.
std::string Indent(std::string_view text) {
  std::string out = "  ";
  for (char c : TrimSpace(text)) {
    out += c;
    if (c == '\n') out += "  ";
  }
  return out;
}

// Flags are read only before the first argument, so later query words that begin with a hyphen
// stay part of the TQL.
cli::Command LsCommand(const ItemEnv& env, cli::Completer complete) {
  return cli::Command{
      .name = "ls",
      .usage = i18n::T("ls.usage"),
      .args_usage = "[TQL]",
      .flags = {cli::Flag{.name = "project", .aliases = {"p"}, .usage = i18n::T("flag.projectLs")},
                cli::Flag{.kind = cli::FlagKind::kBool, .name = "all", .usage = i18n::T("flag.all")},
                cli::Flag{.kind = cli::FlagKind::kInt,
                          .name = "limit",
                          .usage = i18n::T("flag.limit"),
                          .default_value = "50"}},
      .action = BindItemEnv(env, RunLs),
      .complete = std::move(complete),
      .stop_flags_at_first_arg = true,
  };
}

cli::Command ShowCommand(const ItemEnv& env) {
  return cli::Command{.name = "show",
                      .usage = i18n::T("show.usage"),
                      .args_usage = "CODE",
                      .action = BindItemEnv(env, RunShow)};
}

cli::Command OpenCommand(const ItemEnv& env) {
  return cli::Command{.name = "open",
                      .usage = i18n::T("open.usage"),
                      .args_usage = "CODE",
                      .action = BindItemEnv(env, RunOpen)};
}

}  // namespace tavro::cmd

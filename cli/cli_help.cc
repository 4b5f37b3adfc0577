// Help pages: NAME, USAGE, VERSION, COMMANDS and the options, each list in
// two columns aligned within its section.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_builtin.h"

namespace tavro::cli {

namespace {

// Every row of every help section starts with this indent.
constexpr std::string_view kIndent = "   ";

struct Row {
  std::string left;
  std::string right;
};

// The width is the widest left column of this list alone, so each section is aligned on its own.
// The right column starts two spaces past that width; with lefts "ls" and "remove, rm" the width
// is 10, so "ls" is followed by 10 spaces. A row with an empty right column gets no padding.
void WriteRows(io::Writer& out, const std::vector<Row>& rows) {
  std::size_t width = 0;
  for (const Row& r : rows) width = std::max(width, r.left.size());
  for (const Row& r : rows) {
    out << kIndent << r.left;
    if (!r.right.empty()) out << std::string(width - r.left.size() + 2, ' ') << r.right;
    out << '\n';
  }
}

// The name and then each alias go through FlagForm, and every flag kind except bool adds " value"
// to each of them. The right column joins usage, default and environment variable in that order,
// with single spaces; only string defaults are quoted.
Row FlagRow(const Flag& f) {
  Row row;
  auto add_name = [&](std::string_view name) {
    if (!row.left.empty()) row.left += ", ";
    row.left += FlagForm(name);
    if (f.kind != FlagKind::kBool) row.left += " value";
  };
  add_name(f.name);
  for (const std::string& a : f.aliases) add_name(a);

  auto add_note = [&](const std::string& note) {
    if (!row.right.empty()) row.right += ' ';
    row.right += note;
  };
  if (!f.usage.empty()) add_note(f.usage);
  if (!f.default_value.empty()) {
    add_note(f.kind == FlagKind::kString ? "(default: \"" + f.default_value + "\")"
                                         : "(default: " + f.default_value + ")");
  }
  if (!f.env_var.empty()) add_note("[$" + f.env_var + "]");
  return row;
}

// Aliases follow the name, each after ", ", as in "remove, rm".
Row CommandRow(const Command& c) {
  Row row{.left = c.name, .right = c.usage};
  for (const std::string& a : c.aliases) row.left += ", " + a;
  return row;
}

}  // namespace

// The lineage runs from the root to the command being shown and must not be empty, because back()
// is read. The root lists its own flags and the builtin flags under GLOBAL OPTIONS and stops
// there. Any other command lists its own flags and the help flag under OPTIONS, then its
// ancestors' flags under GLOBAL OPTIONS.
void WriteHelp(io::Writer& out, std::span<const Command* const> lineage,
               const Builtins& builtins) {
  const Command& c = *lineage.back();
  bool is_root = lineage.size() == 1;
  bool is_group = c.HasSubcommands();

  // Joins the names with spaces, so the lineage "tv", "job", "list" gives "tv job list".
  std::string path;
  for (const Command* step : lineage) {
    if (!path.empty()) path += ' ';
    path += step->name;
  }

  out << "NAME:\n" << kIndent << path;
  if (!c.usage.empty()) out << " - " << c.usage;
  out << "\n\nUSAGE:\n" << kIndent << path;
  out << (is_root ? " [global options]" : "");
  if (is_group) {
    out << " command [command options] [arguments...]";
  } else {
    if (!is_root) out << " [command options]";
    if (!c.args_usage.empty()) out << ' ' << c.args_usage;
  }
  out << '\n';

  if (is_root && !c.version.empty()) out << "\nVERSION:\n" << kIndent << c.version << '\n';

  if (is_group) {
    std::vector<Row> rows;
    for (const Command& sub : c.Subcommands())
      if (!sub.hidden) rows.push_back(CommandRow(sub));
    // The builtin help command always comes last, after the subcommands that are not hidden.
    rows.push_back(CommandRow(builtins.help_command));
    out << "\nCOMMANDS:\n";
    WriteRows(out, rows);
  }

  std::vector<Row> own;
  for (const Flag& f : c.flags) own.push_back(FlagRow(f));
  if (is_root) {
    for (const Flag* f : builtins.Flags()) own.push_back(FlagRow(*f));
    out << "\nGLOBAL OPTIONS:\n";
    WriteRows(out, own);
    return;
  }
  own.push_back(FlagRow(builtins.help_flag));
  out << "\nOPTIONS:\n";
  WriteRows(out, own);

  std::vector<Row> inherited;
  // rbegin() + 1 skips the command itself, so the walk goes from its parent up to the root and the
  // nearest ancestor's flags come first.
  for (auto it = lineage.rbegin() + 1; it != lineage.rend(); ++it)
    for (const Flag& f : (*it)->flags) inherited.push_back(FlagRow(f));
  if (!inherited.empty()) {
    out << "\nGLOBAL OPTIONS:\n";
    WriteRows(out, inherited);
  }
}

}  // namespace tavro::cli

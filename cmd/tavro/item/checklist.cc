/*
 * Finds the checklist lines in an item's description, flips the mark of one of them, and runs the
 * `check` command on top of that. RunCheck fetches the named item and reads a line number from the
 * one word after the code. Tick then walks the lines with ChecklistMark and flips the n-th mark.
 * The whole rewritten description goes back as a patch, and the count printed afterwards comes
 * from the service's reply, not from this parsing.
 */
#include "cmd/tavro/item/checklist.h"

#include <charconv>

#include "base/ascii.h"
#include "base/safe_text.h"
#include "cmd/tavro/output.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

namespace {

// The white space of a checklist line; a vertical tab is not among it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\n'; }
using ascii::IsDigit;

// The number of the rest's one word; 0 for anything else, so that the
// caller asks for a number in its place.
std::int64_t LineNumber(const std::vector<std::string>& rest) {
  if (rest.size() != 1) return 0;
  std::string_view word = rest[0];
  // from_chars takes no leading '+', so "+2" becomes "2" here; "-3" still parses, as -3, and the
  // caller refuses it because it is below 1.
  if (word.starts_with('+')) word.remove_prefix(1);
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  // A word that was only "+", has trailing text such as "2x", or overflows int64 all give 0.
  if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return 0;
  return n;
}

Status RunCheck(const ItemEnv& env, const Context& ctx, cli::Invocation& inv) {
  auto named = FetchNamedItem(env, ctx, inv, AfterCode::kOneWord);
  if (!named) return Fail(named.error());
  auto& session = named->session;
  const api::Item& item = named->item;
  if (item.Checklist.Total == 0) return Fail(i18n::T("check.none", item.Code));

  const std::int64_t n = LineNumber(named->rest);
  // For n below 1 Tick's loop never runs, so the result is also not found.
  Ticked ticked = Tick(item.Description, n);
  // The service counts the lines itself and may see more or fewer than we
  // do; its count is the one the user knows from `show`.
  if (n < 1 || !ticked.found) return Fail(i18n::T("check.needN", item.Checklist.Total));

  api::ItemPatch patch;
  patch.Description = std::move(ticked.text);
  auto changed = session->Patch(ctx, item.Code, patch);
  if (!changed) return Fail(changed.error());
  io::Writer& out = inv.Out();
  if (WantsJSON(inv)) return WriteJSON(out, *changed);
  out << SafeLine(i18n::T("check.done", changed->Code, changed->Checklist.Done,
                          changed->Checklist.Total))
      << '\n';
  return Written(out);
}

}  // namespace

std::size_t ChecklistMark(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i == line.size()) return std::string_view::npos;
  if (line[i] == '-' || line[i] == '*' || line[i] == '+') {
    ++i;
  } else {
    const std::size_t digits = i;
    while (i < line.size() && IsDigit(line[i])) ++i;
    // Accepts "12." or "3)"; digits that end the line, or are followed by any other character, are
    // not a mark.
    if (i == digits || i == line.size() || (line[i] != '.' && line[i] != ')'))
      return std::string_view::npos;
    ++i;
  }
  const std::size_t space = i;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i == space) return std::string_view::npos;
  const std::string_view box = line.substr(i);
  if (box.size() < 4 || box[0] != '[' || box[2] != ']' || !IsSpace(box[3]))
    return std::string_view::npos;
  if (box[1] != ' ' && box[1] != 'x' && box[1] != 'X') return std::string_view::npos;
  // The index of the character between the brackets; for "- [ ] a", i is 2 and this returns 3.
  return i + 1;
}

Ticked Tick(std::string_view text, std::int64_t n) {
  std::int64_t seen = 0;
  // Allowing start to equal the size visits the empty piece after a trailing newline;
  // ChecklistMark gives npos for it.
  for (std::size_t start = 0; n >= 1 && start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::size_t mark = ChecklistMark(text.substr(start, end - start));
    if (mark != std::string_view::npos && ++seen == n) {
      std::string ticked(text);
      char& c = ticked[start + mark];
      // Any non-blank mark, "X" included, becomes a blank, and a blank becomes a lower-case "x".
      c = c == ' ' ? 'x' : ' ';
      return {std::move(ticked), true};
    }
    start = end + 1;
  }
  return {std::string(text), false};
}

cli::Command CheckCommand(const ItemEnv& env) {
  return cli::Command{
      .name = "check",
      .usage = i18n::T("check.usage"),
      .args_usage = i18n::T("check.args"),
      .action = [env](const Context& ctx, cli::Invocation& inv) { return RunCheck(env, ctx, inv); },
  };
}

}  // namespace tavro::cmd

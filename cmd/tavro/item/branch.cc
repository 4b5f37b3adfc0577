/*
 * Turns an item's code and title into a git branch name, then prints it or switches to it. The
 * title is lowercased rune by rune and decomposed to NFKD, then cut down to ASCII letters and
 * digits, with one hyphen for each run of anything else, and capped at 40 bytes. BranchName puts
 * the lowercased code in front. RunGit runs git as a child and returns its trimmed output; on
 * failure it returns the exit error followed by the first non-blank line of git's error output.
 */
#include "cmd/tavro/item/branch.h"

#include <utf8proc.h>

#include <cstdlib>

#include "base/ascii.h"
#include "base/fold.h"
#include "base/safe_text.h"
#include "base/text_io.h"
#include "base/utf8_rune.h"
#include "cmd/tavro/output.h"
#include "cmd/tavro/session.h"
#include "i18n/i18n.h"
#include "proc/child.h"

namespace tavro::cmd {

namespace {

using ascii::IsAlpha;
using ascii::IsDigit;

// utf8proc_tolower leaves dotless ı as it is, and NFKD does not split it either, so without this
// mapping it would become a hyphen instead of staying a letter.
constexpr char32_t kSmallDotlessI = 0x131;

std::string Nfkd(std::string_view s) {
  const auto* in = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_uint8_t* out = nullptr;
  // Together these options give NFKD: é becomes e plus U+0301, and compatibility forms such as the
  // ligature ﬁ become plain letters.
  const auto n = utf8proc_map(in, static_cast<utf8proc_ssize_t>(s.size()), &out,
                              static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT));
  if (n < 0) return std::string(s);
  std::string text(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
  // utf8proc_map allocates its result with malloc, so the text is copied out first and the buffer
  // freed after.
  std::free(out);
  return text;
}

std::string_view TrimHyphens(std::string_view s) {
  while (!s.empty() && s.front() == '-') s.remove_prefix(1);
  while (!s.empty() && s.back() == '-') s.remove_suffix(1);
  return s;
}

std::string Slug(std::string_view title) {
  std::string lowered;
  for (std::string_view rest = title; !rest.empty();) {
    const Rune r = DecodeRune(rest);
    rest.remove_prefix(r.size);
    char32_t c = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r.value)));
    if (c == kSmallDotlessI) c = 'i';
    AppendRune(lowered, c);
  }
  // Letters and digits stay, marks vanish, and anything else is a single
  // hyphen between words.
  std::string slug;
  const std::string decomposed = Nfkd(lowered);
  for (std::string_view rest = decomposed; !rest.empty();) {
    const Rune r = DecodeRune(rest);
    rest.remove_prefix(r.size);
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(r.value));
    // Marks of category Mn left by the decomposition are dropped, so é ends up as e.
    if (category == UTF8PROC_CATEGORY_MN) continue;
    const bool ascii_word = r.value < 0x80 && (IsAlpha(static_cast<char>(r.value)) ||
                                               IsDigit(static_cast<char>(r.value)));
    // Example: "Fix: log-in bug" gives "fix-log-in-bug". The colon and the blank after it make
    // only one hyphen, because the slug already ends in one.
    if (ascii_word)
      slug += static_cast<char>(r.value);
    else if (slug.empty() || slug.back() != '-')
      slug += '-';
  }
  std::string_view trimmed = TrimHyphens(slug);
  // The slug is all ASCII by now, so 40 bytes means 40 characters. TrimHyphens left no hyphen at
  // the front, so the loop below stops before the view is empty.
  if (trimmed.size() > 40) {
    trimmed = trimmed.substr(0, 40);
    while (trimmed.back() == '-') trimmed.remove_suffix(1);
  }
  return std::string(trimmed);
}

// Enough of git's error output for its first line, which says why it failed.
constexpr std::size_t kGitErrorBytes = 4096;

// The first line of `text` that holds more than white space, trimmed.
std::string_view FirstLine(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = TrimSpace(text.substr(0, end));
    // A blank final line with no line end ends the search, and the result is empty.
    if (!line.empty() || end == std::string_view::npos) return line;
    text.remove_prefix(end + 1);
  }
  return {};
}

Status SwitchBranch(const GitAction& git, const std::string& name) {
  // Any failure of the plain switch, not only a branch that does not exist, leads on to creating
  // the branch with -c.
  if (git && git({"switch", name})) return {};
  if (!git) return Fail("git switch -c " + name + ": git is not available");
  auto created = git({"switch", "-c", name});
  if (!created) return Fail(Wrap("git switch -c " + name, created.error()));
  return {};
}

}  // namespace

std::string BranchName(std::string_view code, std::string_view title) {
  std::string name = ToLower(code);
  const std::string slug = Slug(title);
  // Example: code "ABC-12" and title "Café au lait" give "abc-12-cafe-au-lait". A title with no
  // letters or digits leaves the code on its own.
  if (!slug.empty()) name += "-" + slug;
  return name;
}

Result<std::string> RunGit(const std::vector<std::string>& args) {
  std::vector<std::string> words{"git"};
  words.insert(words.end(), args.begin(), args.end());
  auto git = proc::Child::Start({.argv = std::move(words), .error_bytes = kGitErrorBytes});
  if (!git) return Fail(git.error());
  io::FdReader output((*git)->Output());
  auto out = output.ReadAll();
  // The exit status is checked before the read result, so a failed git reports its own reason
  // rather than a read error.
  if (auto st = (*git)->Wait(); !st) {
    const std::string_view reason = FirstLine((*git)->ErrorText());
    if (reason.empty()) return std::unexpected(st.error());
    return Fail(WrapAfter(st.error(), SafeLine(reason)));
  }
  if (!out) return Fail(out.error());
  return std::string(TrimSpace(*out));
}

cli::Command BranchCommand(const ItemEnv& env) {
  auto action = [env](const Context& ctx, cli::Invocation& inv) -> Status {
    auto named = FetchNamedItem(env, ctx, inv, AfterCode::kNothing);
    if (!named) return Fail(named.error());
    const std::string name = BranchName(named->item.Code, named->item.Title);
    // git would read such a name as one of its options.
    if (name.empty() || name.front() == '-')
      return Fail("refusing the branch name \"" + SafeLine(name) + "\"");
    io::Writer& out = inv.Out();
    if (inv.Bool("print")) {
      out << SafeLine(name) << '\n';
    } else {
      if (auto st = SwitchBranch(env.git, name); !st) return st;
      out << SafeLine(i18n::T("branch.done", name)) << '\n';
    }
    return Written(out);
  };
  return cli::Command{
      .name = "branch",
      .usage = i18n::T("branch.usage"),
      .args_usage = "CODE",
      .flags = {cli::Flag{.kind = cli::FlagKind::kBool,
                          .name = "print",
                          .usage = i18n::T("branch.print")}},
      .action = std::move(action),
  };
}

}  // namespace tavro::cmd

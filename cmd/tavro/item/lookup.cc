#include "cmd/tavro/item/lookup.h"

#include "base/ascii.h"
#include "base/fold.h"
#include "base/safe_text.h"
#include "cmd/tavro/session.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

namespace {

using ascii::IsAlpha;
using ascii::IsDigit;

bool IsWordChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The length of the project code at the front of `s` with the hyphen after
// it, or 0. The project part cannot hold a hyphen, so no shorter split
// could match either.
std::size_t ProjectLength(std::string_view s) {
  if (s.empty() || !IsAlpha(s[0])) return 0;
  std::size_t i = 1;
  while (i < s.size() && IsWordChar(s[i])) ++i;
  if (i < 2 || i > 20 || i == s.size() || s[i] != '-') return 0;
  return i + 1;
}

// The number of digits at the front of `s`.
std::size_t DigitCount(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && IsDigit(s[n])) ++n;
  return n;
}

// The length of the code that starts at the front of `s`, or 0. A code ends
// where its digits end; what may follow is the caller's rule.
std::size_t CodeLength(std::string_view s) {
  const std::size_t project = ProjectLength(s);
  if (project == 0) return 0;
  const std::size_t digits = DigitCount(s.substr(project));
  if (digits == 0 || digits > 9) return 0;
  return project + digits;
}

// Fails, naming the first word left after the code, when there is one.
Status RefuseRest(const ItemArgs& found) {
  if (found.rest.empty()) return {};
  const std::string word = SafeLine(found.rest.front());
  // Every word is left when the code came from the branch: the first one
  // was meant as the code.
  if (found.from_branch) return Fail(i18n::T("err.notCode", word));
  return Fail(i18n::T("err.extraWord", word));
}

// Fails, naming it, when the first word after a code from the branch was
// meant as a code (AfterCode::kOneWord): the command takes one word. A
// number cannot have been meant as one, as a code begins with a letter: it
// is the command's word, and the word after it is the one too many.
Status RefuseMeantAsCode(const ItemArgs& found) {
  if (!found.from_branch || found.rest.empty()) return {};
  const std::string& first = found.rest.front();
  if (found.rest.size() == 1 && !ReadsAsMistypedCode(first, found.code)) return {};
  const bool number = !first.empty() && DigitCount(first) == first.size();
  if (number && found.rest.size() > 1)
    return Fail(i18n::T("err.wordTooMany", SafeLine(found.rest[1])));
  return Fail(i18n::T("err.notCode", SafeLine(first)));
}

}  // namespace

bool IsItemCode(std::string_view text) {
  return !text.empty() && CodeLength(text) == text.size();
}

bool ReadsAsMistypedCode(std::string_view word, std::string_view code) {
  if (IsItemCode(word)) return false;
  const std::size_t project = ProjectLength(word);
  if (project > 0) return DigitCount(word.substr(project)) > 0;
  const std::string_view own = code.substr(0, code.rfind('-'));
  if (word.size() <= own.size() || !ascii::EqualFold(word.substr(0, own.size()), own)) return false;
  return DigitCount(word.substr(own.size())) == word.size() - own.size();
}

std::optional<std::string> CodeInBranch(std::string_view branch) {
  for (std::size_t start = 0; start <= branch.size(); ++start) {
    if (start > 0 && branch[start - 1] != '/') continue;
    const std::string_view rest = branch.substr(start);
    const std::size_t n = CodeLength(rest);
    if (n > 0 && (n == rest.size() || rest[n] == '-')) return AsciiUpper(rest.substr(0, n));
  }
  return std::nullopt;
}

std::string BranchCode(const GitAction& git) {
  if (!git) return "";
  auto head = git({"rev-parse", "--abbrev-ref", "HEAD"});
  if (!head) return "";
  return CodeInBranch(*head).value_or("");
}

Result<ItemArgs> FindItemArgs(const std::vector<std::string>& args, const GitAction& git) {
  if (!args.empty() && IsItemCode(args[0]))
    return ItemArgs{AsciiUpper(args[0]), {args.begin() + 1, args.end()}};
  if (std::string code = BranchCode(git); !code.empty())
    return ItemArgs{std::move(code), args, /*from_branch=*/true};
  if (!args.empty()) return ItemArgs{args[0], {args.begin() + 1, args.end()}};
  return Fail(i18n::T("err.needCode"));
}

Result<std::string> FindItemCode(const std::vector<std::string>& args, const GitAction& git) {
  auto found = FindItemArgs(args, git);
  if (!found) return Fail(found.error());
  if (auto st = RefuseRest(*found); !st) return Fail(st.error());
  return std::move(found->code);
}

ItemEnv ItemEnvOf(const Env& env) {
  return ItemEnv{.connected = ConnectedSession, .git = env.git, .open = env.open};
}

Result<NamedItem> FetchNamedItem(const ItemEnv& env, const Context& ctx,
                                 const cli::Invocation& inv, AfterCode after) {
  auto session = env.connected(inv);
  if (!session) return Fail(session.error());
  auto found = FindItemArgs(inv.Args(), env.git);
  if (!found) return Fail(found.error());
  const Status refused =
      after == AfterCode::kNothing ? RefuseRest(*found) : RefuseMeantAsCode(*found);
  if (!refused) return Fail(refused.error());
  auto item = (*session)->Item(ctx, found->code);
  if (!item) return Fail(item.error());
  return NamedItem{std::move(*session), std::move(*item), std::move(found->rest)};
}

}  // namespace tavro::cmd

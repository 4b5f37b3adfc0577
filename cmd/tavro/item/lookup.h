// Finding the item a command names: item codes as users type them and as
// they stand in git branch names, and the item fetched from the service.
// Every item command can leave the code out while the working copy is on a
// branch named after the item.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/cli.h"
#include "cmd/tavro/env.h"
#include "work/session.h"

namespace tavro::cmd {

// Runs git with the words; git's standard output, trimmed.
using GitAction = std::function<Result<std::string>(const std::vector<std::string>& args)>;
// Opens an address in the browser.
using OpenAction = std::function<Status(std::string_view address)>;
// The work session loaded with the invocation's --server and --ws and
// connected to the workspace.
using Connector =
    std::function<Result<std::unique_ptr<work::Session>>(const cli::Invocation& inv)>;
// What the item commands take from the program's environment.
struct ItemEnv {
  Connector connected;
  GitAction git;  // may be empty: no code from the branch then
  OpenAction open;
};

// What a command makes of the words after the item's code.
enum class AfterCode {
  kNothing,  // it takes the code alone: a further word is refused (FindItemCode)
  // One word of its own, such as a checklist line's number. On an item's
  // branch a first word of two, or one that reads as a mistyped code
  // (ReadsAsMistypedCode), was meant as the code and is refused, named;
  // but for a first word of two that is a number, which no code is: the
  // second is then refused, named as a word too many.
  kOneWord,
};

// The connected session and the item that the command's arguments name
// (or the current git branch does), fetched from the service. A word that
// the command would not read is refused before the item is asked for.
struct NamedItem {
  std::unique_ptr<work::Session> session;
  api::Item item;
  std::vector<std::string> rest;  // the positional arguments after the code
};
Result<NamedItem> FetchNamedItem(const ItemEnv& env, const Context& ctx,
                                 const cli::Invocation& inv, AfterCode after);

// A project code (a letter, then 1 to 19 letters, digits or underscores), a
// hyphen and 1 to 9 digits; letters of either case.
bool IsItemCode(std::string_view text);

// The code that names the branch: at the start of the name or right after a
// "/", followed by a hyphen or the end, upper-cased. Leftmost one wins.
std::optional<std::string> CodeInBranch(std::string_view branch);

// The code in the name of the current branch; empty without git, outside a
// working copy, or when the name holds none.
std::string BranchCode(const GitAction& git);

struct ItemArgs {
  std::string code;
  std::vector<std::string> rest;  // the positional arguments left for the command
  bool from_branch = false;       // the code is the current branch's: rest is every argument
};

// The code from the first argument when it has the form of one, else from
// the current branch (all arguments left), else the first argument as typed.
Result<ItemArgs> FindItemArgs(const std::vector<std::string>& args, const GitAction& git);

// `word` reads as a mistyped code beside `code`, the item of the current
// branch: its project code and a number without the hyphen ("WEB9" or
// "web9" beside WEB-12), or a code with more after its number ("WEB-9x",
// "WEB-1234567890"). On the branch such a first word is taken for the
// command's own, as any word not of a code's form is, though it was most
// likely meant to name another item.
bool ReadsAsMistypedCode(std::string_view word, std::string_view code);

// The code, as FindItemArgs finds it, for a command that takes nothing
// else; a word it would leave unread fails, named, so that nothing is sent.
// On an item's branch a first word not of a code's form ("WEB9") is such a
// word: left over, it would have the branch's item changed in its place.
Result<std::string> FindItemCode(const std::vector<std::string>& args, const GitAction& git);

// What the item commands need of the program's environment.
ItemEnv ItemEnvOf(const Env& env);

}  // namespace tavro::cmd

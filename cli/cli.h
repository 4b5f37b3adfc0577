// The command-line parser of tavro: a declarative tree of commands and their
// flags, turned by Run into one call of the selected command's action.
//
// A word is a flag when it starts with "-" and is longer than "-"; one or two
// dashes mean the same. A flag that takes a value reads it after "=" or from
// the next word, whatever that word looks like, so `-d -` gives "-". Booleans
// stand alone or take "=false". Flags of a command are accepted by all its
// subcommands, before or after the command words. "--" ends the flags.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/text_io.h"

namespace tavro::cli {

class Invocation;

enum class FlagKind { kString, kBool, kInt, kDuration, kStringList };

struct Flag {
  FlagKind kind = FlagKind::kString;
  std::string name;
  // Further names, usually the one-letter short form.
  std::vector<std::string> aliases;
  std::string usage;
  // Consulted when the flag is not on the command line; an empty value
  // counts as unset.
  std::string env_var;
  // Written as on the command line ("50", "10s", "a,b"); empty: the kind's
  // zero value.
  std::string default_value;
};

using Action = std::function<Status(const Context&, Invocation&)>;
// Writes completion candidates, one per line, on the invocation's output.
using Completer = std::function<void(const Context&, Invocation&)>;

struct Command {
  std::string name;
  std::vector<std::string> aliases;
  // One line, shown in the parent's listing and under NAME.
  std::string usage;
  // The positional arguments as shown in USAGE, e.g. "CODE".
  std::string args_usage;
  std::vector<Flag> flags;
  std::vector<Command> commands;
  // Makes the subcommands when a run first reaches them, in place of
  // `commands`: describing every command with its flags and texts costs a
  // start of `tavro --version` more than the rest of its work.
  std::function<std::vector<Command>()> make_commands;
  // Empty: the command shows its help, and any word given to it names no
  // help topic.
  Action action;
  // Empty: DefaultComplete.
  Completer complete;
  // Left out of help listings and default completions; still runs.
  bool hidden = false;
  // Every word from the first positional argument on is positional, even
  // one that starts with "-".
  bool stop_flags_at_first_arg = false;
  // On the root: enables --version / -v.
  std::string version;
  // On the root: adds the hidden `completion` command with one subcommand
  // per shell that writes its completion script, and answers a command line
  // ending in kCompletionMarker with the running command's completions.
  bool shell_completion = false;

  // `commands`, or what `make_commands` makes, made once.
  const std::vector<Command>& Subcommands() const;
  bool HasSubcommands() const { return !commands.empty() || make_commands; }

  // Filled by Subcommands; a tree is read on one thread at a time.
  mutable std::shared_ptr<const std::vector<Command>> made_commands;
};

struct Streams {
  io::Reader& in;
  io::Writer& out;
  io::Writer& err;
};

// The value of an environment variable, nothing when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> ProcessEnv(const std::string& name);

// The last word that the installed completion scripts add.
inline constexpr std::string_view kCompletionMarker = "--generate-shell-completion";

// The detail of an error about a malformed command line.
struct UsageError : ErrorDetail {};

// The detail of an action's error that ends the program with `status` and
// no error line: the action has already said all there is to say.
struct ExitStatus : ErrorDetail {
  explicit ExitStatus(int s) : status(s) {}
  int status;
};

// Runs the command line `args` (the program path first) against the tree.
//
// The value is the exit status the parser settled on: 0 after an action
// succeeded, after help, version or completion output, 3 after a word that
// names no command ("No help topic for '<word>'" is then already on the
// error stream), and the status of an action's error with an ExitStatus. An error is the action's error, or a malformed command line
// (already reported on the error stream with the command's help; the error
// carries a UsageError); the caller prints it and exits 1.
Result<int> Run(const Context& ctx, const Command& root, std::vector<std::string> args,
                const Streams& io, const EnvLookup& env = ProcessEnv);

// Subcommand names after a plain word; after a word starting with "-", the
// flag names of the running command that begin with it; nothing after a
// flag that waits for its value (FlagAwaitingValue), where the shells fall
// back to file names.
void DefaultComplete(const Context& ctx, Invocation& inv);

// The last word of a completion's command line, before the marker; empty
// when nothing follows the program.
std::string_view LastWord(const Invocation& inv);

// The flag of the running command that the completion's last word names in
// full, when it takes a value and the word has no "=" (`new --priority`);
// nullptr otherwise. The scripts pass the word being completed only when it
// starts with "-", so such a word reads the same typed whole as still being
// typed: the value after it is what is asked for, never the flag again. A
// word that begins with "--" names a long flag only: "--p" is `--project`
// or `--priority` still being typed, never the alias -p.
const Flag* FlagAwaitingValue(const Invocation& inv);

// `text` as the shells read it back as one word, whatever it holds: as it
// stands when it has only letters (non-ASCII ones too), digits, marks and
// "-_.,:/@+=%", else in single quotes with each single quote written as
// '\''. The scripts of every shell take candidates in this form: bash as
// they are, the others back to their text to quote by their own rules.
std::string ShellQuote(std::string_view text);

// Writes one completion candidate on its line, through ShellQuote. A
// candidate of the service may hold anything; one with a control character
// (a line end among them), a character that reorders text, a noncharacter
// or a byte that is not UTF-8 is not offered: no line could carry it to
// every shell intact. One that begins with "-" is not offered either: the
// command would read it as an option ("--server=…"), quoted or not. One
// with an invisible character (IsInvisible) is offered as it is, quoted:
// the text written for people shows such a character as U+FFFD, a
// candidate never.
void WriteCandidate(io::Writer& out, std::string_view candidate);

// Writes the line that tells the scripts that the command has all its
// words: the shell then offers nothing, not even the file names that it
// offers where a program writes no candidate.
void WriteNothingMore(io::Writer& out);

// One flag value of a run: from the command line, else the environment
// variable, else the default.
struct FlagValue {
  const Flag* flag = nullptr;
  bool on_command_line = false;
  bool from_env = false;
  std::variant<std::string, bool, std::int64_t, std::chrono::nanoseconds, std::vector<std::string>>
      value;
};

struct Builtins;

// The running command as its action and completer see it.
class Invocation {
 public:
  Invocation(std::vector<const Command*> lineage, std::vector<std::string> args,
             std::vector<FlagValue> values, const std::vector<std::string>& command_line,
             const Streams& io, const Builtins& builtins);

  const Command& command() const { return *lineage_.back(); }
  const Command& root() const { return *lineage_.front(); }
  // The root first, the running command last.
  std::span<const Command* const> lineage() const { return lineage_; }
  // "tavro item create".
  std::string FullName() const;

  // The positional arguments.
  const std::vector<std::string>& Args() const { return args_; }
  // Everything given to Run, the program path first.
  const std::vector<std::string>& CommandLine() const { return command_line_; }

  // Flags are found by any of their names, the running command's own first,
  // then its ancestors'. A name the command cannot see, or a flag of another
  // kind, gives the zero value.
  std::string String(std::string_view name) const;
  bool Bool(std::string_view name) const;
  std::int64_t Int(std::string_view name) const;
  std::chrono::nanoseconds Duration(std::string_view name) const;
  std::vector<std::string> StringList(std::string_view name) const;
  // Given on the command line or by its environment variable.
  bool IsSet(std::string_view name) const;
  // Every flag the command accepts, nearest first, --help and --version last.
  std::span<const FlagValue> Flags() const { return values_; }

  io::Reader& In() const { return io_.in; }
  io::Writer& Out() const { return io_.out; }
  io::Writer& Err() const { return io_.err; }

  // The running command's help on the output stream.
  void ShowHelp() const;

 private:
  const FlagValue* Find(std::string_view name, FlagKind kind) const;

  std::vector<const Command*> lineage_;
  std::vector<std::string> args_;
  std::vector<FlagValue> values_;
  const std::vector<std::string>& command_line_;
  const Streams& io_;
  const Builtins& builtins_;
};

// The commands in a list, moved into place: a braced list would copy every
// description.
template <class... C>
std::vector<Command> Commands(C&&... commands) {
  std::vector<Command> all;
  all.reserve(sizeof...(commands));
  (all.push_back(std::forward<C>(commands)), ...);
  return all;
}

}  // namespace tavro::cli

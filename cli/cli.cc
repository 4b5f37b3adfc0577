/*
 * Runs a command line against a command tree. A Parser walks the words, entering subcommands and
 * recording flag values, then fills unset flags from the environment or defaults. Run then chooses
 * between completion, a usage error, help, version, the built-in `help` command and the command's
 * action. The parser keeps every flag value in one vector grouped per command, and TakeValues
 * reorders it nearest command first for the Invocation. The Invocation refers to Run's `args`,
 * streams and Builtins, so it is only valid while Run is running.
 */
#include "cli/cli.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "cli/cli_builtin.h"
#include "cli/cli_value.h"

namespace tavro::cli {

namespace {

// The exit status for a word that names no command, both under `help` and after a command without
// an action.
constexpr int kNoHelpTopic = 3;

Error MakeUsageError(std::string text) {
  return Error(std::move(text), std::make_shared<UsageError>());
}

// Walks the words once, descending into subcommands as their names come and
// collecting positional arguments and flag values on the way.
class Parser {
 public:
  explicit Parser(const Builtins& builtins) : builtins_(builtins) {
    // Segment 0 is the built-in flags. They sit before the root's, so Find, which scans backwards,
    // reaches them last and a command flag with the same name or alias wins.
    segments_.push_back(0);
    for (const Flag* f : builtins.Flags()) values_.push_back(ZeroValue(*f));
    Enter(builtins.root);
  }

  // Stops at the first malformed word; what was read before it stays.
  Status Parse(std::span<const std::string> words) {
    bool flags_ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::string& word = words[i];
      if (!flags_ended && word == "--") {
        flags_ended = true;
        continue;
      }
      if (!flags_ended && word.size() > 1 && word[0] == '-') {
        if (auto st = ParseFlag(words, i); !st) return st;
        continue;
      }
      const Command& current = *lineage_.back();
      // Once a positional has been taken, later words are never looked up as subcommands, even
      // when one would name a child.
      if (!flags_ended && positionals_.empty()) {
        if (const Command* sub = builtins_.Subcommand(current, word)) {
          Enter(*sub);
          continue;
        }
      }
      positionals_.push_back(word);
      // From here on even a later "--" is kept as a positional, because the "--" check also
      // requires that flags have not ended.
      if (current.stop_flags_at_first_arg) flags_ended = true;
    }
    return {};
  }

  // Fills every flag not given on the command line from its environment
  // variable or its default. Goes on after a bad value, so that a caller
  // that ignores the error still sees the rest.
  Status Resolve(const EnvLookup& env) {
    Status result;
    auto note = [&](Status st) {
      if (!st && result) result = std::move(st);
    };
    for (FlagValue& v : values_) {
      if (v.on_command_line) continue;
      const Flag& f = *v.flag;
      if (!f.env_var.empty()) {
        if (auto text = env(f.env_var); text && !text->empty()) {
          auto st = SetValue(v, *text);
          if (st) {
            v.from_env = true;
            continue;
          }
          note(Fail(Wrap("invalid value " + Quoted(*text) + " for flag " + FlagForm(f.name) +
                             " from $" + f.env_var,
                         st.error())));
          // A bad environment value is dropped and the flag falls through to its default below, so
          // the caller still sees a value.
          v = ZeroValue(f);
        }
      }
      if (!f.default_value.empty()) {
        auto st = SetValue(v, f.default_value);
        if (!st) {
          note(Fail(
              Wrap("invalid default " + Quoted(f.default_value) + " of flag " + FlagForm(f.name),
                   st.error())));
          v = ZeroValue(f);
        }
      }
    }
    return result;
  }

  std::span<const Command* const> lineage() const { return lineage_; }
  const std::vector<std::string>& positionals() const { return positionals_; }

  bool IsOn(const Flag& flag) const {
    // std::get<bool> requires a boolean flag; Run asks only about the built-in help and version
    // flags, and must ask before TakeValues empties values_, after which this returns false.
    for (const FlagValue& v : values_)
      if (v.flag == &flag) return std::get<bool>(v.value);
    return false;
  }

  // The values as the invocation holds them: nearest command first, each
  // command's flags in their order, the built-in flags last.
  std::vector<FlagValue> TakeValues() {
    std::vector<FlagValue> values;
    values.reserve(values_.size());
    std::size_t end = values_.size();
    // With two built-in flags, a root with three and a subcommand with one, segments_ is {0, 2,
    // 5}. The ranges [5,6), [2,5) and [0,2) are moved in that order, giving the subcommand's flag,
    // the root's three, then --help and --version.
    for (auto start = segments_.rbegin(); start != segments_.rend(); ++start) {
      std::move(values_.begin() + *start, values_.begin() + end, std::back_inserter(values));
      end = *start;
    }
    values_.clear();
    return values;
  }

 private:
  void Enter(const Command& command) {
    lineage_.push_back(&command);
    segments_.push_back(values_.size());
    for (const Flag& f : command.flags) values_.push_back(ZeroValue(f));
  }

  // The nearest command's flag of that name.
  FlagValue* Find(std::string_view name) {
    // The built-in flags at the front are reached last, so a command flag named "h" or "v" takes
    // that alias from --help or --version.
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
      if (Names(*it->flag, name)) return &*it;
    return nullptr;
  }

  Status ParseFlag(std::span<const std::string> words, std::size_t& i) {
    std::string_view word = words[i];
    std::size_t dashes = word[1] == '-' ? 2 : 1;
    std::string_view body = word.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=')
      return Fail(MakeUsageError("bad flag syntax: " + std::string(word)));

    std::size_t eq = body.find('=');
    std::string_view name = body.substr(0, eq);
    std::string shown(word.substr(0, dashes + name.size()));
    FlagValue* v = Find(name);
    if (!v) return Fail(MakeUsageError("flag provided but not defined: " + shown));

    std::optional<std::string_view> text;
    if (eq != std::string_view::npos) text = body.substr(eq + 1);
    // A bool without "=" is true: in "--debug false", "false" stays the next word and is not the
    // flag's value.
    if (v->flag->kind == FlagKind::kBool && !text) {
      text = "true";
    } else if (!text) {
      if (i + 1 >= words.size()) return Fail(MakeUsageError("flag needs an argument: " + shown));
      // The next word is taken whatever it holds, even "-" or "--x"; i moves past it so that Parse
      // does not read it again.
      text = words[++i];
    }
    if (auto st = SetValue(*v, *text); !st) {
      return Fail(MakeUsageError("invalid value " + Quoted(*text) + " for flag " + shown + ": " +
                                 st.error().Text()));
    }
    v->on_command_line = true;
    return {};
  }

  const Builtins& builtins_;
  std::vector<const Command*> lineage_;
  std::vector<std::string> positionals_;
  // The root's flags first, then each subcommand's; `segments_` holds where
  // each command's run starts, the built-in flags' at 0.
  std::vector<FlagValue> values_;
  std::vector<std::size_t> segments_;
};

// `help` followed by command words: the page of the command they name,
// looked up from the command that `help` was given to.
int AnswerHelp(std::span<const Command* const> lineage, const std::vector<std::string>& topics,
               const Builtins& builtins, const Streams& io) {
  // Drops the `help` entry itself, so topics are looked up from the command it was given to:
  // `tavro item help create` starts at [tavro, item] and ends at [tavro, item, create].
  std::vector<const Command*> target(lineage.begin(), lineage.end() - 1);
  for (const std::string& topic : topics) {
    const Command* sub = builtins.Subcommand(*target.back(), topic);
    if (!sub) {
      io.err << "No help topic for '" << topic << "'\n";
      return kNoHelpTopic;
    }
    target.push_back(sub);
  }
  WriteHelp(io.out, target, builtins);
  return 0;
}

}  // namespace

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

Result<int> Run(const Context& ctx, const Command& root, std::vector<std::string> args,
                const Streams& io, const EnvLookup& env) {
  const Builtins builtins(root);
  std::span<const std::string> words(args);
  if (!words.empty()) words = words.subspan(1);
  // The marker counts only as the very last word and only when the root enables completion;
  // anywhere else it is parsed as an ordinary word.
  bool completing = root.shell_completion && !words.empty() && words.back() == kCompletionMarker;
  if (completing) words = words.first(words.size() - 1);

  Parser parser(builtins);
  // Both steps run before any error is acted on, so completion, help and version still answer a
  // line that failed to parse or resolve.
  Status parsed = parser.Parse(words);
  Status resolved = parser.Resolve(env);
  bool wants_help = parser.IsOn(builtins.help_flag);
  bool wants_version = parser.IsOn(builtins.version_flag);
  std::vector<const Command*> lineage(parser.lineage().begin(), parser.lineage().end());
  // The IsOn calls above must come before TakeValues, which empties the parser's values.
  Invocation inv(lineage, parser.positionals(), parser.TakeValues(), args, io, builtins);
  const Command& command = inv.command();

  // A half-typed line is the normal case here: complete whatever was read.
  if (completing) {
    if (command.complete) {
      command.complete(ctx, inv);
    } else {
      DefaultComplete(ctx, inv);
    }
    return 0;
  }
  if (!parsed) {
    io.err << "Incorrect Usage: " << parsed.error().Text() << "\n\n";
    WriteHelp(io.err, lineage, builtins);
    return Fail(parsed.error());
  }
  // Help beats version and a bad environment value or default, but not a parse error.
  if (wants_help) {
    inv.ShowHelp();
    return 0;
  }
  if (wants_version) {
    io.out << root.name << " version " << root.version << '\n';
    return 0;
  }
  if (!resolved) return Fail(resolved.error());
  // Compared by address: a user command named "help" is found before the built-in one and runs as
  // an ordinary command.
  if (&command == &builtins.help_command) return AnswerHelp(lineage, inv.Args(), builtins, io);
  // A command with no action only groups others: a stray word after it, as in `tavro item frob`,
  // names no help topic and ends with status 3.
  if (!command.action) {
    if (!inv.Args().empty()) {
      io.err << "No help topic for '" << inv.Args().front() << "'\n";
      return kNoHelpTopic;
    }
    inv.ShowHelp();
    return 0;
  }
  if (auto st = command.action(ctx, inv); !st) {
    // An ExitStatus detail becomes a plain exit status, with nothing more printed.
    if (const auto* exit = st.error().As<ExitStatus>()) return exit->status;
    return Fail(st.error());
  }
  return 0;
}

Invocation::Invocation(std::vector<const Command*> lineage, std::vector<std::string> args,
                       std::vector<FlagValue> values, const std::vector<std::string>& command_line,
                       const Streams& io, const Builtins& builtins)
    : lineage_(std::move(lineage)),
      args_(std::move(args)),
      values_(std::move(values)),
      command_line_(command_line),
      io_(io),
      builtins_(builtins) {}

std::string Invocation::FullName() const {
  std::string name;
  for (const Command* c : lineage_) {
    if (!name.empty()) name += ' ';
    name += c->name;
  }
  return name;
}

const FlagValue* Invocation::Find(std::string_view name, FlagKind kind) const {
  for (const FlagValue& v : values_) {
    // values_ is nearest first, so the first name match decides. If that flag has another kind,
    // the result is nullptr even when an ancestor has a flag of the right kind under the same
    // name.
    if (Names(*v.flag, name)) return v.flag->kind == kind ? &v : nullptr;
  }
  return nullptr;
}

std::string Invocation::String(std::string_view name) const {
  const FlagValue* v = Find(name, FlagKind::kString);
  return v ? std::get<std::string>(v->value) : std::string();
}

bool Invocation::Bool(std::string_view name) const {
  const FlagValue* v = Find(name, FlagKind::kBool);
  return v && std::get<bool>(v->value);
}

std::int64_t Invocation::Int(std::string_view name) const {
  const FlagValue* v = Find(name, FlagKind::kInt);
  return v ? std::get<std::int64_t>(v->value) : 0;
}

std::chrono::nanoseconds Invocation::Duration(std::string_view name) const {
  const FlagValue* v = Find(name, FlagKind::kDuration);
  return v ? std::get<std::chrono::nanoseconds>(v->value) : std::chrono::nanoseconds(0);
}

std::vector<std::string> Invocation::StringList(std::string_view name) const {
  const FlagValue* v = Find(name, FlagKind::kStringList);
  return v ? std::get<std::vector<std::string>>(v->value) : std::vector<std::string>();
}

bool Invocation::IsSet(std::string_view name) const {
  for (const FlagValue& v : values_)
    if (Names(*v.flag, name)) return v.on_command_line || v.from_env;
  return false;
}

void Invocation::ShowHelp() const { WriteHelp(io_.out, lineage_, builtins_); }

}  // namespace tavro::cli

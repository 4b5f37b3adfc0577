/*
 * Drives cli::Run end to end on in-memory streams and a map-backed environment, and checks
 * parsing, flag precedence, errors, help pages, version output and shell completion against
 * expected text. Tree builds a program-shaped command tree whose leaf actions and ls completer
 * record what they saw into its seen member. RunLine builds a fresh Tree for each call, runs it,
 * then copies seen into the Outcome, so an empty seen means no action or completer ran.
 * RunCompletion appends the completion marker as the last word, the way the completion scripts
 * call the program. Each table-driven test wraps a case in SCOPED_TRACE with Line, so a failure
 * names its words.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "base/text_io.h"

namespace tavro::cli {
namespace {

using Words = std::vector<std::string>;
using Env = std::map<std::string, std::string>;

// The flag values as one text each, so that tables can hold them.
std::string Show(const FlagValue& v) {
  // Renders each kind the way the tables expect: durations as a nanosecond count with an ns
  // suffix, so 10s shows as 10000000000ns, and lists as each item followed by a bar, so an empty
  // list is empty text and a,b is a|b|. Each std::get assumes the variant holds the type that
  // flag->kind names; a mismatch throws std::bad_variant_access.
  switch (v.flag->kind) {
    case FlagKind::kString:
      return std::get<std::string>(v.value);
    case FlagKind::kBool:
      return std::get<bool>(v.value) ? "true" : "false";
    case FlagKind::kInt:
      return std::to_string(std::get<std::int64_t>(v.value));
    case FlagKind::kDuration:
      return std::to_string(std::get<std::chrono::nanoseconds>(v.value).count()) + "ns";
    case FlagKind::kStringList: {
      std::string joined;
      for (const auto& item : std::get<std::vector<std::string>>(v.value)) joined += item + "|";
      return joined;
    }
  }
  // Reached only when kind holds a value outside the listed enumerators; it keeps every path
  // returning.
  return "";
}

// What an action or completer saw.
struct Seen {
  // FullName follows canonical names even when an alias was typed, so item new records "tavro item
  // create".
  std::string command;
  // The command's own name, which the completion tests use to tell whose handler ran.
  std::string name;
  Words args;
  // Every flag visible to the command, keyed by its main name and rendered by Show; inherited
  // global flags such as json and ws appear here too.
  std::map<std::string, std::string> flags;
  // Whether IsSet reported the flag as given on the line or by a non-empty environment variable,
  // rather than left at its default.
  std::map<std::string, bool> set;
  // Set only by the ls completer, so a completion call can be told from an ordinary run.
  bool completing = false;
};

// One static Error, so ActionErrorsComeBackUnchanged can check with Is() that the very error the
// boom action failed with came back out of Run.
const Error& Boom() {
  static const Error boom("boom failed");
  return boom;
}

// A tree shaped like the program's: global flags, groups, a command that
// reads flags only before its query, and the same builder used twice.
class Tree {
 public:
  // Adds new and ls twice: once at top level under their own names, and once under item, renamed
  // to create and list with the old name kept as an alias. The actions capture this, so the Tree
  // must outlive every run of the returned Command and must not be copied or moved after Root is
  // called.
  Command Root() {
    Command new_item = NewCmd();
    // The alias is taken from name before name is overwritten; swapping these two lines would
    // alias the command to its new name and lose the old one.
    new_item.aliases = {new_item.name};
    new_item.name = "create";
    Command list = LsCmd();
    list.aliases = {list.name};
    list.name = "list";
    // version brings the --version and -v flags, and shell_completion enables the completion
    // marker and the completion command, as the Version and CompletionOnlyWhenTheRootAsksForIt
    // tests check.
    return Command{
        .name = "tavro",
        .usage = "Tavro work tracker",
        .flags = {{.name = "server", .usage = "API base URL", .env_var = "TAVRO_SERVER"},
                  {.name = "ws", .usage = "workspace slug", .env_var = "TAVRO_WS"},
                  {.kind = FlagKind::kBool, .name = "json", .usage = "machine-readable output"}},
        .commands =
            {
                NewCmd(),
                LsCmd(),
                Command{.name = "ws",
                        .usage = "signed-in workspaces",
                        .commands = {Leaf({.name = "ls", .aliases = {"list"}}),
                                     Leaf({.name = "use", .args_usage = "SLUG"})}},
                Command{.name = "item", .usage = "work items", .commands = {new_item, list}},
                Command{.name = "agent",
                        .commands = {Leaf({
                            .name = "run",
                            .flags =
                                {
                                    {.name = "token", .env_var = "TAVRO_AGENT_TOKEN"},
                                    {.name = "dir", .default_value = "."},
                                    {.kind = FlagKind::kDuration,
                                     .name = "interval",
                                     .env_var = "TEST_INTERVAL",
                                     .default_value = "10s"},
                                    {.kind = FlagKind::kBool, .name = "once"},
                                    {.kind = FlagKind::kStringList,
                                     .name = "arg",
                                     .env_var = "TEST_ARGS"},
                                },
                        })}},
                Leaf({.name = "secret", .hidden = true}),
                Command{
                    .name = "boom",
                    .action = [](const Context&, Invocation&) -> Status { return Fail(Boom()); }},
            },
        .version = "abc123",
        .shell_completion = true,
    };
  }

  // Filled by Record on an action or completer call and left empty otherwise; RunLine copies it
  // out after Run returns.
  std::optional<Seen> seen;

 private:
  // Each flag gets a one-letter alias so the short forms can be checked; label is a list flag, so
  // repeated uses and comma-separated values accumulate.
  Command NewCmd() {
    return Leaf({
        .name = "new",
        .usage = "create an item",
        .args_usage = "[title words | -]",
        .flags = {{.name = "project", .aliases = {"p"}},
                  {.kind = FlagKind::kStringList, .name = "label", .aliases = {"l"}},
                  {.name = "description", .aliases = {"d"}},
                  {.kind = FlagKind::kBool, .name = "yes", .aliases = {"y"}}},
    });
  }

  // stop_flags_at_first_arg makes every word from the first positional argument on an argument, so
  // a query word such as -category:done or --all is not read as a flag.
  Command LsCmd() {
    Command ls = Leaf({
        .name = "ls",
        .usage = "list items",
        .args_usage = "[TQL]",
        .flags = {{.name = "project", .aliases = {"p"}},
                  {.kind = FlagKind::kBool, .name = "all"},
                  {.kind = FlagKind::kInt, .name = "limit", .default_value = "50"}},
        .stop_flags_at_first_arg = true,
    });
    // The completer records like an action, then marks the call as a completion and writes a fixed
    // line that the tests compare with the whole output.
    ls.complete = [this](const Context&, Invocation& inv) {
      Record(inv);
      // Record has just assigned seen, so this dereference always has a value.
      seen->completing = true;
      inv.Out() << "from ls\n";
    };
    return ls;
  }

  // Attaches an action that records the invocation and succeeds with a default Status, so any leaf
  // a parse reaches shows up in seen.
  Command Leaf(Command c) {
    c.action = [this](const Context&, Invocation& inv) -> Status {
      Record(inv);
      return {};
    };
    return c;
  }

  // Replaces seen wholesale, so only the latest call is kept; emplace keeps the first entry if two
  // visible flags ever share a main name.
  void Record(const Invocation& inv) {
    seen = Seen{.command = inv.FullName(), .name = inv.command().name, .args = inv.Args()};
    for (const FlagValue& v : inv.Flags()) {
      seen->flags.emplace(v.flag->name, Show(v));
      seen->set.emplace(v.flag->name, inv.IsSet(v.flag->name));
    }
  }
};

// status holds the exit code Run returned, or its error; out and err hold the captured streams.
struct Outcome {
  Result<int> status;
  std::string out;
  std::string err;
  std::optional<Seen> seen;
};

// Runs `args` (the program path first) against `root`.
Outcome RunTree(const Command& root, const Words& args, const Env& env = {}) {
  // Input is empty, so a command that reads standard input sees end of input at once.
  io::StringReader in("");
  io::StringWriter out, err;
  // Names are looked up only in env, never in the process environment: a missing name gives
  // nullopt, a present empty value gives empty text, which the tests show Run treating as unset.
  auto lookup = [&](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  // seen stays empty here because RunTree has no Tree to read it from; RunLine fills it.
  auto status = cli::Run(Context::Background(), root, args, Streams{in, out, err}, lookup);
  return Outcome{status, out.str(), err.str(), std::nullopt};
}

// Runs the words after "tavro" against the program-shaped tree.
Outcome RunLine(const Words& words, const Env& env = {}) {
  // A fresh Tree per call keeps what one case recorded from leaking into the next.
  Tree tree;
  Command root = tree.Root();
  // Run expects the program path as its first word, as in argv.
  Words args{"tavro"};
  args.insert(args.end(), words.begin(), words.end());
  Outcome o = RunTree(root, args, env);
  // Copied after Run returns, so it reflects whichever action or completer the run reached, if
  // any.
  o.seen = tree.seen;
  return o;
}

// The line as the installed completion scripts send it.
Outcome RunCompletion(Words words) {
  // Placed last, the marker asks for candidates for the word before it, which may be half typed,
  // as --pr is.
  words.emplace_back(kCompletionMarker);
  return RunLine(words);
}

// Brackets each word so empty words and spaces stay visible in the trace; {"ls", ""} shows as "
// [ls] []".
std::string Line(const Words& words) {
  std::string line;
  for (const auto& w : words) line += " [" + w + "]";
  return line;
}

TEST(Cli, ParsesCommandLines) {
  // Each case lists only the flags it cares about. Worked examples: -l a,b then --label c then
  // -l=d, gives a|b|c|d|| because the trailing comma adds an empty item; 1h30m is 5400 seconds,
  // shown as 5400000000000ns; an empty TEST_INTERVAL leaves the 10s default.
  struct Case {
    Words words;
    std::string command;
    Words args;
    std::map<std::string, std::string> flags;
    Env env = {};
  } cases[] = {
      {{"ls"}, "tavro ls", {}, {{"limit", "50"}, {"all", "false"}, {"project", ""}}},
      // Flags stop at the query's first word, whatever follows.
      {{"ls", "-p", "X", "owner:@me -category:done"},
       "tavro ls",
       {"owner:@me -category:done"},
       {{"project", "X"}}},
      {{"ls", "owner:@me", "-category:done", "--all", "--json"},
       "tavro ls",
       {"owner:@me", "-category:done", "--all", "--json"},
       {{"all", "false"}, {"json", "false"}}},
      {{"ls", "q", "--help"}, "tavro ls", {"q", "--help"}, {}},
      {{"ls", "--", "-category:done", "-x"}, "tavro ls", {"-category:done", "-x"}, {}},
      {{"ls", "--limit", "5", "--all=true"}, "tavro ls", {}, {{"limit", "5"}, {"all", "true"}}},
      {{"ls", "--limit=-3", "-all"}, "tavro ls", {}, {{"limit", "-3"}, {"all", "true"}}},
      // Global flags before and after the command words.
      {{"--json", "ls"}, "tavro ls", {}, {{"json", "true"}}},
      {{"ls", "--json"}, "tavro ls", {}, {{"json", "true"}}},
      {{"--ws", "a", "item", "--ws=b", "list", "-json"},
       "tavro item list",
       {},
       {{"ws", "b"}, {"json", "true"}}},
      {{"--server=http://x/v1", "ws", "use", "s"},
       "tavro ws use",
       {"s"},
       {{"server", "http://x/v1"}}},
      // A value is the next word, even "-" or one that looks like a flag.
      {{"new", "-d", "-", "a", "b"}, "tavro new", {"a", "b"}, {{"description", "-"}}},
      {{"new", "--description=", "t"}, "tavro new", {"t"}, {{"description", ""}}},
      {{"new", "--description", "x"}, "tavro new", {}, {{"description", "x"}}},
      {{"new", "--description=x=y"}, "tavro new", {}, {{"description", "x=y"}}},
      {{"new", "-p", "--yes"}, "tavro new", {}, {{"project", "--yes"}, {"yes", "false"}}},
      {{"new", "-l", "a,b", "--label", "c", "-l=d,"}, "tavro new", {}, {{"label", "a|b|c|d||"}}},
      {{"new", "-y"}, "tavro new", {}, {{"yes", "true"}}},
      {{"new", "--yes=false"}, "tavro new", {}, {{"yes", "false"}}},
      {{"new", "-y", "-y=0"}, "tavro new", {}, {{"yes", "false"}}},
      {{"new", "-p", "A", "--project", "B"}, "tavro new", {}, {{"project", "B"}}},
      // Flags between positional arguments, "-" as an argument, and "--".
      {{"new", "-", "--yes", "t"}, "tavro new", {"-", "t"}, {{"yes", "true"}}},
      {{"new", "a", "--", "-b", "--yes"}, "tavro new", {"a", "-b", "--yes"}, {{"yes", "false"}}},
      // Renamed commands answer to their new name and their old one.
      {{"item", "create", "-p", "X", "t"}, "tavro item create", {"t"}, {{"project", "X"}}},
      {{"item", "new"}, "tavro item create", {}, {}},
      {{"item", "ls", "q"}, "tavro item list", {"q"}, {}},
      {{"ws", "list"}, "tavro ws ls", {}, {}},
      {{"secret"}, "tavro secret", {}, {}},
      {{"agent", "run"},
       "tavro agent run",
       {},
       {{"interval", "10000000000ns"}, {"dir", "."}, {"arg", ""}, {"once", "false"}}},
      {{"agent", "run", "--interval", "1h30m", "--arg=--permission-mode", "--arg", "acceptEdits,x"},
       "tavro agent run",
       {},
       {{"interval", "5400000000000ns"}, {"arg", "--permission-mode|acceptEdits|x|"}}},
      // Environment variables: the command line beats them, they beat defaults.
      {{"ls"}, "tavro ls", {}, {{"ws", "from-env"}}, {{"TAVRO_WS", "from-env"}}},
      {{"ls", "--ws", "flag"}, "tavro ls", {}, {{"ws", "flag"}}, {{"TAVRO_WS", "from-env"}}},
      {{"ls", "--ws="}, "tavro ls", {}, {{"ws", ""}}, {{"TAVRO_WS", "from-env"}}},
      {{"agent", "run"},
       "tavro agent run",
       {},
       {{"token", "key"}, {"interval", "1000000000ns"}, {"arg", "a|b|"}},
       {{"TAVRO_AGENT_TOKEN", "key"}, {"TEST_INTERVAL", "1s"}, {"TEST_ARGS", "a,b"}}},
      {{"agent", "run", "--arg", "c"},
       "tavro agent run",
       {},
       {{"arg", "c|"}, {"interval", "10000000000ns"}},
       {{"TEST_ARGS", "a,b"}, {"TEST_INTERVAL", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Line(c.words));
    Outcome o = RunLine(c.words, c.env);
    // Prints the error and stderr so a case that fails to parse names its cause.
    ASSERT_TRUE(o.status) << o.status.error().Text() << "\n" << o.err;
    EXPECT_EQ(*o.status, 0);
    ASSERT_TRUE(o.seen);
    EXPECT_EQ(o.seen->command, c.command);
    EXPECT_EQ(o.seen->args, c.args);
    // operator[] yields empty text for a flag the command never saw, so a misspelled name fails
    // unless its expected value is empty.
    for (const auto& [name, value] : c.flags) EXPECT_EQ(o.seen->flags[name], value) << name;
    EXPECT_EQ(o.err, "");
  }
}

// IsSet is true for a value given on the line even when it equals the default, as --yes=false
// shows, and for a non-empty environment value, but false for an empty one or a default.
TEST(Cli, IsSetMeansCommandLineOrEnvironment) {
  struct Case {
    Words words;
    Env env;
    std::map<std::string, bool> set;
  } cases[] = {
      {{"new"}, {}, {{"description", false}, {"ws", false}, {"yes", false}}},
      {{"new", "-d="}, {}, {{"description", true}}},
      {{"new", "--yes=false"}, {}, {{"yes", true}}},
      {{"new"}, {{"TAVRO_WS", "w"}}, {{"ws", true}}},
      {{"new"}, {{"TAVRO_WS", ""}}, {{"ws", false}}},
      {{"agent", "run"}, {}, {{"dir", false}, {"interval", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Line(c.words));
    Outcome o = RunLine(c.words, c.env);
    ASSERT_TRUE(o.seen);
    for (const auto& [name, set] : c.set) EXPECT_EQ(o.seen->set[name], set) << name;
  }
}

// Lookup accepts an alias and answers under either name, a root flag's default reaches a
// subcommand's action, and Int on a string flag or an unknown name yields 0 rather than failing.
TEST(Cli, FlagLookupIsByAnyNameAndKind) {
  std::optional<std::string> project, p;
  // Starting at -1 means a 0 afterwards proves Int returned 0, not that the action left the
  // variable alone.
  std::int64_t limit = -1, wrong_kind = -1, unknown = -1;
  Command root{.name = "t",
               .flags = {{.kind = FlagKind::kInt, .name = "limit", .default_value = "7"}},
               .commands = {{.name = "go",
                             .flags = {{.name = "project", .aliases = {"p"}}},
                             .action = [&](const Context&, Invocation& inv) -> Status {
                               project = inv.String("project");
                               p = inv.String("p");
                               limit = inv.Int("limit");
                               wrong_kind = inv.Int("project");
                               unknown = inv.Int("nothing");
                               return {};
                             }}}};
  // -p X uses the short alias, so String("project") and String("p") must both see X.
  ASSERT_TRUE(RunTree(root, {"t", "go", "-p", "X"}).status);
  EXPECT_EQ(project, "X");
  EXPECT_EQ(p, "X");
  EXPECT_EQ(limit, 7);
  EXPECT_EQ(wrong_kind, 0);
  EXPECT_EQ(unknown, 0);
}

// Every parse error is a UsageError, written to stderr as Incorrect Usage followed by the help of
// the deepest command reached, with nothing on stdout and no action run; ws ls sees the root's
// flags but not its sibling ls's --limit.
TEST(Cli, MalformedCommandLines) {
  struct Case {
    Words words;
    std::string error;
    std::string help_of;  // the NAME line of the help that follows
  } cases[] = {
      {{"ls", "--bogus"}, "flag provided but not defined: --bogus", "tavro ls - list items"},
      {{"ls", "-category:done"},
       "flag provided but not defined: -category:done",
       "tavro ls - list items"},
      {{"ls", "--limit", "abc"},
       "invalid value \"abc\" for flag --limit: not an integer",
       "tavro ls - list items"},
      {{"ls", "--limit=99999999999999999999"},
       "invalid value \"99999999999999999999\" for flag --limit: out of range",
       "tavro ls - list items"},
      {{"ls", "--all=maybe"},
       "invalid value \"maybe\" for flag --all: not a boolean",
       "tavro ls - list items"},
      {{"ls", "---x"}, "bad flag syntax: ---x", "tavro ls - list items"},
      {{"ls", "--=x"}, "bad flag syntax: --=x", "tavro ls - list items"},
      {{"new", "-d"}, "flag needs an argument: -d", "tavro new - create an item"},
      {{"new", "t", "--project"},
       "flag needs an argument: --project",
       "tavro new - create an item"},
      {{"agent", "run", "--interval", "10"},
       "invalid value \"10\" for flag --interval: missing unit in duration \"10\"",
       "tavro agent run"},
      {{"agent", "run", "--interval=1x"},
       "invalid value \"1x\" for flag --interval: unknown unit \"x\" in duration \"1x\"",
       "tavro agent run"},
      // A subcommand sees its ancestors' flags, not its siblings'.
      {{"ws", "ls", "--limit", "3"}, "flag provided but not defined: --limit", "tavro ws ls"},
      {{"ws", "--bogus"},
       "flag provided but not defined: --bogus",
       "tavro ws - signed-in workspaces"},
      {{"--bogus", "ls"}, "flag provided but not defined: --bogus", "tavro - Tavro work tracker"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Line(c.words));
    Outcome o = RunLine(c.words);
    ASSERT_FALSE(o.status);
    EXPECT_EQ(o.status.error().Text(), c.error);
    EXPECT_NE(o.status.error().As<UsageError>(), nullptr);
    // Only the text before USAGE: is compared, which pins the error line, the blank line and the
    // NAME section.
    EXPECT_EQ(o.err.substr(0, o.err.find("USAGE:")),
              "Incorrect Usage: " + c.error + "\n\nNAME:\n   " + c.help_of + "\n\n");
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(o.seen);
  }
}

// A bad environment value names its variable in the error, but it is not a UsageError and Run
// prints no help for it.
TEST(Cli, BadEnvironmentValueFailsWithoutUsageComplaint) {
  Outcome o = RunLine({"agent", "run"}, {{"TEST_INTERVAL", "soon"}});
  ASSERT_FALSE(o.status);
  EXPECT_EQ(o.status.error().Text(),
            "invalid value \"soon\" for flag --interval from $TEST_INTERVAL: invalid duration "
            "\"soon\"");
  EXPECT_EQ(o.status.error().As<UsageError>(), nullptr);
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(o.seen);
}

// Run passes an action's error through as is: not wrapped as a UsageError and with nothing written
// to stderr.
TEST(Cli, ActionErrorsComeBackUnchanged) {
  Outcome o = RunLine({"boom"});
  ASSERT_FALSE(o.status);
  EXPECT_TRUE(o.status.error().Is(Boom()));
  EXPECT_EQ(o.status.error().As<UsageError>(), nullptr);
  EXPECT_EQ(o.err, "");
}

// An unknown command word, after flags, under a group, after help or h, or after --, makes Run
// return exit code 3 as a value, not an error, with a No help topic line on stderr and no action
// run.
TEST(Cli, WordsNamingNoCommand) {
  const Words cases[] = {
      {"bogus"},
      {"--json", "bogus", "ls"},
      {"ws", "bogus"},
      {"item", "bogus", "list"},
      {"help", "bogus"},
      {"h", "bogus"},
      {"help", "ws", "bogus"},
      {"ws", "help", "bogus"},
      {"help", "ls", "bogus"},
      {"--", "bogus"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(Line(words));
    Outcome o = RunLine(words);
    ASSERT_TRUE(o.status) << o.status.error().Text();
    EXPECT_EQ(*o.status, 3);
    EXPECT_EQ(o.err, "No help topic for 'bogus'\n");
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(o.seen);
  }
}

// A group with no subcommand, help or h, or -h or --help anywhere on the line prints that
// command's help to stdout with code 0; an alias resolves to the canonical name in the NAME line,
// so item new shows create.
TEST(Cli, HelpPages) {
  struct Case {
    Words words;
    std::string name_line;
  } cases[] = {
      {{}, "tavro - Tavro work tracker"},
      {{"--help"}, "tavro - Tavro work tracker"},
      {{"help"}, "tavro - Tavro work tracker"},
      {{"ws"}, "tavro ws - signed-in workspaces"},
      {{"item"}, "tavro item - work items"},
      {{"agent", "--json"}, "tavro agent"},
      {{"help", "ws"}, "tavro ws - signed-in workspaces"},
      {{"help", "ws", "list"}, "tavro ws ls"},
      {{"ws", "help"}, "tavro ws - signed-in workspaces"},
      {{"ws", "h", "use"}, "tavro ws use"},
      {{"ls", "--help"}, "tavro ls - list items"},
      {{"-h", "ls"}, "tavro ls - list items"},
      {{"ls", "-p", "X", "-h"}, "tavro ls - list items"},
      {{"item", "new", "-h"}, "tavro item create - create an item"},
      {{"help", "item", "ls"}, "tavro item list - list items"},
      {{"help", "help"}, "tavro help - show the commands, or the help of one command"},
      {{"help", "completion"},
       "tavro completion - write the shell completion script (bash, zsh, fish, pwsh)"},
      {{"completion"},
       "tavro completion - write the shell completion script (bash, zsh, fish, pwsh)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Line(c.words));
    Outcome o = RunLine(c.words);
    ASSERT_TRUE(o.status) << o.status.error().Text();
    EXPECT_EQ(*o.status, 0);
    // Only the NAME section is pinned here; HelpText checks whole pages.
    EXPECT_TRUE(o.out.starts_with("NAME:\n   " + c.name_line + "\n\n")) << o.out;
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(o.seen);
  }
}

// secret is hidden and completion is left out of the root's command list, though help completion
// still prints its page.
TEST(Cli, RootHelpLeavesHiddenCommandsOut) {
  Outcome o = RunLine({});
  // A newline and three spaces before ws match a command row, so this cannot be satisfied by the
  // --ws flag alone.
  EXPECT_NE(o.out.find("\n   ws "), std::string::npos);
  EXPECT_EQ(o.out.find("secret"), std::string::npos);
  EXPECT_EQ(o.out.find("completion"), std::string::npos);
}

// --version and -v print the program name and version with code 0, even after a subcommand word,
// and run no action.
TEST(Cli, Version) {
  for (const Words& words : {Words{"--version"}, Words{"-v"}, Words{"ws", "-v"}}) {
    SCOPED_TRACE(Line(words));
    Outcome o = RunLine(words);
    ASSERT_TRUE(o.status);
    EXPECT_EQ(*o.status, 0);
    EXPECT_EQ(o.out, "tavro version abc123\n");
    EXPECT_FALSE(o.seen);
  }
  // Without a version there is no such flag.
  Command bare{.name = "t", .action = [](const Context&, Invocation&) -> Status { return {}; }};
  // A root without a version has no -v flag, so -v is an unknown flag.
  Outcome o = RunTree(bare, {"t", "-v"});
  ASSERT_FALSE(o.status);
  EXPECT_EQ(o.status.error().Text(), "flag provided but not defined: -v");
}

// With the marker last, Run calls the reached command's complete handler instead of its action,
// even when the line so far would fail to parse; args hold what parsed before the marker.
TEST(Cli, CompletionCallsTheCommandsHandler) {
  struct Case {
    Words words;
    std::string name;
    Words args;
  } cases[] = {
      {{"ls", "-p"}, "ls", {}},
      {{"ls", "-p", "X", "q"}, "ls", {"q"}},
      {{"item", "list", "x"}, "list", {"x"}},
      // A line that does not parse yet still reaches the command.
      {{"ls", "--limit", "abc"}, "ls", {}},
      {{"ls", "--bogus"}, "ls", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Line(c.words));
    Outcome o = RunCompletion(c.words);
    ASSERT_TRUE(o.status);
    EXPECT_EQ(*o.status, 0);
    ASSERT_TRUE(o.seen);
    EXPECT_TRUE(o.seen->completing);
    EXPECT_EQ(o.seen->name, c.name);
    EXPECT_EQ(o.seen->args, c.args);
    EXPECT_EQ(o.out, "from ls\n");
    EXPECT_EQ(o.err, "");
  }
}

// CommandLine gives the handler the whole argv, program path and marker included; the action fails
// if reached, so a successful run shows it was not.
TEST(Cli, CompletionHandlerSeesTheWholeLine) {
  Words line;
  Command root{.name = "t",
               .commands = {{.name = "go",
                             .flags = {{.name = "project", .aliases = {"p"}}},
                             .action = [](const Context&, Invocation&) -> Status {
                               return Fail("the action must not run");
                             },
                             .complete = [&](const Context&,
                                             Invocation& inv) { line = inv.CommandLine(); }}},
               .shell_completion = true};
  Words args{"t", "go", "-p", std::string(kCompletionMarker)};
  ASSERT_TRUE(RunTree(root, args).status);
  EXPECT_EQ(line, args);
}

// Without a complete handler, Run writes candidates one per line: subcommands then help, or for a
// word starting with -, the command's flags, then its ancestors', then help and version, filtered
// by the typed prefix.
TEST(Cli, DefaultCompletion) {
  struct Case {
    Words words;
    std::string out;
  } cases[] = {
      {{}, "new\nls\nws\nitem\nagent\nboom\nhelp\n"},
      {{"ws"}, "ls\nuse\nhelp\n"},
      {{"ws", "use"}, ""},
      {{"new", "--pr"}, "--project\n"},
      {{"new", "-"},
       "--project\n-p\n--label\n-l\n--description\n-d\n--yes\n-y\n--server\n--ws\n--json\n"
       "--help\n-h\n--version\n-v\n"},
      {{"ws", "use", "--"}, "--server\n--ws\n--json\n--help\n--version\n"},
      {{"--j"}, "--json\n"},
      {{"help"}, ""},
      // A flag that waits for its value gets no flag as that value, and no
      // subcommand either; the shells fall back to file names.
      {{"new", "--project"}, ""},
      {{"new", "-d"}, ""},
      {{"new", "-label"}, ""},
      {{"--server"}, ""},
      {{"ws", "--ws"}, ""},
      {{"agent", "run", "--dir"}, ""},
      {{"agent", "run", "--interval"}, ""},
      {{"agent", "run", "--arg"}, ""},
      // A boolean flag takes no value: the word is the flag, being typed.
      {{"new", "--yes"}, "--yes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Line(c.words));
    Outcome o = RunCompletion(c.words);
    ASSERT_TRUE(o.status);
    EXPECT_EQ(*o.status, 0);
    EXPECT_EQ(o.out, c.out);
    // Nothing was recorded, so the default completion wrote its candidates without running any
    // action.
    EXPECT_FALSE(o.seen);
  }
}

// Each script must mention the program and the marker word, and must contain none of the @PROG@,
// @FUNC@ and @MARKER@ tokens.
TEST(Cli, CompletionScripts) {
  for (const char* shell : {"bash", "zsh", "fish", "pwsh"}) {
    SCOPED_TRACE(shell);
    Outcome o = RunLine({"completion", shell});
    ASSERT_TRUE(o.status);
    EXPECT_EQ(*o.status, 0);
    EXPECT_NE(o.out.find("tavro"), std::string::npos);
    EXPECT_NE(o.out.find("--generate-shell-completion"), std::string::npos);
    EXPECT_EQ(o.out.find("@PROG@"), std::string::npos);
    EXPECT_EQ(o.out.find("@FUNC@"), std::string::npos);
    EXPECT_EQ(o.out.find("@MARKER@"), std::string::npos);
  }
  Outcome bash = RunLine({"completion", "bash"});
  // bash registers the function with -o default and -o bashdefault, so when no candidate comes
  // back bash falls back to its own completion, such as file names.
  EXPECT_NE(bash.out.find("complete -o bashdefault -o default -F _tavro_complete tavro\n"),
            std::string::npos);
  Outcome pwsh = RunLine({"completion", "pwsh"});
  EXPECT_NE(pwsh.out.find("& $program @rest '--generate-shell-completion'"), std::string::npos);
}

// Without shell_completion on the root, the marker is an unknown flag, and completion is an
// unknown command that yields exit code 3.
TEST(Cli, CompletionOnlyWhenTheRootAsksForIt) {
  Command root{.name = "t",
               .commands = {{.name = "go",
                             .action = [](const Context&, Invocation&) -> Status { return {}; }}}};
  Outcome o = RunTree(root, {"t", "go", std::string(kCompletionMarker)});
  ASSERT_FALSE(o.status);
  EXPECT_EQ(o.status.error().Text(), "flag provided but not defined: --generate-shell-completion");
  o = RunTree(root, {"t", "completion", "bash"});
  ASSERT_TRUE(o.status);
  EXPECT_EQ(*o.status, 3);
}

// The page layout, on a tree small enough to read.
TEST(Cli, HelpText) {
  // Pins whole pages: names and aliases joined by commas, option columns padded to the widest
  // entry plus two spaces, defaults after the usage with text values quoted and numbers bare,
  // environment variables in brackets, and hidden commands left out.
  Command root{
      .name = "tool",
      .usage = "does things",
      .flags = {{.name = "ws", .usage = "workspace", .env_var = "TOOL_WS"},
                {.kind = FlagKind::kBool, .name = "json", .usage = "machine-readable output"}},
      .commands =
          {
              {.name = "ls",
               .aliases = {"list"},
               .usage = "list items",
               .args_usage = "[TQL]",
               .flags = {{.name = "project", .aliases = {"p"}, .usage = "project code"},
                         {.kind = FlagKind::kInt,
                          .name = "limit",
                          .usage = "how many",
                          .default_value = "50"},
                         {.name = "dir", .usage = "where", .default_value = "."},
                         {.kind = FlagKind::kStringList, .name = "tag", .aliases = {"t"}}},
               .action = [](const Context&, Invocation&) -> Status { return {}; }},
              {.name = "ws",
               .usage = "workspaces",
               .commands = {{.name = "use", .usage = "switch"}}},
              {.name = "secret", .hidden = true},
          },
      .version = "1.0",
  };
  // Prepends the program path; each page here is expected to succeed.
  auto help = [&](Words words) {
    words.insert(words.begin(), "tool");
    Outcome o = RunTree(root, words);
    EXPECT_TRUE(o.status);
    return o.out;
  };

  // VERSION appears because version is set, and help, h and the --help and --version flags are
  // added to the root's own commands and flags.
  EXPECT_EQ(help({}),
            "NAME:\n"
            "   tool - does things\n"
            "\n"
            "USAGE:\n"
            "   tool [global options] command [command options] [arguments...]\n"
            "\n"
            "VERSION:\n"
            "   1.0\n"
            "\n"
            "COMMANDS:\n"
            "   ls, list  list items\n"
            "   ws        workspaces\n"
            "   help, h   show the commands, or the help of one command\n"
            "\n"
            "GLOBAL OPTIONS:\n"
            "   --ws value     workspace [$TOOL_WS]\n"
            "   --json         machine-readable output\n"
            "   --help, -h     show help\n"
            "   --version, -v  print the version\n");

  // Reached through the alias list, the page still names ls; its OPTIONS end with --help, while
  // GLOBAL OPTIONS lists only the root's own flags, without help or version.
  EXPECT_EQ(help({"list", "--help"}),
            "NAME:\n"
            "   tool ls - list items\n"
            "\n"
            "USAGE:\n"
            "   tool ls [command options] [TQL]\n"
            "\n"
            "OPTIONS:\n"
            "   --project value, -p value  project code\n"
            "   --limit value              how many (default: 50)\n"
            "   --dir value                where (default: \".\")\n"
            "   --tag value, -t value\n"
            "   --help, -h                 show help\n"
            "\n"
            "GLOBAL OPTIONS:\n"
            "   --ws value  workspace [$TOOL_WS]\n"
            "   --json      machine-readable output\n");

  // A group's usage puts command before its options, and its command list ends with help, h as the
  // root's does.
  EXPECT_EQ(help({"ws"}),
            "NAME:\n"
            "   tool ws - workspaces\n"
            "\n"
            "USAGE:\n"
            "   tool ws command [command options] [arguments...]\n"
            "\n"
            "COMMANDS:\n"
            "   use      switch\n"
            "   help, h  show the commands, or the help of one command\n"
            "\n"
            "OPTIONS:\n"
            "   --help, -h  show help\n"
            "\n"
            "GLOBAL OPTIONS:\n"
            "   --ws value  workspace [$TOOL_WS]\n"
            "   --json      machine-readable output\n");
}

}  // namespace
}  // namespace tavro::cli

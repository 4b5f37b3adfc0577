// The command line of tavro-tui: the plain flag parser, case by case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/tavro-tui/flags.h"

namespace tavro::tui {
namespace {

// ParseFlags starts from the given environment defaults and overrides them field by field. "-ws="
// sets ws to empty. One or two dashes are accepted, with values after a blank or "=". Parsing
// stops at the first non-flag, "--" or "-", so a later -version is ignored. Help gives kHelp;
// malformed input gives kBad with a complaint.
TEST(TuiFlags, Parsing) {
  const Flags env{.server = "https://env/v1", .ws = "envws"};
  struct Case {
    std::vector<std::string> args;
    Parsed::Outcome outcome;
    Flags want;
    std::string complaint;
  };
  const Case cases[] = {
      {{}, Parsed::kRun, env, ""},
      {{"-server", "https://flag/v1"},
       Parsed::kRun,
       {.server = "https://flag/v1", .ws = "envws"},
       ""},
      {{"--server=https://x/v1", "-ws=acme"},
       Parsed::kRun,
       {.server = "https://x/v1", .ws = "acme"},
       ""},
      {{"-ws="}, Parsed::kRun, {.server = "https://env/v1"}, ""},
      {{"-no-browser"},
       Parsed::kRun,
       {.server = "https://env/v1", .ws = "envws", .no_browser = true},
       ""},
      {{"-no-browser=false"}, Parsed::kRun, env, ""},
      {{"--version=T"},
       Parsed::kRun,
       {.server = "https://env/v1", .ws = "envws", .version = true},
       ""},
      {{"stray", "-version"}, Parsed::kRun, env, ""},
      {{"--", "-version"}, Parsed::kRun, env, ""},
      {{"-", "-version"}, Parsed::kRun, env, ""},
      {{"-h"}, Parsed::kHelp, env, ""},
      {{"--help"}, Parsed::kHelp, env, ""},
      {{"-nope"}, Parsed::kBad, env, "flag provided but not defined: -nope"},
      {{"-server"}, Parsed::kBad, env, "flag needs an argument: -server"},
      {{"-version=maybe"},
       Parsed::kBad,
       env,
       "invalid boolean value \"maybe\" for -version: parse error"},
      {{"---ws", "x"}, Parsed::kBad, env, "bad flag syntax: ---ws"},
      {{"-=x"}, Parsed::kBad, env, "bad flag syntax: -=x"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    const Parsed p = ParseFlags(c.args, env);
    EXPECT_EQ(p.outcome, c.outcome);
    EXPECT_EQ(p.complaint, c.complaint);
    // Parsed flags are compared only when the outcome is kRun.
    if (c.outcome != Parsed::kRun) continue;
    EXPECT_EQ(p.flags.server, c.want.server);
    EXPECT_EQ(p.flags.ws, c.want.ws);
    EXPECT_EQ(p.flags.no_browser, c.want.no_browser);
    EXPECT_EQ(p.flags.version, c.want.version);
  }
}

// A default appears only for a field the environment sets: ws shows "acme", while the empty server
// shows none.
TEST(TuiFlags, TheListingShowsTheDefaultsFromTheEnvironment) {
  EXPECT_EQ(Usage({.ws = "acme"}),
            "Usage of tavro-tui:\n"
            "  -server string\n    \tAPI base URL (…/v1)\n"
            "  -ws string\n    \tworkspace slug (default \"acme\")\n"
            "  -no-browser\n    \tprint the sign-in address and paste the code\n"
            "  -version\n    \tprint the version\n");
}

}  // namespace
}  // namespace tavro::tui

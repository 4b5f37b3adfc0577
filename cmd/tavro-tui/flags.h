// The command line of tavro-tui: four single-dash flags read by a plain
// parser. A flag is written with one or two dashes; a text flag takes the
// next argument or a value after "="; a boolean flag stands alone or takes
// true or false after "="; parsing stops at the first argument that is not
// a flag, or after "--", and what follows is ignored.
#pragma once

#include <string>
#include <vector>

namespace tavro::tui {

struct Flags {
  std::string server;  // -server; default TAVRO_SERVER
  std::string ws;      // -ws; default TAVRO_WS
  bool no_browser = false;
  bool version = false;
};

struct Parsed {
  enum Outcome { kRun, kHelp, kBad };
  Outcome outcome = kRun;
  Flags flags;
  std::string complaint;  // for kBad: one line, no line break
};

// Parses `args` (without the program name) over `defaults`.
Parsed ParseFlags(const std::vector<std::string>& args, const Flags& defaults);

// The listing of the flags, each with its usage text and the default that
// the environment gave it, for the error stream.
std::string Usage(const Flags& defaults);

}  // namespace tavro::tui

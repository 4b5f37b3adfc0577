/*
 * Reads the tavro-tui command line against one fixed table of four flags, each of which names the
 * Flags member it writes through a member pointer. ParseFlags copies the defaults, then walks the
 * arguments from the left and overwrites a member for each flag it finds, returning at the first
 * error or help request. Usage walks the same table in the same order, so the listing and the
 * parser cannot disagree.
 */
#include "cmd/tavro-tui/flags.h"

#include <optional>
#include <string_view>

namespace tavro::tui {

namespace {

// Exactly one of `text` and `boolean` is set, matching `is_bool`; Usage reads only `text`, so a
// boolean flag never shows a default.
struct FlagDef {
  std::string_view name;
  bool is_bool;
  std::string_view usage;
  std::string Flags::*text;
  bool Flags::*boolean;
};

constexpr FlagDef kFlags[] = {
    {"server", false, "API base URL (…/v1)", &Flags::server, nullptr},
    {"ws", false, "workspace slug", &Flags::ws, nullptr},
    {"no-browser", true, "print the sign-in address and paste the code", nullptr,
     &Flags::no_browser},
    {"version", true, "print the version", nullptr, &Flags::version},
};

const FlagDef* Find(std::string_view name) {
  for (const FlagDef& f : kFlags)
    if (f.name == name) return &f;
  return nullptr;
}

// The texts that strconv.ParseBool would accept.
int ParseBool(std::string_view v) {
  // 1 for a true text, 0 for a false one, -1 for anything else: "yes" or "" gives -1.
  for (std::string_view t : {"1", "t", "T", "true", "TRUE", "True"})
    if (v == t) return 1;
  for (std::string_view f : {"0", "f", "F", "false", "FALSE", "False"})
    if (v == f) return 0;
  return -1;
}

Parsed Bad(std::string complaint) {
  Parsed p;
  p.outcome = Parsed::kBad;
  p.complaint = std::move(complaint);
  return p;
}

}  // namespace

Parsed ParseFlags(const std::vector<std::string>& args, const Flags& defaults) {
  Parsed out;
  out.flags = defaults;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // An empty argument or a lone "-" ends parsing like any other argument that is not a flag.
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") break;
    // Drops one or two dashes; "---x" leaves "-x", which the next check refuses.
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=')
      return Bad("bad flag syntax: " + std::string(arg));
    std::optional<std::string_view> value;
    // Splits at the first '=' only: "-server=a=b" sets server to "a=b".
    if (auto eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const FlagDef* def = Find(name);
    if (!def) {
      // Help is asked only when no flag of that name exists.
      if (name == "h" || name == "help") {
        out.outcome = Parsed::kHelp;
        return out;
      }
      return Bad("flag provided but not defined: -" + std::string(name));
    }
    if (def->is_bool) {
      // A bare boolean flag means true; "-version=false" sets it false.
      const int b = value ? ParseBool(*value) : 1;
      if (b < 0)
        return Bad("invalid boolean value \"" + std::string(*value) + "\" for -" +
                   std::string(name) + ": parse error");
      out.flags.*def->boolean = b == 1;
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) return Bad("flag needs an argument: -" + std::string(name));
      // The next argument is taken even when it starts with a dash: "-ws -server" sets ws to
      // "-server".
      value = args[++i];
    }
    out.flags.*def->text = std::string(*value);
  }
  return out;
}

std::string Usage(const Flags& defaults) {
  std::string out = "Usage of tavro-tui:\n";
  for (const FlagDef& f : kFlags) {
    out += "  -";
    out += f.name;
    if (!f.is_bool) out += " string";
    out += "\n    \t";
    out += f.usage;
    if (f.text && !(defaults.*f.text).empty()) out += " (default \"" + defaults.*f.text + "\")";
    out += '\n';
  }
  return out;
}

}  // namespace tavro::tui

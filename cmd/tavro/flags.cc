/*
 * Builds cli::Flag values of each kind from a name, aliases and a catalogue key. The usage text is
 * looked up in the current language at the moment the flag is made.
 */
#include "cmd/tavro/flags.h"

#include "i18n/i18n.h"

namespace tavro::cmd {

namespace {

cli::Flag MakeFlag(cli::FlagKind kind, std::string name, std::vector<std::string> aliases,
                   std::string_view usage_key) {
  // Designated initialisers leave every other field of cli::Flag at its default value.
  return cli::Flag{.kind = kind,
                   .name = std::move(name),
                   .aliases = std::move(aliases),
                   .usage = i18n::T(usage_key)};
}

}  // namespace

cli::Flag TextFlag(std::string name, std::vector<std::string> aliases, std::string_view usage_key) {
  return MakeFlag(cli::FlagKind::kString, std::move(name), std::move(aliases), usage_key);
}

cli::Flag BoolFlag(std::string name, std::vector<std::string> aliases, std::string_view usage_key) {
  return MakeFlag(cli::FlagKind::kBool, std::move(name), std::move(aliases), usage_key);
}

cli::Flag ListFlag(std::string name, std::vector<std::string> aliases, std::string_view usage_key) {
  return MakeFlag(cli::FlagKind::kStringList, std::move(name), std::move(aliases), usage_key);
}

}  // namespace tavro::cmd

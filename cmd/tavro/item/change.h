// The commands that change one existing item (`edit`, `mv`, `assign`,
// `comment`) or save a link in the workspace's pool (`link`).
#pragma once

#include <string>
#include <string_view>

#include "api/gen/records.h"
#include "cli/cli.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

// The text that `edit` hands to the editor: the title, an empty line and
// the description.
std::string EditorText(const api::Item& item);
std::string EditorText(std::string_view title, std::string_view description);

struct EditedItem {
  std::string title;
  std::string description;
};
// The editor's text read back: the first line after any leading line ends
// is the title, the rest the description, each trimmed.
EditedItem ReadEditorText(std::string_view text);

cli::Command EditCommand(const Env& env);
cli::Command MvCommand(const Env& env);
cli::Command AssignCommand(const Env& env);
cli::Command CommentCommand(const Env& env);
cli::Command LinkCommand(const Env& env);

}  // namespace tavro::cmd

// The commands that bring new work into the workspace: `new` creates an
// item from a title and flags, from the guided form, from a template, or
// from what the workspace's AI model proposes for a text; `add` files a
// capture in the inbox; `templates` lists a project's item templates.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "cli/cli.h"
#include "cmd/tavro/item/lookup.h"
#include "term/form.h"
#include "term/run_form.h"
#include "work/session.h"

namespace tavro::cmd {

// Runs a form with the user until it is submitted or abandoned.
using FormRunner =
    std::function<Status(term::Form& form, const Context& ctx, term::Placement placement)>;
// The text of a command's arguments (ReadText).
using TextReader = std::function<Result<std::string>(const std::vector<std::string>& args)>;

// What the creation commands take from the program's environment.
struct CreateEnv {
  Connector connected;
  TextReader text;
  // Standard input is an interactive terminal: questions may be asked.
  bool tty = false;
  FormRunner run_form;
};

// On the process's terminal, with term::RunForm.
CreateEnv CreateEnvOf(const Env& env);

cli::Command NewCommand(const CreateEnv& env, cli::Completer complete = {});
cli::Command AddCommand(const CreateEnv& env);
cli::Command TemplatesCommand(const CreateEnv& env);

// `new --ai`: the items that the workspace's AI model proposes for `text`,
// listed and, once the user agrees (or --yes does), created one by one.
Status NewFromText(const CreateEnv& env, const Context& ctx, cli::Invocation& inv,
                   work::Session& session, std::string_view text);

// The line that lists one proposal of the AI model: its number from 1, the
// code of its type (empty when unknown), title and priority, and the due
// date when it has one.
std::string ProposalLine(std::size_t number, std::string_view type_code,
                         const api::ItemDraft& draft);

}  // namespace tavro::cmd

// The read side of the item commands: `ls` lists the items a TQL query
// selects, `show` prints one item with its comments, `open` opens its page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/gen/records.h"
#include "base/civil_time.h"
#include "base/error.h"
#include "cli/cli.h"
#include "cmd/tavro/columns.h"
#include "cmd/tavro/item/lookup.h"

namespace tavro::cmd {

// `complete`, when given, completes the query's words.
cli::Command LsCommand(const ItemEnv& env, cli::Completer complete = {});
cli::Command ShowCommand(const ItemEnv& env);
cli::Command OpenCommand(const ItemEnv& env);

// The listing's failure for the first diagnostic of severity "error":
// "TQL start:end code data", the data as map[key:value ...] in key order.
std::optional<Error> QueryError(const json::List<api::Diag>& diags);

// The listing's rows of cells for the columns, the header first.
std::vector<Cells> ItemTable(const std::vector<api::ItemRow>& rows);

// The rows of the item's fields, for the columns.
std::vector<Cells> ItemFields(const api::Item& item);

// The description and the comments that are not deleted, as printed after
// the fields (each piece after an empty line).
std::string ItemNotes(const api::Item& item, const std::vector<api::Comment>& comments);

// `text` trimmed, with two blanks before every line.
std::string Indent(std::string_view text);

}  // namespace tavro::cmd

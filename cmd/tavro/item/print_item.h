// The report of an item that a command has just created or changed.
#pragma once

#include <string_view>

#include "api/gen/records.h"
#include "base/context.h"
#include "base/error.h"
#include "cli/cli.h"
#include "work/session.h"

namespace tavro::cmd {

// With --json the item itself. Otherwise the catalogue text of `key` with
// the item's code and title, then its page address indented on the next
// line; an address that cannot be had is left out, since the item already
// exists and the report must not say otherwise.
Status PrintItem(const Context& ctx, const cli::Invocation& inv, work::Session& session,
                 std::string_view key, const api::Item& item);

}  // namespace tavro::cmd

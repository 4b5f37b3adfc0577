/*
 * Writes the report of an item that a command has just created or changed, either as JSON or as a
 * catalogue line followed by its page address.
 */
#include "cmd/tavro/item/print_item.h"


#include "base/safe_text.h"
#include "cmd/tavro/output.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

Status PrintItem(const Context& ctx, const cli::Invocation& inv, work::Session& session,
                 std::string_view key, const api::Item& item) {
  io::Writer& out = inv.Out();
  if (WantsJSON(inv)) return WriteJSON(out, item);
  out << SafeLine(i18n::T(key, item.Code, item.Title)) << '\n';
  // A failed or empty address lookup is skipped rather than reported.
  if (auto url = session.ItemURL(ctx, item.Code); url && !url->empty())
    out << "  " << SafeLine(*url) << '\n';
  return Written(out);
}

}  // namespace tavro::cmd

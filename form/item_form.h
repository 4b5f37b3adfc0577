// The guided form for a new item: which project, what kind of item, its
// title and text, who owns it, how urgent it is, when it is due and its
// labels, then a last question whether to create it. The form fills the
// caller's NewItem as the user answers; running it, and creating the item,
// are the caller's.
#pragma once

#include <memory>

#include "base/context.h"
#include "base/error.h"
#include "term/form.h"
#include "work/new_item.h"
#include "work/session.h"

namespace tavro::form {

// The form and the answer of its last question. The form writes into
// Confirmed through its address, so an Item stays where it was made: New
// hands it out behind a pointer, and it can be neither copied nor moved.
class OptionRequests;

struct Item {
  std::unique_ptr<term::Form> Form;
  bool Confirmed = true;  // true until the user answers otherwise

  Item() = default;
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;
  // Cancels the option requests still running and waits for them: they use
  // the caller's session, which may go as soon as the form has.
  ~Item();

  std::shared_ptr<OptionRequests> Requests;
};

// Builds the form over `item`, filling in its defaults: an empty Project
// becomes the workspace's current project, else the first project; an
// empty Priority becomes "none". `ctx` also serves the requests that
// compute the type and label options again while the form runs, and
// `session` and `item` must outlive the form.
Result<std::unique_ptr<Item>> New(const Context& ctx, work::Session& session, work::NewItem& item);

}  // namespace tavro::form

// The item detail screen's text: heading, fields, description and comments.
// The comments are rendered once when the item arrives and kept, so that a
// new window size rebuilds the text without the comment list.
#pragma once

#include <vector>

#include "api/gen/records.h"
#include "term/block.h"

namespace tavro::app {

// The comments that are not deleted, each its author, its time in the local
// time zone and its body wrapped to `width` - 2 cells (at least 20).
term::Block CommentsText(const std::vector<api::Comment>& comments, int width);
// The item's text with `comments` (as CommentsText made it); empty for an
// item without a code.
term::Block DetailText(const api::Item& item, const term::Block& comments, int width);

}  // namespace tavro::app

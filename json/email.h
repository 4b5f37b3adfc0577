// Reading one e-mail address as RFC 5322 writes it: a bare addr-spec, a
// display name followed by "<addr-spec>", or a group holding exactly one of
// those, with blanks and parenthesised comments around. Obsolete forms are
// refused. The reading follows the service's runtime, whose check decides
// what a request may carry, including its leniencies (blanks after "@", a
// quoted local part given back without its quotes).
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::email {

// The address part ("local@domain") of `text`, which must hold exactly one
// address.
Result<std::string> ParseAddress(std::string_view text);

}  // namespace tavro::email

// Standard base64 with "=" padding (RFC 4648, section 4).
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro {

std::string EncodeBase64(std::string_view data);

// Strict about the alphabet and the padding; line breaks ("\r", "\n") are
// skipped wherever they stand, as MIME-wrapped text has them.
Result<std::string> DecodeBase64(std::string_view text);

}  // namespace tavro

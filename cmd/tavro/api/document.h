// Reading the service's OpenAPI document into the generic caller's
// catalogue. The document runs to megabytes (over a thousand operations), so
// it is never parsed whole: its parts are cut from the text by their
// punctuation and parsed one at a time, each byte once, and the memory held
// stays near the text's own size.
#pragma once

#include <string_view>
#include <vector>

#include "base/error.h"
#include "cmd/tavro/api/ops.h"

namespace tavro::cmd {

// The operations of a document's text, sorted by ID. The whole text must be
// JSON; what the catalogue reads must have its types. Local references
// ("#/components/parameters/ws") of parameters, their schemas and request
// bodies are followed.
Result<std::vector<ApiOp>> ParseOps(std::string_view document);

}  // namespace tavro::cmd

// The credentials file: tokens by key in one JSON object, for machines whose
// credential store refuses them. It lies beside the configuration file and
// only its owner may read it.
#pragma once

#include <string>

#include "base/error.h"
#include "json/json_types.h"

namespace tavro::creds {

using TokenTable = json::Table<std::string>;

// The file's tokens; a missing file or JSON null is an empty table. Anything
// other than one object of text values (an empty file too) is an error.
Result<TokenTable> ReadTokenFile(const std::string& path);

// Replaces the file as a whole with `tokens` as two-space indented JSON,
// keys in ascending order, no final line feed; folders made for it get 0700,
// the file 0600.
Status WriteTokenFile(const std::string& path, const TokenTable& tokens);

}  // namespace tavro::creds

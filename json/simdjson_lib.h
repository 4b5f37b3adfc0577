// simdjson is opened on the first parse, not at start-up: its shared library
// and its CPU dispatch cost as much as the rest of a program's start, and
// most runs of the programs (help, version, completion scripts) parse no JSON.
#pragma once

#include <string>

#include "base/error.h"

namespace tavro::json {

// Opens the library once; the error says why it could not be.
Status LoadSimdjson();

// The library's text for one of its error codes (`code` is a simdjson::error_code).
std::string SimdjsonErrorMessage(int code);

}  // namespace tavro::json

// The HTTP client that callers get when they bring none of their own.
#pragma once

#include <memory>

#include "api/http.h"

namespace tavro::api { std::shared_ptr<http::Doer> DefaultDoer(); }

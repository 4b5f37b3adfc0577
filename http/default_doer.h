// The doer of a client made without one: the platform's HTTP client with
// its defaults and no overall time-out.
#pragma once

#include <memory>

#include "http/http.h"

namespace tavro::http {

std::shared_ptr<Doer> DefaultDoer();

}  // namespace tavro::http

// Stands in until the curl-based doer exists; a client left with this has
// no way to send, which Client::Send reports as an error.
#include "api/default_doer.h"

namespace tavro::api {

std::shared_ptr<http::Doer> DefaultDoer() { return nullptr; }

}  // namespace tavro::api

// An HTTP doer that adds a bearer token and fixed headers to every request
// before another doer sends it. It keeps no state, so any number of
// requests may pass at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/http.h"

namespace tavro::mcp {

using HeaderTable = std::map<std::string, std::vector<std::string>>;

// `name` as "Content-Type": first letter and each letter after "-" upper
// case, the rest lower case. A name with a byte that cannot be in a header
// name is returned as it is.
std::string CanonicalHeaderName(std::string_view name);

class HeaderTransport : public http::Doer {
 public:
  HeaderTransport(std::shared_ptr<http::Doer> next, std::string token, HeaderTable header)
      : next_(std::move(next)), token_(std::move(token)), header_(std::move(header)) {}

  // Sends a copy of `req` with the headers added after any it has, and
  // "Authorization: Bearer <token>" in place of any it has when the token
  // is not empty; `req` is as it was when Do returns.
  Result<http::Response> Do(http::Request& req) override;

 private:
  std::shared_ptr<http::Doer> next_;
  std::string token_;
  HeaderTable header_;
};

}  // namespace tavro::mcp

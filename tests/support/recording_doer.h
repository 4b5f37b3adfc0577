// An HTTP doer that sends nothing: it keeps every request it is given and
// answers each with a fixed status and body, or fails with a set error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/http.h"

namespace tavro::testing {

struct RecordingDoer : http::Doer {
  std::vector<http::Request> sent;
  int status = 200;
  std::string body = "{}";
  std::optional<tavro::Error> fail;

  Result<http::Response> Do(http::Request& req) override {
    sent.push_back(req);
    if (fail) return Fail(*fail);
    http::Response rsp;
    rsp.status = status;
    rsp.body = std::make_unique<http::StringBody>(body);
    return rsp;
  }
};

}  // namespace tavro::testing

// A doer that keeps every request it is asked to send and answers with a
// fixed status and body, or fails: for tests of what the client hands to
// the network, without a network. Given a next doer, it hands each request
// on after keeping it, and is a tap on a real exchange.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "http/http.h"

namespace tavro::testing {

struct FakeDoer : http::Doer {
  std::vector<http::Request> sent;
  int status = 200;
  std::string body = "{}";
  // When set, makes the body of every answer in place of `body`.
  std::function<std::unique_ptr<http::BodyReader>()> make_body;
  std::optional<tavro::Error> fail;
  std::shared_ptr<http::Doer> next;  // when set, it answers

  Result<http::Response> Do(http::Request& req) override {
    sent.push_back(req);
    if (fail) return Fail(*fail);
    if (next) return next->Do(req);
    http::Response rsp;
    rsp.status = status;
    rsp.body = make_body ? make_body() : std::make_unique<http::StringBody>(body);
    return rsp;
  }
};

}  // namespace tavro::testing

// What the raw REST client holds: the service's base address, the doer that
// sends, and the request editors every request passes through; plus the
// runtime that each generated builder and sender is a call into. The
// generated Client (api/gen/client.h) adds one sender per operation.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/wire.h"
#include "base/context.h"
#include "base/error.h"
#include "http/http.h"

namespace tavro::api {

// May change an outgoing request (in practice its headers) just before it
// is sent; an error stops the request.
using RequestEditorFn = std::function<Status(const Context&, http::Request&)>;
// The editors given to a single call.
using Editors = std::span<const RequestEditorFn>;

class ClientBase {
 public:
  std::string Server;  // always ends in "/" once made by NewClient
  std::shared_ptr<http::Doer> Doer;
  std::vector<RequestEditorFn> RequestEditors;

  // The client's editors, then the call's; the first error ends the run.
  Status applyEditors(const Context& ctx, http::Request& req,
                      std::span<const RequestEditorFn> call_editors) const;

  // What every sender does with its builder's result: pass a builder error
  // on, give the request the call's context, run the editors, and hand the
  // doer's answer back untouched. The caller owns the answer's body.
  Result<http::Response> Send(const Context& ctx, Result<http::Request> built,
                              std::span<const RequestEditorFn> call_editors = {}) const;
};

using ClientSetup = std::function<Status(ClientBase&)>;

// Applies `opts` in order (the first error is returned, with no client),
// then makes the address end in "/". Without a doer from the options the
// client gets http::DefaultDoer(). The address is not parsed until a request is
// built. NewClient (api/gen/client.h) makes a Client this way.
Status SetUpClient(ClientBase& c, std::string server, std::vector<ClientSetup> opts);

ClientSetup WithHTTPClient(std::shared_ptr<http::Doer> doer);
ClientSetup WithRequestEditorFn(RequestEditorFn editor);

// Builds a request for `path_template` ("/v1/ws/{ws}/items/{code}") under
// `server`. `path_values` are wire texts, unescaped, one per slot in order;
// "." and ".." are refused. Without `query` the URL has no query at all.
// A Content-Type header is set only when `content_type` is given.
Result<http::Request> BuildRequest(std::string_view server, std::string_view method,
                                   std::string_view path_template,
                                   std::initializer_list<std::string_view> path_values,
                                   const QueryWriter* query = nullptr,
                                   std::optional<std::string> body = std::nullopt,
                                   std::optional<std::string> content_type = std::nullopt);

// BuildRequest with an encoded JSON body, or the encoder's error.
Result<http::Request> BuildJSONRequest(std::string_view server, std::string_view method,
                                       std::string_view path_template,
                                       std::initializer_list<std::string_view> path_values,
                                       const QueryWriter* query,
                                       Result<std::string> encoded_body);

}  // namespace tavro::api

/*
 * Runtime behind the generated operations. BuildRequest fills a path template with escaped values,
 * resolves it under the server address, and attaches the query and body. Send then runs the
 * editors and hands the request to the doer. SetUpClient prepares the address and doer that both
 * steps rely on.
 */
#include "api/client_base.h"

#include "http/default_doer.h"
#include "http/url.h"

namespace tavro::api {

namespace {

// Puts the escaped values into the template's "{name}" slots, in order.
Result<std::string> FillPath(std::string_view path_template,
                             std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  std::size_t i = 0;
  // Each pass copies the literal text up to the next "{", then the escaped value for that slot;
  // "/v1/ws/{ws}" with "a b" gives "/v1/ws/" followed by the escaped form of "a b".
  while (i < path_template.size()) {
    std::size_t open = path_template.find('{', i);
    if (open == std::string_view::npos) {
      out += path_template.substr(i);
      break;
    }
    std::size_t close = path_template.find('}', open);
    if (close == std::string_view::npos)
      return Fail("path template " + std::string(path_template) + ": unclosed \"{\"");
    // The slot's name is used only in error messages; values are matched to slots by position, not
    // by name.
    std::string_view name = path_template.substr(open + 1, close - open - 1);
    if (value == values.end())
      return Fail("path template " + std::string(path_template) + ": no value for {" +
                  std::string(name) + "}");
    // Escaping cannot keep these from acting as dot segments on the
    // service's side, so they are never sent.
    if (*value == "." || *value == "..")
      return Fail("path parameter " + std::string(name) + ": \"" + std::string(*value) +
                  "\" cannot be sent as a path segment");
    out += path_template.substr(i, open - i);
    out += url::EscapePathSegment(*value);
    ++value;
    // Resumes just past the "}"; a "}" that comes before any "{" is copied as literal text.
    i = close + 1;
  }
  // Leftover values are an error, so every value must have its own slot.
  if (value != values.end())
    return Fail("path template " + std::string(path_template) + ": more values than slots");
  return out;
}

}  // namespace

Status ClientBase::applyEditors(const Context& ctx, http::Request& req,
                            std::span<const RequestEditorFn> call_editors) const {
  // Client-wide editors run before the call's own, so a call's editor sees, and can overwrite,
  // headers the client set.
  for (const auto& edit : RequestEditors)
    if (auto st = edit(ctx, req); !st) return st;
  for (const auto& edit : call_editors)
    if (auto st = edit(ctx, req); !st) return st;
  return {};
}

Result<http::Response> ClientBase::Send(const Context& ctx, Result<http::Request> built,
                                    std::span<const RequestEditorFn> call_editors) const {
  if (!built) return Fail(built.error());
  http::Request& req = *built;
  req.ctx = ctx;
  if (auto st = applyEditors(ctx, req, call_editors); !st) return Fail(st.error());
  // Checked after the editors, so a client without a doer still reports an editor's error first.
  if (!Doer) return Fail("api client has no HTTP doer");
  return Doer->Do(req);
}

Status SetUpClient(ClientBase& c, std::string server, std::vector<ClientSetup> opts) {
  c.Server = std::move(server);
  for (auto& opt : opts)
    if (auto st = opt(c); !st) return st;
  if (!c.Server.ends_with('/')) c.Server += '/';
  if (!c.Doer) c.Doer = http::DefaultDoer();
  return {};
}

ClientSetup WithHTTPClient(std::shared_ptr<http::Doer> doer) {
  return [doer = std::move(doer)](ClientBase& c) -> Status {
    c.Doer = doer;
    return {};
  };
}

ClientSetup WithRequestEditorFn(RequestEditorFn editor) {
  return [editor = std::move(editor)](ClientBase& c) -> Status {
    c.RequestEditors.push_back(editor);
    return {};
  };
}

Result<http::Request> BuildRequest(std::string_view server, std::string_view method,
                                   std::string_view path_template,
                                   std::initializer_list<std::string_view> path_values,
                                   const QueryWriter* query, std::optional<std::string> body,
                                   std::optional<std::string> content_type) {
  auto path = FillPath(path_template, path_values);
  if (!path) return Fail(path.error());
  auto base = url::Parse(server);
  if (!base) return Fail(base.error());
  // "./" keeps the base path in front of the operation's absolute path.
  auto ref = url::Parse("." + *path);
  if (!ref) return Fail(ref.error());
  url::URL target = base->ResolveReference(*ref);
  if (query) {
    // A query writer's error replaces the request, so a parameter that could not be written fails
    // the call before anything is sent.
    if (query->Err()) return Fail(*query->Err());
    // An empty writer sets no query.
    if (!query->empty()) target.query = query->Query();
  }

  http::Request req;
  req.method = std::string(method);
  req.url = target.String();
  req.body = std::move(body);
  if (content_type) req.headers.Set("Content-Type", *content_type);
  return req;
}

Result<http::Request> BuildJSONRequest(std::string_view server, std::string_view method,
                                       std::string_view path_template,
                                       std::initializer_list<std::string_view> path_values,
                                       const QueryWriter* query,
                                       Result<std::string> encoded_body) {
  // The encoder's error is returned before the path is filled or the address parsed.
  if (!encoded_body) return Fail(encoded_body.error());
  return BuildRequest(server, method, path_template, path_values, query,
                      std::move(*encoded_body), "application/json");
}

}  // namespace tavro::api

#include "cmd/tavro/api/call.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

#include "base/ascii.h"
#include "base/safe_text.h"
#include "client/service_error.h"
#include "cmd/tavro/env.h"
#include "cmd/tavro/flags.h"
#include "cmd/tavro/output.h"
#include "cmd/tavro/session.h"
#include "http/url.h"
#include "i18n/i18n.h"
#include "json/json_reader.h"
#include "json/json_record.h"
#include "json/json_writer.h"
#include "json/raw_json.h"

namespace tavro::cmd {

namespace {

using Object = json::Value::Object;

Result<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::string reason = std::strerror(errno);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
    return Fail("open " + path + ": " + reason);
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return Fail("read " + path + ": input/output error");
  return text.str();
}

bool Blank(std::string_view text) { return json::TrimJSON(text).empty(); }

Status Stream(http::BodyReader& body, io::Writer& out) {
  char buf[8192];
  for (;;) {
    auto n = body.Read(buf, sizeof buf);
    if (!n) return Fail(n.error());
    if (*n == 0) return Written(out);
    out << std::string_view(buf, *n);
    if (auto st = WrittenSoFar(out); !st) return st;
  }
}

// Where a call goes: its target ("/v1/...", with its query) resolved under
// the server's address without its final "/v1". The token goes with the
// call, so an address on any other scheme, host or port is refused.
Result<std::string> CallAddress(std::string_view server, std::string_view target) {
  std::string_view root = server;
  if (root.ends_with("/v1")) root.remove_suffix(3);
  auto base = url::Parse(std::string(root) + "/");
  if (!base) return Fail(base.error());
  auto ref = url::Parse("." + std::string(target));
  if (!ref) return Fail(ref.error());
  const url::URL address = base->ResolveReference(*ref);
  if (address.scheme != base->scheme || !ascii::EqualFold(address.Hostname(), base->Hostname()) ||
      address.Port() != base->Port())
    return Fail(i18n::T("api.otherServer", url::Redact(address.String()), url::Redact(server)));
  return address.String();
}

// `path` with every `placeholder` in it replaced by `segment`.
std::string Fill(std::string_view path, std::string_view placeholder, std::string_view segment) {
  std::string filled;
  std::size_t from = 0;
  for (std::size_t at; (at = path.find(placeholder, from)) != std::string_view::npos;
       from = at + placeholder.size()) {
    filled += path.substr(from, at - from);
    filled += segment;
  }
  return filled += path.substr(from);
}

// The placeholders that no parameter names stay in the path as the document
// wrote them, each escaped whole as one segment: a "?", "#" or "/" of its
// name would otherwise start a query, cut off the rest or climb the path.
// The values filled in before are escaped and hold no braces.
std::string EscapePlaceholders(std::string_view path) {
  std::string out;
  for (std::size_t open; (open = path.find('{')) != std::string_view::npos;) {
    const std::size_t close = path.find('}', open);
    if (close == std::string_view::npos) break;
    out += path.substr(0, open);
    out += url::EscapePathSegment(path.substr(open, close + 1 - open));
    path.remove_prefix(close + 1);
  }
  return out += path;
}

Status RunApi(const Env& env, const Context& ctx, cli::Invocation& inv) {
  auto session = ConnectedSession(inv);
  if (!session) return Fail(session.error());
  auto raw = (*session)->Raw();
  if (!raw) return Fail(raw.error());
  auto ops = LoadOps(ctx, *raw);
  if (!ops) return Fail(ops.error());
  const auto& args = inv.Args();
  if (args.empty()) return ListOps(inv.Out(), WantsJSON(inv), *ops);
  auto op = FindOp(*ops, args.front());
  if (!op) return Fail(op.error());
  if (inv.Bool("describe")) return DescribeOp(inv.Out(), WantsJSON(inv), *op);
  auto body = ReadData(inv.String("data"), inv.In());
  if (!body) return Fail(body.error());
  auto call = BuildCall((*session)->slug, {args.begin() + 1, args.end()}, std::move(*body), *op);
  if (!call) return Fail(call.error());
  // The answer is the service's data: for programs it goes out as it came;
  // on a terminal its escape sequences would act, so there it is shown
  // neutralised, its lines and tabs kept.
  return CallOp(ctx, *raw, *call, env.out_tty ? inv.Out() : inv.Out().Verbatim());
}

}  // namespace

Result<std::optional<Object>> ReadData(std::string_view data, io::Reader& in) {
  if (data.empty()) return std::nullopt;
  std::string text;
  if (data == "-") {
    auto all = in.ReadAll();
    if (!all) return Fail(all.error());
    text = std::move(*all);
  } else if (data.starts_with("@")) {
    auto file = ReadFile(std::string(data.substr(1)));
    if (!file) return Fail(file.error());
    text = std::move(*file);
  } else {
    text = std::string(data);
  }
  const std::string bad = i18n::T("api.badData");
  if (Blank(text)) return Fail(Wrap(bad, Error("unexpected end of JSON input")));
  auto doc = json::Parse(text);
  if (!doc) return Fail(Wrap(bad, doc.error()));
  json::Node root = doc->root();
  if (root.is_null()) return std::nullopt;
  if (root.kind() != json::Node::Kind::kObject) {
    json::Decoder d;
    d.TypeMismatch(root, "map[string]interface {}");
    auto st = std::move(d).Finish();
    return Fail(Wrap(bad, st.error()));
  }
  return ToValue(root).as_object();
}

std::string Scalar(const json::Value& v) {
  if (v.is_string()) return v.as_string();
  auto text = json::Encode(v);
  return text ? *text : std::string();
}

Result<ApiCall> BuildCall(std::string_view slug, const std::vector<std::string>& args,
                          std::optional<Object> body, const ApiOp& op) {
  std::map<std::string, json::Value, std::less<>> pairs;
  for (const auto& arg : args) {
    auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return Fail(i18n::T("api.badArg", arg));
    std::string_view text = std::string_view(arg).substr(eq + 1);
    json::Value value{std::string(text)};
    if (auto doc = json::Parse(text)) value = ToValue(doc->root());
    pairs.insert_or_assign(arg.substr(0, eq), std::move(value));
  }
  if (!pairs.contains("ws") && !slug.empty()) pairs.emplace("ws", json::Value(slug));

  // The path is resolved against the server's address when the call is
  // sent; only an absolute one is sure to stay under it.
  if (!op.Path.starts_with('/'))
    return Fail(i18n::T("api.badPath", SafeLine(op.ID), SafeLine(op.Path)));
  std::string path = op.Path;
  std::map<std::string, std::string, std::less<>> query;
  for (const auto& param : op.Params) {
    const std::string placeholder = "{" + param.Name + "}";
    auto pair = pairs.find(param.Name);
    if (pair == pairs.end()) {
      if (param.Required) return Fail(i18n::T("api.missing", SafeLine(param.Name)));
      // Escaped here by its whole name, which may itself hold a "}".
      if (param.In == "path") path = Fill(path, placeholder, url::EscapePathSegment(placeholder));
      continue;
    }
    const std::string text = Scalar(pair->second);
    pairs.erase(pair);
    if (param.In == "path") {
      // Escaping keeps a "/" inside the segment, but these would still name
      // another resource than the operation's: the collection, its parent.
      if (text.empty() || text == "." || text == "..")
        return Fail(i18n::T("api.badPathValue", SafeLine(param.Name), text));
      path = Fill(path, placeholder, url::EscapePathSegment(text));
    } else if (param.In == "query") {
      query[param.Name] = text;
    }
  }
  ApiCall call{.Method = op.Method};
  if (op.Body) {
    if (!body) body.emplace();
    for (auto& [name, value] : pairs) (*body)[name] = std::move(value);
    call.Body = std::move(body);
  } else {
    for (const auto& [name, value] : pairs) query[name] = Scalar(value);
  }
  path = EscapePlaceholders(path);
  char sep = '?';
  for (const auto& [name, value] : query) {
    path += sep;
    path += url::EscapeQuery(name) + '=' + url::EscapeQuery(value);
    sep = '&';
  }
  call.Target = std::move(path);
  return call;
}

Status CallOp(const Context& ctx, const client::Client& raw, const ApiCall& call,
              io::Writer& out) {
  http::Request req;
  if (call.Body) {
    auto text = json::Encode(json::Value(*call.Body));
    if (!text) return Fail(text.error());
    req.body = std::move(*text);
  }
  auto address = CallAddress(raw.BaseURL, call.Target);
  if (!address) return Fail(address.error());
  req.method = call.Method;
  req.url = std::move(*address);
  req.ctx = ctx;
  req.headers.Set("Accept", "application/json, text/event-stream");
  req.headers.Set("Accept-Language", i18n::Lang());
  if (req.body) req.headers.Set("Content-Type", "application/json");
  req.headers.Set("Authorization", "Bearer " + raw.Token);
  if (!raw.HTTP) return Fail("plain client has no HTTP client");
  auto rsp = raw.HTTP->Do(req);
  if (!rsp) return Fail(rsp.error());
  http::BodyCloser closer(rsp->body.get());

  if (rsp->status == 200 && http::HasMediaType(rsp->headers, "text/event-stream")) {
    if (!rsp->body) return Written(out);
    return Stream(*rsp->body, out);
  }
  std::string text;
  if (rsp->body) {
    auto all = http::ReadAll(*rsp->body);
    if (!all) return Fail(all.error());
    text = std::move(*all);
  }
  if (rsp->status < 200 || rsp->status > 299)
    return Fail(client::ErrorFromAnswer(rsp->status, text));
  if (Blank(text)) return {};
  if (json::Parse(text)) out << json::Indent(text, "  ") << '\n';
  else out << text;
  return Written(out);
}

std::vector<cli::Command> ApiCommands(const Env& env) {
  return cli::Commands(cli::Command{
      .name = "api",
      .usage = i18n::T("api.usage"),
      .args_usage = i18n::T("api.args"),
      .flags = {TextFlag("data", {"d"}, "api.data"), BoolFlag("describe", {}, "api.describe")},
      .action = [env](const Context& ctx, cli::Invocation& inv) { return RunApi(env, ctx, inv); },
  });
}

}  // namespace tavro::cmd

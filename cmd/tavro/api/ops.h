// The catalogue of the generic caller: the service's operations as its
// OpenAPI document lists them, read afresh on every `tavro api`.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/text_io.h"
#include "client/plain_client.h"
#include "json/json_reader.h"
#include "json/json_types.h"

namespace tavro::cmd {

// How a local reference to a named schema begins; the name follows it.
inline constexpr std::string_view kSchemaPrefix = "#/components/schemas/";

struct ApiParam {
  std::string Name;
  std::string In;  // "path", "query", or a location that is not sent
  bool Required = false;
  std::string Type;  // empty unless the schema's type is one text
};

struct ApiOp {
  std::string ID;
  std::string Method;  // upper case
  std::string Path;    // with its {name} placeholders; begins with /v1
  std::string Summary;
  std::string Description;
  std::vector<ApiParam> Params;
  // The JSON body's schema as the document writes it (a JSON object); null
  // for an operation without one. Operations whose bodies name the same
  // component schema share its text.
  std::shared_ptr<const std::string> Body;
  std::vector<std::string> Required;
};

// Every operation of the service, sorted by ID.
Result<std::vector<ApiOp>> LoadOps(const Context& ctx, const client::Client& raw);

// The operation whose ID is `name`, else the one whose ID ends in "." and
// `name`. The IDs that an ambiguous name lists stay on the error's line.
Result<ApiOp> FindOp(const std::vector<ApiOp>& ops, std::string_view name);

Status ListOps(io::Writer& out, bool as_json, const std::vector<ApiOp>& ops);
Status DescribeOp(io::Writer& out, bool as_json, const ApiOp& op);

// A schema's short type name; "any" when it names none.
std::string SchemaType(const json::Value::Object* schema);
// The word that marks a required input, or nothing.
std::string Mark(bool required);

// A parsed value with every number held as a double, as the caller's
// values are.
json::Value ToValue(json::Node n);
// A JSON value as a line of text shows it.
std::string ValueText(const json::Value& v);

}  // namespace tavro::cmd

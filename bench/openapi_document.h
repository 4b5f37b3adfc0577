// A generated OpenAPI document of real size for the generic caller's
// benchmark: 1,223 operations in some 13 MB, written the way large documents
// are (parameters and bodies by reference, component schemas of dozens of
// described properties, every answer with an example).
#pragma once

#include <string>

namespace tavro::bench {

// 244 resources at five operations each give 1,220 operations, and the system paths add the other
// three.
constexpr int kResources = 244;  // five operations each, and three more
constexpr int kExampleRows = 25;  // rows in each list answer's example
// With the twelve entries of kProps, three variants give each schema its 36 properties.
constexpr int kVariants = 3;      // copies of each property in a schema

// Names schemas, tags and operations alike: Name(7) is "Thing7", and its input schema is
// "Thing7Input".
inline std::string Name(int k) { return "Thing" + std::to_string(k); }

// A schema of three dozen properties, some by reference, all described.
inline void AppendSchema(std::string& out, int k, bool input) {
  // Writes a whole member, key and object, so the caller puts the comma before it; `input` changes
  // only the key, never the body.
  out += '"' + Name(k) + (input ? "Input" : "") + R"(":{"type":"object","description":"A )" +
         Name(k) + R"( as the service keeps it, with its owner, state and history.",)" +
         R"("required":["title","state"],"properties":{)";
  // Each entry pairs a property name with the inside of its schema, without braces; the loop below
  // wraps it and adds the long description.
  static const char* const kProps[][2] = {
      {"title", R"("type":"string","maxLength":500)"},
      {"description", R"("type":["string","null"])"},
      {"state", R"("$ref":"#/components/schemas/State")"},
      {"ownerId", R"("type":["integer","null"],"format":"int64")"},
      {"due", R"("type":["string","null"],"format":"date")"},
      {"priority", R"("type":"string","enum":["none","low","medium","high","urgent"])"},
      {"labels", R"("type":"array","items":{"$ref":"#/components/schemas/Label"})"},
      {"createdAt", R"("type":"string","format":"date-time")"},
      {"updatedAt", R"("type":"string","format":"date-time")"},
      {"attr", R"("type":"object","additionalProperties":true)"},
      {"order", R"("type":"string")"},
      {"isPrivate", R"("type":"boolean")"},
  };
  // Each property also in a few variants, as records that grew over the
  // years have them.
  for (int variant = 0; variant < kVariants; ++variant) {
    // Variant 0 keeps the bare name and later ones append their number, so "title" comes out as
    // title, title1 and title2.
    for (const auto& [name, schema] : kProps) {
      // The first property follows the "properties":{ just written, so only the later ones get a
      // comma.
      if (out.back() != '{') out += ',';
      out += '"' + std::string(name) + (variant ? std::to_string(variant) : "") + "\":{" + schema +
             R"(,"description":"The )" + name + " of the " + Name(k) +
             R"(. Set by the service when the record is made and changed by the operations that )"
             R"(say so; a member without the right to see it gets null. Older clients may still )"
             R"(send the field under its former name, which the service reads the same way.","deprecated":false,"readOnly":false})";
    }
  }
  out += "}}";
}

// The fields mirror the schema's variant-0 properties; for k = 3, i = 2 the row has id 9002 and
// code "R3-2".
inline void AppendExampleRow(std::string& out, int k, int i) {
  out += R"({"id":)" + std::to_string(9000 + i) + R"(,"code":"R)" + std::to_string(k) + "-" +
         std::to_string(i) + R"(","title":"Login fails after the SSO redirect on screen )" +
         std::to_string(i) +
         R"(","description":"Steps: open the app, sign in through SSO, come back; the screen stays blank.",)"
         R"("state":{"id":29,"name":"In progress","category":"in_progress","color":"#f5a524"},)"
         R"("ownerId":21,"due":"2024-04-12","priority":"high","labels":[{"id":3,"name":"bug",)"
         R"("color":"#e5484d"},{"id":4,"name":"ios","color":"#3e63dd"}],)"
         R"("createdAt":"2024-03-18T09:12:44.12Z","updatedAt":"2024-03-20T14:05:09.000123Z",)"
         R"("attr":{"severity":"S2","points":3},"order":"a)" +
         std::to_string(i) + R"(","isPrivate":false})";
}

// The three closing braces end the media type, the content and the answer object.
inline std::string Answer(const std::string& schema, const std::string& example) {
  return R"({"description":"The answer.","content":{"application/json":{"schema":)" + schema +
         R"(,"example":)" + example + "}}}";
}

// Each of the seven failure answers begins with a comma, so the result can only follow another
// member, here the "200" one.
inline std::string Errors() {
  std::string out;
  for (const char* code : {"400", "401", "403", "404", "409", "422", "500"})
    out += ",\"" + std::string(code) +
           R"(":{"description":"A failure.","content":{"application/json":{"schema":{"$ref":"#/components/schemas/Error"},)"
           R"("example":{"code":"invalid","message":"The request cannot be carried out as sent.","data":{"field":"title","why":"too long"}}}}})";
  return out;
}

inline void AppendOp(std::string& out, int k, const std::string& verb, const std::string& method,
              bool item, bool body, const std::string& answer) {
  // Writes the member keyed by the HTTP method; for k = 3 and verb "list" the operationId is
  // "r3.listThing3", and the verb also fills the summary and description.
  out += '"' + method + R"(":{"operationId":"r)" + std::to_string(k) + "." + verb + Name(k) +
         R"(","summary":")" + verb + " a " + Name(k) + R"(","description":")" + verb + " a " +
         Name(k) +
         R"( of the workspace. Needs the member role or more; a guest sees only what is shared with them. The answer carries the record as it is after the change.","tags":[")" +
         Name(k) + R"("],"parameters":[{"$ref":"#/components/parameters/ws"})";
  // Item operations take the record's code; collection operations take limit, offset and an inline
  // q instead.
  if (item) out += R"(,{"$ref":"#/components/parameters/code"})";
  else out += R"(,{"$ref":"#/components/parameters/limit"},{"$ref":"#/components/parameters/offset"},{"name":"q","in":"query","description":"Text to search for.","schema":{"type":"string"}})";
  out += ']';
  if (body)
    out += R"(,"requestBody":{"required":true,"content":{"application/json":{"schema":{"$ref":"#/components/schemas/)" +
           Name(k) + R"(Input"}}}})";
  // The success answer comes first and the failures after it; "}}" closes responses and the
  // operation.
  out += R"(,"responses":{"200":)" + answer + Errors() + "}}";
}

// The document, generated once.
inline const std::string& OpenAPIDocument() {
  // Built on the first call only; every later call returns the same string.
  static const std::string doc = [] {
    std::string out = R"({"openapi":"3.1.0","info":{"title":"Service","version":"1"},"paths":{)";
    for (int k = 0; k < kResources; ++k) {
      const std::string ref = R"({"$ref":"#/components/schemas/)" + Name(k) + R"("})";
      // `row` is one example row (i = 1) for single-record answers; `rows` is a JSON array of
      // kExampleRows rows, i from 0 to 24.
      std::string row, rows = "[";
      AppendExampleRow(row, k, 1);
      for (int i = 0; i < kExampleRows; ++i) {
        if (i) rows += ',';
        AppendExampleRow(rows, k, i);
      }
      rows += ']';
      // The single answer is shared by create, get, update and delete; the list answer goes to
      // list only.
      const std::string one = Answer(ref, row);
      const std::string list = Answer(R"({"type":"array","items":)" + ref + "}", rows);
      if (k) out += ',';
      // The collection path, such as /v1/ws/{ws}/r3, holds list and create; its ws parameter is
      // given at path level as well as in each operation.
      out += R"("/v1/ws/{ws}/r)" + std::to_string(k) + R"(":{"parameters":[{"$ref":"#/components/parameters/ws"}],)";
      AppendOp(out, k, "list", "get", false, false, list);
      out += ',';
      AppendOp(out, k, "create", "post", false, true, one);
      // Closes the collection path and opens the item path, which has no path-level parameters and
      // holds get, update and delete.
      out += R"(},"/v1/ws/{ws}/r)" + std::to_string(k) + R"(/{code}":{)";
      AppendOp(out, k, "get", "get", true, false, one);
      out += ',';
      AppendOp(out, k, "update", "patch", true, true, one);
      out += ',';
      AppendOp(out, k, "delete", "delete", true, false, one);
      out += '}';
    }
    // Two gets and a head with empty responses; the leading comma needs at least one resource path
    // before it, and the string's end closes the paths object.
    out += R"(,"/v1/system/version":{"get":{"operationId":"system.version","summary":"Version","responses":{}}},)"
           R"("/v1/system/health":{"get":{"operationId":"system.health","summary":"Health","responses":{}},)"
           R"("head":{"operationId":"system.ping","summary":"Ping","responses":{}}}},)";
    // The shared parameters, the answer and the three small schemas come first, so each resource
    // schema below takes a comma in front.
    out += R"("components":{"parameters":{)"
           R"("ws":{"name":"ws","in":"path","required":true,"description":"The workspace's slug.","schema":{"type":"string"}},)"
           R"("code":{"name":"code","in":"path","required":true,"description":"The record's code.","schema":{"type":"string"}},)"
           R"("limit":{"name":"limit","in":"query","description":"At most this many.","schema":{"type":"integer"}},)"
           R"("offset":{"name":"offset","in":"query","description":"Skip this many.","schema":{"type":"integer"}}},)"
           R"("responses":{"Error":{"description":"A failure.","content":{"application/json":{"schema":{"$ref":"#/components/schemas/Error"}}}}},)"
           R"("schemas":{"Error":{"type":"object","properties":{"code":{"type":"string"},"message":{"type":"string"}}},)"
           R"("State":{"type":"object","properties":{"id":{"type":"integer"},"name":{"type":"string"}}},)"
           R"("Label":{"type":"object","properties":{"id":{"type":"integer"},"name":{"type":"string"}}})";
    // Two schemas per resource, the stored one and its Input: 488 in all.
    for (int k = 0; k < kResources; ++k) {
      out += ',';
      AppendSchema(out, k, false);
      out += ',';
      AppendSchema(out, k, true);
    }
    // Closes schemas, components and the root object.
    out += "}}}";
    return out;
  }();
  return doc;
}

}  // namespace tavro::bench

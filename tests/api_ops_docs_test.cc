// The raw operations of documents and of table documents (fields, import,
// rows, views): the exact request of each, against the loopback fake
// service, with bodies written out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "api/gen/doc_tables.h"
#include "api/gen/docs.h"
#include "tests/support/fake_service.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;

TEST(DocOps, Requests) {
  ExpectRequests({
      {"PmDocs of project 0",
       [](auto& c, auto& ctx) {
         // A project id of zero is still written to the query, so a set zero is told apart from
         // the unset parameter of the generated cases below.
         PmDocsParams p{.ProjectId = 0};
         return c.PmDocs(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/docs?projectId=0"},
      {"PmDocCreate with a title and a kind alone",
       [](auto& c, auto& ctx) {
         // With only title and kind set, body goes out empty and both parent ids as null, while
         // private is left out entirely.
         return c.PmDocCreate(ctx, "acme", {.Title = "Notes", .Typ = "page"});
       },
       "POST", "/v1/ws/acme/docs",
       R"({"body":"","parentId":null,"projectId":null,"title":"Notes","typ":"page"})"},
      {"PmDocCreate with private false",
       [](auto& c, auto& ctx) {
         // Setting private to false makes the member appear, so it is omitted only when unset, not
         // when false.
         return c.PmDocCreate(ctx, "acme", {.Private = false, .Title = "Notes", .Typ = "page"});
       },
       "POST", "/v1/ws/acme/docs",
       R"({"body":"","parentId":null,"private":false,"projectId":null,"title":"Notes","typ":"page"})"},
      {"PmDocCreate sends a kind outside its values as it is",
       [](auto& c, auto& ctx) {
         // The kind "sheet" and an empty template are sent exactly as given; nothing checks the
         // kind against a fixed set of values.
         return c.PmDocCreate(ctx, "acme",
                              {.Body = "# Plan\n",
                               .ParentId = 2,
                               .Private = true,
                               .ProjectId = 4,
                               .Template = "",
                               .Title = "Plan",
                               .Typ = "sheet"});
       },
       "POST", "/v1/ws/acme/docs",
       R"({"body":"# Plan\n","parentId":2,"private":true,"projectId":4,"template":"","title":"Plan","typ":"sheet"})"},
      {"PmDocsSearch with all four, in declared order",
       [](auto& c, auto& ctx) {
         // The members are set in the reverse of the query order, and the expected query still
         // follows q, projectId, folderId, limit.
         PmDocsSearchParams p;
         p.Limit = 10;
         p.FolderId = 9;
         p.ProjectId = 4;
         // The blank becomes + and the ampersand %26, so the text cannot split into a second query
         // parameter.
         p.Q = "a b&c";
         return c.PmDocsSearch(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/docs/search?q=a+b%26c&projectId=4&folderId=9&limit=10"},
      {"PmDocsSearch with the limit alone",
       [](auto& c, auto& ctx) {
         PmDocsSearchParams p{.Limit = 10};
         return c.PmDocsSearch(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/docs/search?limit=10"},
      {"PmDocsSearch with an empty text",
       [](auto& c, auto& ctx) {
         // An empty search text is still sent as q= rather than dropped.
         PmDocsSearchParams p{.Q = ""};
         return c.PmDocsSearch(ctx, "acme", &p);
       },
       "GET", "/v1/ws/acme/docs/search?q="},
      {"PmDocDelete", [](auto& c, auto& ctx) { return c.PmDocDelete(ctx, "acme", 12); }, "DELETE",
       "/v1/ws/acme/docs/12"},
      {"PmDoc keeps a slug with a slash one segment",
       [](auto& c, auto& ctx) { return c.PmDoc(ctx, "a/b", 12); }, "GET", "/v1/ws/a%2Fb/docs/12"},
      {"PmDocUpdate without an order",
       [](auto& c, auto& ctx) { return c.PmDocUpdate(ctx, "acme", 12, {.Title = "T"}); }, "PUT",
       "/v1/ws/acme/docs/12", R"({"body":"","order":0,"parentId":null,"title":"T"})"},
      {"PmDocUpdate",
       [](auto& c, auto& ctx) {
         // Unlike the case above, where an unset order goes out as 0 and the parent as null, every
         // member is set here and each is sent.
         return c.PmDocUpdate(ctx, "acme", 12,
                              {.Body = "b", .Order = 3, .ParentId = 1, .Title = "T"});
       },
       "PUT", "/v1/ws/acme/docs/12", R"({"body":"b","order":3,"parentId":1,"title":"T"})"},
      {"PmDocComments", [](auto& c, auto& ctx) { return c.PmDocComments(ctx, "acme", 12); }, "GET",
       "/v1/ws/acme/docs/12/comments"},
      {"PmDocComment",
       [](auto& c, auto& ctx) { return c.PmDocComment(ctx, "acme", 12, {.Body = "hi"}); }, "POST",
       "/v1/ws/acme/docs/12/comments", R"({"body":"hi","parentId":null})"},
      {"PmDocComment as an answer",
       [](auto& c, auto& ctx) {
         // A set parentId makes the comment an answer; left unset, as in the case above, it is
         // written as null.
         return c.PmDocComment(ctx, "acme", 12, {.Body = "yes", .ParentId = 3});
       },
       "POST", "/v1/ws/acme/docs/12/comments", R"({"body":"yes","parentId":3})"},
      {"PmDocCommentDelete",
       [](auto& c, auto& ctx) { return c.PmDocCommentDelete(ctx, "acme", 12, 3); }, "DELETE",
       "/v1/ws/acme/docs/12/comments/3"},
      {"PmDocCommentEdit",
       [](auto& c, auto& ctx) {
         return c.PmDocCommentEdit(ctx, "acme", 12, 3, {.Body = "edited"});
       },
       "PUT", "/v1/ws/acme/docs/12/comments/3", R"({"body":"edited"})"},
      {"PmDocFiles", [](auto& c, auto& ctx) { return c.PmDocFiles(ctx, "acme", 12); }, "GET",
       "/v1/ws/acme/docs/12/files"},
      {"PmDocUnlink", [](auto& c, auto& ctx) { return c.PmDocUnlink(ctx, "acme", 12, "ABC-1"); },
       "DELETE", "/v1/ws/acme/docs/12/items/ABC-1"},
      {"PmDocLink keeps a code with a slash one segment",
       [](auto& c, auto& ctx) { return c.PmDocLink(ctx, "acme", 12, "ABC/1"); }, "PUT",
       "/v1/ws/acme/docs/12/items/ABC%2F1"},
      {"PmDocLock off",
       [](auto& c, auto& ctx) { return c.PmDocLock(ctx, "acme", 12, {.On = false}); }, "PUT",
       "/v1/ws/acme/docs/12/lock", R"({"on":false})"},
      {"PmDocMove without a parent",
       [](auto& c, auto& ctx) { return c.PmDocMove(ctx, "acme", 12, {}); }, "POST",
       "/v1/ws/acme/docs/12/move", R"({"parentId":null})"},
      {"PmDocMove",
       [](auto& c, auto& ctx) { return c.PmDocMove(ctx, "acme", 12, {.ParentId = 7}); }, "POST",
       "/v1/ws/acme/docs/12/move", R"({"parentId":7})"},
      {"PmDocPrivate off", [](auto& c, auto& ctx) { return c.PmDocPrivate(ctx, "acme", 12, {}); },
       "PUT", "/v1/ws/acme/docs/12/private", R"({"on":false})"},
      {"PmDocPrivate on",
       [](auto& c, auto& ctx) { return c.PmDocPrivate(ctx, "acme", 12, {.On = true}); }, "PUT",
       "/v1/ws/acme/docs/12/private", R"({"on":true})"},
      {"PmDocSnapshot", [](auto& c, auto& ctx) { return c.PmDocSnapshot(ctx, "acme", 12); }, "POST",
       "/v1/ws/acme/docs/12/snapshot"},
      {"PmDocUndelete", [](auto& c, auto& ctx) { return c.PmDocUndelete(ctx, "acme", 12); }, "POST",
       "/v1/ws/acme/docs/12/undelete"},
      {"PmDocVersions", [](auto& c, auto& ctx) { return c.PmDocVersions(ctx, "acme", 12); }, "GET",
       "/v1/ws/acme/docs/12/versions"},
      {"PmDocVersion", [](auto& c, auto& ctx) { return c.PmDocVersion(ctx, "acme", 12, 2); }, "GET",
       "/v1/ws/acme/docs/12/versions/2"},
      {"PmDocRestore", [](auto& c, auto& ctx) { return c.PmDocRestore(ctx, "acme", 12, 2); },
       "POST", "/v1/ws/acme/docs/12/versions/2/restore"},
  });
  // NoQueryCases supplies the parameter values itself; for each of its cases the expected path is
  // the bare /docs path with no query string.
  ExpectRequests(testing::NoQueryCases<PmDocsParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmDocs(ctx, "acme", p); }, "GET",
      "/v1/ws/acme/docs"));
}

// The status is the caller's to judge: an error status is an answer.
TEST(DocOps, ErrorStatusesAreAnswers) {
  // A local fake service gets two canned replies, a 404 and a 422, each with its own JSON body.
  testing::FakeService svc;
  svc.On("GET", "/v1/ws/acme/docs/404", testing::Reply::Json(404, R"({"code":"not_found"})"));
  svc.On("POST", "/v1/ws/acme/docs/1/rows", testing::Reply::Json(422, R"({"code":"invalid"})"));
  // The client is pointed at the fake service's address, so both calls below reach only these
  // canned replies.
  Client c = testing::ClientOf(svc.URL());
  auto ctx = Context::Background();
  auto doc = c.PmDoc(ctx, "acme", 404);
  // The call itself must succeed: a 404 is an answer for the caller to read, not an error of the
  // call, and on failure the message shows the error text.
  ASSERT_TRUE(doc) << doc.error().Text();
  EXPECT_EQ(doc->status, 404);
  // The reply body stays readable after the call returns, so a caller can decode the service's
  // error code from it.
  EXPECT_EQ(http::ReadAll(*doc->body).value(), R"({"code":"not_found"})");
  // An empty row body is enough here, since the canned 422 is registered by method and path alone.
  auto row = c.PmTableRowCreate(ctx, "acme", 1, {});
  ASSERT_TRUE(row) << row.error().Text();
  EXPECT_EQ(row->status, 422);
  EXPECT_EQ(http::ReadAll(*row->body).value(), R"({"code":"invalid"})");
}

// Expected body for a field with only name and type set; it is reused for field create, field
// update and the new column inside the import body, so all three must encode the same field the
// same way.
const std::string kAmount = R"({"name":"Amount","type":"number"})";

// Covers the field, import, row and view operations of one table document, all under document 12.
TEST(DocTableOps, Requests) {
  ExpectRequests({
      {"PmTableFields", [](auto& c, auto& ctx) { return c.PmTableFields(ctx, "acme", 12); }, "GET",
       "/v1/ws/acme/docs/12/fields"},
      {"PmTableFieldCreate with a name and a type alone",
       [](auto& c, auto& ctx) {
         // Multiple and options are left unset here and so are absent from kAmount, not written as
         // null.
         return c.PmTableFieldCreate(ctx, "acme", 12, {.Name = "Amount", .Type = "number"});
       },
       "POST", "/v1/ws/acme/docs/12/fields", kAmount},
      {"PmTableFieldCreate with multiple false and no options",
       [](auto& c, auto& ctx) {
         // Multiple set to false and an empty options list are both written, as false and [], so
         // set-but-empty differs from unset.
         return c.PmTableFieldCreate(
             ctx, "acme", 12,
             {.Multiple = false,
              .Name = "Tags",
              .Options = json::List<TableOptionIn>(std::vector<TableOptionIn>{}),
              .Type = "select"});
       },
       "POST", "/v1/ws/acme/docs/12/fields",
       R"({"multiple":false,"name":"Tags","options":[],"type":"select"})"},
      {"PmTableFieldCreate with every member",
       [](auto& c, auto& ctx) {
         // Every member is set, including Max 0 and Required false, which still appear; the second
         // option, without colour or id, writes only its name.
         return c.PmTableFieldCreate(
             ctx, "acme", 12,
             {.Currency = "EUR",
              .Decimals = 2,
              .Description = "d",
              .Expr = "a*b",
              .Field = "f",
              .Fn = "sum",
              .Link = "l",
              .LinkTable = 5,
              .Max = 0,
              .Multiple = true,
              .Name = "N",
              .Options = {{TableOptionIn{.Color = "red", .Id = 1, .Name = "A"},
                           TableOptionIn{.Name = "B"}}},
              .Required = false,
              .Result = "number",
              .Type = "formula"});
       },
       "POST", "/v1/ws/acme/docs/12/fields",
       R"({"currency":"EUR","decimals":2,"description":"d","expr":"a*b","field":"f","fn":"sum","link":"l","linkTable":5,"max":0,"multiple":true,"name":"N","options":[{"color":"red","id":1,"name":"A"},{"name":"B"}],"required":false,"result":"number","type":"formula"})"},
      {"PmTableFieldOrder",
       [](auto& c, auto& ctx) {
         return c.PmTableFieldOrder(ctx, "acme", 12, {.Ids = {3, 1, 2}});
       },
       "PUT", "/v1/ws/acme/docs/12/fields/order", R"({"ids":[3,1,2]})"},
      {"PmTableFieldDelete",
       [](auto& c, auto& ctx) { return c.PmTableFieldDelete(ctx, "acme", 12, 4); }, "DELETE",
       "/v1/ws/acme/docs/12/fields/4"},
      {"PmTableFieldUpdate",
       [](auto& c, auto& ctx) {
         return c.PmTableFieldUpdate(ctx, "acme", 12, 4, {.Name = "Amount", .Type = "number"});
       },
       "PUT", "/v1/ws/acme/docs/12/fields/4", kAmount},
      {"PmTableImport without columns",
       [](auto& c, auto& ctx) {
         // The CSV keeps its carriage return, newline and quotes as JSON escapes, and the unset
         // columns member goes out as null.
         return c.PmTableImport(ctx, "acme", 12, {.Csv = "a,b\r\n\"c\",d\n"});
       },
       "POST", "/v1/ws/acme/docs/12/import", R"({"columns":null,"csv":"a,b\r\n\"c\",d\n"})"},
      {"PmTableImport",
       [](auto& c, auto& ctx) {
         // An empty column writes {}, a column mapped to an existing field writes only field, and
         // a new column nests the full field body; the empty CSV text is still sent.
         return c.PmTableImport(
             ctx, "acme", 12,
             {.Columns = {TableImportColumn{}, TableImportColumn{.Field = "Name"},
                          TableImportColumn{.New =
                                                TableFieldIn{.Name = "Amount", .Type = "number"}}},
              .Csv = ""});
       },
       "POST", "/v1/ws/acme/docs/12/import",
       R"({"columns":[{},{"field":"Name"},{"new":)" + kAmount + R"(}],"csv":""})"},
      {"PmTableRows with all four, in declared order",
       [](auto& c, auto& ctx) {
         // As with the document search, the members are set in the reverse of the declared order
         // q, sort, offset, limit, and an offset of 0 is still written.
         PmTableRowsParams p;
         p.Limit = 50;
         p.Offset = 0;
         p.Sort = "-name";
         p.Q = "x y&z";
         return c.PmTableRows(ctx, "acme", 12, &p);
       },
       "GET", "/v1/ws/acme/docs/12/rows?q=x+y%26z&sort=-name&offset=0&limit=50"},
      {"PmTableRows with the limit alone",
       [](auto& c, auto& ctx) {
         PmTableRowsParams p{.Limit = 50};
         return c.PmTableRows(ctx, "acme", 12, &p);
       },
       "GET", "/v1/ws/acme/docs/12/rows?limit=50"},
      {"PmTableRowCreate without after",
       [](auto& c, auto& ctx) {
         // The keys are given as b then a but the body lists a then b, so map keys are sorted on
         // output; without after, that member is left out.
         return c.PmTableRowCreate(ctx, "acme", 12, {.Attr = {{"b", 1}, {"a", "x"}}});
       },
       "POST", "/v1/ws/acme/docs/12/rows", R"({"attr":{"a":"x","b":1}})"},
      {"PmTableRowCreate after row 7",
       [](auto& c, auto& ctx) { return c.PmTableRowCreate(ctx, "acme", 12, {.After = 7}); }, "POST",
       "/v1/ws/acme/docs/12/rows", R"({"after":7,"attr":null})"},
      {"PmTableRowDelete of a negative row",
       [](auto& c, auto& ctx) { return c.PmTableRowDelete(ctx, "acme", 12, -2); }, "DELETE",
       "/v1/ws/acme/docs/12/rows/-2"},
      {"PmTableRow keeps a slug with a slash one segment",
       [](auto& c, auto& ctx) { return c.PmTableRow(ctx, "a/b", 12, 5); }, "GET",
       "/v1/ws/a%2Fb/docs/12/rows/5"},
      {"PmTableRowUpdate with an absent map",
       [](auto& c, auto& ctx) { return c.PmTableRowUpdate(ctx, "acme", 12, 5, {}); }, "PATCH",
       "/v1/ws/acme/docs/12/rows/5", R"({"attr":null})"},
      {"PmTableRowUpdate with an empty map",
       [](auto& c, auto& ctx) {
         // An empty map is sent as {}, while the absent map in the case above is sent as null.
         return c.PmTableRowUpdate(ctx, "acme", 12, 5, {.Attr = json::Table<json::Value>::Map{}});
       },
       "PATCH", "/v1/ws/acme/docs/12/rows/5", R"({"attr":{}})"},
      {"PmTableRowUpdate with nested values",
       [](auto& c, auto& ctx) {
         // Keys inside the nested object are sorted too, b before k, while the array keeps its
         // order and nullptr becomes null.
         json::Value::Object inner{{"k", "v"}, {"b", false}};
         return c.PmTableRowUpdate(ctx, "acme", 12, 5,
                                   {.Attr = {{"z", inner},
                                             {"a", json::Value::Array{1, 2.5, nullptr, true, "s"}},
                                             {"m", nullptr}}});
       },
       "PATCH", "/v1/ws/acme/docs/12/rows/5",
       R"({"attr":{"a":[1,2.5,null,true,"s"],"m":null,"z":{"b":false,"k":"v"}}})"},
      {"PmTableRowItem without project or type",
       [](auto& c, auto& ctx) { return c.PmTableRowItem(ctx, "acme", 12, 5, {}); }, "POST",
       "/v1/ws/acme/docs/12/rows/5/items", R"({"projectId":0,"typeId":0})"},
      {"PmTableRowItem",
       [](auto& c, auto& ctx) {
         // The unset case above still writes projectId and typeId as 0 but drops title, so only
         // title is left out when unset.
         return c.PmTableRowItem(ctx, "acme", 12, 5,
                                 {.ProjectId = 4, .Title = "Row 5", .TypeId = 2});
       },
       "POST", "/v1/ws/acme/docs/12/rows/5/items", R"({"projectId":4,"title":"Row 5","typeId":2})"},
      {"PmTableRowMove without after",
       [](auto& c, auto& ctx) { return c.PmTableRowMove(ctx, "acme", 12, 5, {}); }, "POST",
       "/v1/ws/acme/docs/12/rows/5/move", "{}"},
      {"PmTableRowMove after row 7",
       [](auto& c, auto& ctx) { return c.PmTableRowMove(ctx, "acme", 12, 5, {.After = 7}); },
       "POST", "/v1/ws/acme/docs/12/rows/5/move", R"({"after":7})"},
      {"PmTableRowRestore",
       [](auto& c, auto& ctx) { return c.PmTableRowRestore(ctx, "acme", 12, 5); }, "POST",
       "/v1/ws/acme/docs/12/rows/5/restore"},
      {"PmTableViews", [](auto& c, auto& ctx) { return c.PmTableViews(ctx, "acme", 12); }, "GET",
       "/v1/ws/acme/docs/12/views"},
      {"PmTableViewCreate without a config",
       [](auto& c, auto& ctx) { return c.PmTableViewCreate(ctx, "acme", 12, {}); }, "POST",
       "/v1/ws/acme/docs/12/views",
       R"({"config":null,"layout":"","name":"","query":"","visibility":""})"},
      {"PmTableViewCreate sends a visibility outside its values as it is",
       [](auto& c, auto& ctx) {
         return c.PmTableViewCreate(
             ctx, "acme", 12,
             {.Config = json::Value::Object{{"cols", json::Value::Array{"a", "b"}}},
              .Layout = "grid",
              .Name = "All",
              .Query = "x > 1",
              .Visibility = "team"});
       },
       "POST", "/v1/ws/acme/docs/12/views",
       R"({"config":{"cols":["a","b"]},"layout":"grid","name":"All","query":"x \u003e 1","visibility":"team"})"},
  });
  // Generated no-query cases for rows, each expecting the bare /rows path of document 12.
  ExpectRequests(testing::NoQueryCases<PmTableRowsParams>(
      [](auto& c, auto& ctx, auto* p) { return c.PmTableRows(ctx, "acme", 12, p); }, "GET",
      "/v1/ws/acme/docs/12/rows"));
}

// A value that has no JSON form fails the encoding, and nothing is sent.
TEST(DocTableOps, UnencodableValueSendsNothing) {
  // Each case expects the call to fail with the given error text instead of sending a request.
  ExpectRefused({
      {"PmTableRowUpdate with a NaN",
       [](auto& c, auto& ctx) {
         // NaN has no JSON form, so a single NaN attribute fails the whole body.
         return c.PmTableRowUpdate(ctx, "acme", 12, 5, {.Attr = {{"x", std::nan("")}}});
       },
       "json: unsupported value"},
      {"PmTableViewCreate with an infinite config",
       [](auto& c, auto& ctx) {
         // HUGE_VAL is positive infinity, which also has no JSON form; here it is the entire
         // config value.
         return c.PmTableViewCreate(ctx, "acme", 12, {.Config = HUGE_VAL});
       },
       "json: unsupported value"},
  });
}

}  // namespace
}  // namespace tavro::api

// The workspace's labels and item templates: the request each operation
// sends, written out by hand.
#include <gtest/gtest.h>

#include "api/gen/ws_item_templates.h"
#include "api/gen/ws_labels.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;

// Shared by the create and update cases, so both operations must write the same body for the same
// input. Members left out of the initializer still appear: groupId as null and the two flags as
// false. Keys come out sorted.
constexpr const char* kDocsLabel =
    R"({"color":"green","groupId":null,"isActive":true,"isExclusive":false,"isGroup":false,)"
    R"("name":"docs"})";

TEST(WsLabelTemplateOps, EachSendsItsRequest) {
  // Each entry names a case and makes one client call. It then gives the HTTP method and path the
  // call must use, and for operations that send one, the exact body text; the deletes and the list
  // carry no body text.
  ExpectRequests({
      {"PmLabelCreate",
       [](auto& c, auto& ctx) {
         // Designated initializers must follow the record's declaration order, so these fields
         // cannot be reordered unless the record's own order changes too.
         return c.PmLabelCreate(ctx, "acme", {.Color = "green", .IsActive = true, .Name = "docs"});
       },
       "POST", "/v1/ws/acme/labels", kDocsLabel},
      {"PmLabelDelete", [](auto& c, auto& ctx) { return c.PmLabelDelete(ctx, "acme", 6); },
       "DELETE", "/v1/ws/acme/labels/6"},
      {"PmLabelUpdate",
       [](auto& c, auto& ctx) {
         // The label id becomes the last path segment, and the update body is the very text the
         // create case expects.
         return c.PmLabelUpdate(ctx, "acme", 6,
                                {.Color = "green", .IsActive = true, .Name = "docs"});
       },
       "PUT", "/v1/ws/acme/labels/6", kDocsLabel},
      {"PmItemTemplates", [](auto& c, auto& ctx) { return c.PmItemTemplates(ctx, "acme"); }, "GET",
       "/v1/ws/acme/item-templates"},
      {"PmItemTemplateCreate",
       [](auto& c, auto& ctx) { return c.PmItemTemplateCreate(ctx, "acme", {}); }, "POST",
       "/v1/ws/acme/item-templates",
       R"({"body":{"attr":null,"children":null,"description":"","estimate":null,)"
       R"("priority":"","title":""},"code":"","description":"","i18n":null,)"
       R"("isActive":false,"name":"","typeId":0})"},
      {"PmItemTemplateDelete",
       [](auto& c, auto& ctx) { return c.PmItemTemplateDelete(ctx, "acme", 5); }, "DELETE",
       "/v1/ws/acme/item-templates/5"},
      {"PmItemTemplateUpdate",
       [](auto& c, auto& ctx) {
         // Order 2 shows up as "order":2 in the written body, while the default create above
         // writes no order member at all.
         ItemTemplateUpdateIn t{
             .Code = "BUG", .IsActive = true, .Name = "Bug", .Order = 2, .TypeId = 1};
         t.Body.Priority = "high";
         t.Body.Title = "Bug: ";
         return c.PmItemTemplateUpdate(ctx, "acme", 5, t);
       },
       "PUT", "/v1/ws/acme/item-templates/5",
       R"({"body":{"attr":null,"children":null,"description":"","estimate":null,)"
       R"("priority":"high","title":"Bug: "},"code":"BUG","description":"","i18n":null,)"
       R"("isActive":true,"name":"Bug","order":2,"typeId":1})"},
  });
}

// Each case pins how particular input fields change the written body, beyond the defaults checked
// above.
TEST(WsLabelTemplateOps, BodiesAsTheirFieldsSay) {
  ExpectRequests({
      {"LabelInAGroup",
       [](auto& c, auto& ctx) {
         // Setting GroupId writes the number 2 where the default label body writes null.
         return c.PmLabelCreate(ctx, "acme",
                                {.Color = "green", .GroupId = 2, .IsActive = true, .Name = "docs"});
       },
       "POST", "/v1/ws/acme/labels",
       R"({"color":"green","groupId":2,"isActive":true,"isExclusive":false,)"
       R"("isGroup":false,"name":"docs"})"},
      {"TemplateTextsSortedAtBothLevels",
       [](auto& c, auto& ctx) {
         // Texts are inserted out of order to show that sorting happens at both levels: languages
         // come out as de, en, tr, and inside a language description precedes title.
         ItemTemplateIn t;
         t.I18n["tr"]["title"] = "Hata";
         t.I18n["tr"]["description"] = "Açıklama";
         t.I18n["en"]["title"] = "Bug";
         // fill() on a language with no entries keeps it present but empty, so it writes {}
         // instead of being dropped.
         t.I18n["de"].fill();
         // A child writes its own attr and estimate as null and carries a typeId, which the outer
         // body does not.
         t.Body.Children = {TemplateChild{.Priority = "low", .Title = "Repro", .TypeId = 3}};
         // Filling Attr turns its default null into {}.
         t.Body.Attr.fill();
         return c.PmItemTemplateCreate(ctx, "acme", t);
       },
       "POST", "/v1/ws/acme/item-templates",
       R"({"body":{"attr":{},"children":[{"attr":null,"description":"","estimate":null,)"
       R"("priority":"low","title":"Repro","typeId":3}],"description":"","estimate":null,)"
       R"("priority":"","title":""},"code":"","description":"",)"
       R"("i18n":{"de":{},"en":{"title":"Bug"},"tr":{"description":"Açıklama","title":"Hata"}},)"
       R"("isActive":false,"name":"","typeId":0})"},
      {"TemplateTextsEmpty",
       [](auto& c, auto& ctx) {
         ItemTemplateIn t;
         // Filling the table with no entries is what separates "i18n":{} here from the null that
         // an untouched template writes.
         t.I18n.fill();
         return c.PmItemTemplateCreate(ctx, "acme", t);
       },
       "POST", "/v1/ws/acme/item-templates",
       R"({"body":{"attr":null,"children":null,"description":"","estimate":null,)"
       R"("priority":"","title":""},"code":"","description":"","i18n":{},)"
       R"("isActive":false,"name":"","typeId":0})"},
  });
}

}  // namespace
}  // namespace tavro::api

// A project's item templates and labels: the exact request each sends, with
// the workspace's bodies written whole on a project's paths.
#include <gtest/gtest.h>

#include "api/gen/project_templates_labels.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// Checks the requests for a project's item templates and labels, with each row pairing one client
// call with its expected method, path and body, and all rows run by ExpectRequests. BugBody and
// its expected JSON are shared by the create and update rows, so both operations are held to the
// same nested template body. The NothingSet rows show which keys go out at their zero value and
// which go out as null when nothing is set.
TemplateBody BugBody() {
  TemplateBody b;
  // Indexing Attr adds the key, so attr turns from null into {"k":true}.
  b.Attr["k"] = true;
  // The child leaves Attr unset, so the child's attr is written as null inside the children array.
  b.Children = {TemplateChild{.Description = "d", .Estimate = "2h", .Priority = "low",
                              .Title = "Child", .TypeId = 3}};
  b.Description = "Body";
  b.Priority = "high";
  b.Title = "Bug: <title>";
  return b;
}

// The top-level estimate is null because BugBody sets the child's Estimate but never its own.
constexpr const char* kBugBodyJSON =
    R"({"attr":{"k":true},"children":[{"attr":null,"description":"d","estimate":"2h",)"
    R"("priority":"low","title":"Child","typeId":3}],"description":"Body","estimate":null,)"
    R"("priority":"high","title":"Bug: \u003ctitle\u003e"})";

const OpCase kTemplatesLabels[] = {
    {"PmProjectItemTemplateCreateNothingSet",
     [](auto& c, auto& ctx) {
       // An empty ItemTemplateIn still sends every key: strings as "", typeId as 0 and isActive as
       // false. The nested body and i18n go out with their own null and empty defaults.
       return c.PmProjectItemTemplateCreate(ctx, "acme", 7, ItemTemplateIn{});
     },
     "POST", "/v1/ws/acme/projects/7/item-templates",
     R"({"body":{"attr":null,"children":null,"description":"","estimate":null,"priority":"",)"
     R"("title":""},"code":"","description":"","i18n":null,"isActive":false,"name":"",)"
     R"("typeId":0})"},
    {"PmProjectItemTemplateCreate",
     [](auto& c, auto& ctx) {
       ItemTemplateIn t;
       t.Body = BugBody();
       t.Code = "bug";
       t.Description = "A bug";
       // Chained indexing creates the tr map and its name entry, giving {"tr":{"name":"Hata"}}
       // where an unset I18n gives null.
       t.I18n["tr"]["name"] = "Hata";
       t.IsActive = true;
       t.Name = "Bug";
       t.TypeId = 2;
       return c.PmProjectItemTemplateCreate(ctx, "acme", 7, t);
     },
     "POST", "/v1/ws/acme/projects/7/item-templates",
     std::string(R"({"body":)") + kBugBodyJSON +
         R"(,"code":"bug","description":"A bug","i18n":{"tr":{"name":"Hata"}},"isActive":true,)"
         R"("name":"Bug","typeId":2})"},
    {"PmProjectItemTemplateCreateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectItemTemplateCreateWithBody(ctx, "acme", 7, "application/json", "{}");
     },
     "POST", "/v1/ws/acme/projects/7/item-templates", "{}"},
    {"PmProjectItemTemplateDelete",
     [](auto& c, auto& ctx) { return c.PmProjectItemTemplateDelete(ctx, "acme", 7, 9); },
     "DELETE", "/v1/ws/acme/projects/7/item-templates/9"},
    {"PmProjectItemTemplateUpdateOrderBeforeTypeId",
     [](auto& c, auto& ctx) {
       ItemTemplateUpdateIn t;
       t.Body = BugBody();
       // fill() writes i18n as {} rather than null. The Order of 0 is still written, and it lands
       // between name and typeId in alphabetical key order.
       t.I18n.fill();
       t.Order = 0;
       t.TypeId = 2;
       return c.PmProjectItemTemplateUpdate(ctx, "acme", 7, 9, t);
     },
     "PUT", "/v1/ws/acme/projects/7/item-templates/9",
     std::string(R"({"body":)") + kBugBodyJSON +
         R"(,"code":"","description":"","i18n":{},"isActive":false,"name":"","order":0,"typeId":2})"},
    {"PmProjectItemTemplateUpdateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectItemTemplateUpdateWithBody(ctx, "acme", 7, 9, "text/plain", "t");
     },
     "PUT", "/v1/ws/acme/projects/7/item-templates/9", "t", "text/plain"},
    {"PmProjectLabelCreateNothingSet",
     [](auto& c, auto& ctx) { return c.PmProjectLabelCreate(ctx, "acme", 7, LabelIn{}); }, "POST",
     "/v1/ws/acme/projects/7/labels",
     R"({"color":"","groupId":null,"isActive":false,"isExclusive":false,"isGroup":false,"name":""})"},
    {"PmProjectLabelCreate",
     [](auto& c, auto& ctx) {
       // groupId is nullable: it is 2 here and null in the NothingSet row above, where it is
       // unset.
       LabelIn l{.Color = "#00ff00", .GroupId = 2, .IsActive = true, .IsExclusive = true,
                 .IsGroup = false, .Name = "frontend"};
       return c.PmProjectLabelCreate(ctx, "acme", 7, l);
     },
     "POST", "/v1/ws/acme/projects/7/labels",
     R"({"color":"#00ff00","groupId":2,"isActive":true,"isExclusive":true,"isGroup":false,)"
     R"("name":"frontend"})"},
    {"PmProjectLabelCreateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectLabelCreateWithBody(ctx, "acme", 7, "application/json", "null");
     },
     "POST", "/v1/ws/acme/projects/7/labels", "null"},
    {"PmProjectLabelDelete",
     [](auto& c, auto& ctx) { return c.PmProjectLabelDelete(ctx, "acme", 7, 4); }, "DELETE",
     "/v1/ws/acme/projects/7/labels/4"},
    {"PmProjectLabelUpdate",
     [](auto& c, auto& ctx) {
       // Only IsGroup and Name are set, so the other label fields go out at their defaults, with
       // groupId as null.
       return c.PmProjectLabelUpdate(ctx, "acme", 7, 4, LabelIn{.IsGroup = true, .Name = "ui"});
     },
     "PUT", "/v1/ws/acme/projects/7/labels/4",
     R"({"color":"","groupId":null,"isActive":false,"isExclusive":false,"isGroup":true,"name":"ui"})"},
    {"PmProjectLabelUpdateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectLabelUpdateWithBody(ctx, "acme", 7, 4, "application/json", "{}");
     },
     "PUT", "/v1/ws/acme/projects/7/labels/4", "{}"},
};

TEST(ProjectTemplateLabelOps, SendTheirRequests) { ExpectRequests(kTemplatesLabels); }

}  // namespace
}  // namespace tavro::api

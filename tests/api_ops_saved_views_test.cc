// The workspace's saved views: the exact request each operation sends, the
// body-less favourite PUT, the configuration written in place as any JSON
// value, and the configuration that cannot be written.
#include <gtest/gtest.h>

#include <limits>

#include "api/gen/saved_views.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;
using testing::OpCase;
using testing::RefusedCase;

// Tables saved-view calls on the generated client against the method, path and body each one is
// expected to send, then tables calls whose configuration holds a non-finite number against the
// error each is expected to fail with. Board gives the create cases one filled record that varies
// only in its project id, so those expected bodies differ only in projectId. Expected bodies list
// keys in sorted order and write every member of the record. Config is a JSON value of any kind:
// null when never set, or an object, array or string.
ViewCreate Board(std::optional<std::int64_t> project) {
  return ViewCreate{.Layout = "board",
                    .Name = "Mine",
                    .ProjectId = project,
                    .Query = "owner:@me",
                    .Visibility = "shared"};
}

// Each entry gives a case name, the call, the expected method and path, and where present the
// expected body and content type; entries with no body string, such as the favourite PUT, are the
// body-less requests.
const OpCase kViews[] = {
    {"PmViewsNoRecord", [](auto& c, auto& ctx) { return c.PmViews(ctx, "acme", nullptr); }, "GET",
     "/v1/ws/acme/views"},
    {"PmViewsProject",
     [](auto& c, auto& ctx) {
       // A set ProjectId becomes the only query parameter, e.g. 7 gives ?projectId=7.
       PmViewsParams p{.ProjectId = 7};
       return c.PmViews(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/views?projectId=7"},
    {"PmViewsEmptyRecord",
     [](auto& c, auto& ctx) {
       // A params record with nothing set writes no query string, so this path matches the case
       // that passes nullptr.
       PmViewsParams p;
       return c.PmViews(ctx, "acme", &p);
     },
     "GET", "/v1/ws/acme/views"},
    {"PmViewCreateProject",
     [](auto& c, auto& ctx) { return c.PmViewCreate(ctx, "acme", Board(7)); }, "POST",
     "/v1/ws/acme/views",
     R"({"config":null,"layout":"board","name":"Mine","projectId":7,"query":"owner:@me",)"
     R"("visibility":"shared"})"},
    {"PmViewCreateNoProject",
     [](auto& c, auto& ctx) { return c.PmViewCreate(ctx, "acme", Board(std::nullopt)); }, "POST",
     "/v1/ws/acme/views",
     R"({"config":null,"layout":"board","name":"Mine","projectId":null,"query":"owner:@me",)"
     R"("visibility":"shared"})"},
    {"PmViewCreateConfigObject",
     [](auto& c, auto& ctx) {
       ViewCreate v = Board(std::nullopt);
       // The object's keys are written sorted, so columns comes before zoom though zoom is listed
       // first; the array keeps its order and mixes a string with a bool.
       v.Config = json::Value::Object{{"zoom", 2}, {"columns", json::Value::Array{"title", true}}};
       return c.PmViewCreate(ctx, "acme", v);
     },
     "POST", "/v1/ws/acme/views",
     R"({"config":{"columns":["title",true],"zoom":2},"layout":"board","name":"Mine",)"
     R"("projectId":null,"query":"owner:@me","visibility":"shared"})"},
    {"PmViewCreateConfigText",
     [](auto& c, auto& ctx) {
       // A default record writes its unset strings as "" and projectId as null, while Config here
       // is written as a bare JSON string.
       ViewCreate v;
       v.Config = "compact";
       v.Visibility = "team";
       return c.PmViewCreate(ctx, "acme", v);
     },
     "POST", "/v1/ws/acme/views",
     R"({"config":"compact","layout":"","name":"","projectId":null,"query":"",)"
     R"("visibility":"team"})"},
    {"PmViewCreateWithBody",
     [](auto& c, auto& ctx) {
       // The raw-body variant is expected to send the given text unchanged, with no check against
       // the view record.
       return c.PmViewCreateWithBody(ctx, "acme", "application/json", R"({"name":"x"})");
     },
     "POST", "/v1/ws/acme/views", R"({"name":"x"})"},
    {"PmFavoriteViewsFixedSegment",
     [](auto& c, auto& ctx) { return c.PmFavoriteViews(ctx, "acme"); }, "GET",
     "/v1/ws/acme/views/favorites"},
    {"PmViewSubscriptionsFixedSegment",
     [](auto& c, auto& ctx) { return c.PmViewSubscriptions(ctx, "acme"); }, "GET",
     "/v1/ws/acme/views/subscriptions"},
    {"PmViewDelete", [](auto& c, auto& ctx) { return c.PmViewDelete(ctx, "acme", 11); }, "DELETE",
     "/v1/ws/acme/views/11"},
    {"PmViewUpdateNoProject",
     [](auto& c, auto& ctx) {
       // The update record has no project id, so its body has no projectId member at all, unlike
       // the create body's null; an empty array config is written as [].
       ViewIn v{.Layout = "list", .Name = "Mine", .Query = "q", .Visibility = "personal"};
       v.Config = json::Value::Array{};
       return c.PmViewUpdate(ctx, "acme", 11, v);
     },
     "PUT", "/v1/ws/acme/views/11",
     R"({"config":[],"layout":"list","name":"Mine","query":"q","visibility":"personal"})"},
    {"PmViewUpdateWithBody",
     [](auto& c, auto& ctx) {
       // The fifth entry expects the caller's content type to reach the service as given.
       return c.PmViewUpdateWithBody(ctx, "acme", 11, "text/plain", "v");
     },
     "PUT", "/v1/ws/acme/views/11", "v", "text/plain"},
    {"PmViewUnfavorite", [](auto& c, auto& ctx) { return c.PmViewUnfavorite(ctx, "acme", 11); },
     "DELETE", "/v1/ws/acme/views/11/favorite"},
    {"PmViewFavoriteBodyless",
     [](auto& c, auto& ctx) { return c.PmViewFavorite(ctx, "acme", 11); }, "PUT",
     "/v1/ws/acme/views/11/favorite"},
    {"PmViewUnsubscribe", [](auto& c, auto& ctx) { return c.PmViewUnsubscribe(ctx, "acme", 11); },
     "DELETE", "/v1/ws/acme/views/11/subscription"},
    {"PmViewSubscribeWeekly",
     [](auto& c, auto& ctx) {
       // An unset Frequency, in the next case, is written as "" rather than left out.
       return c.PmViewSubscribe(ctx, "acme", 11, SubscriptionIn{.Frequency = "weekly"});
     },
     "PUT", "/v1/ws/acme/views/11/subscription", R"({"frequency":"weekly"})"},
    {"PmViewSubscribeNotSet",
     [](auto& c, auto& ctx) { return c.PmViewSubscribe(ctx, "acme", 11, SubscriptionIn{}); },
     "PUT", "/v1/ws/acme/views/11/subscription", R"({"frequency":""})"},
    {"PmViewSubscribeWithBody",
     [](auto& c, auto& ctx) {
       return c.PmViewSubscribeWithBody(ctx, "acme", 11, "application/json", R"("daily")");
     },
     "PUT", "/v1/ws/acme/views/11/subscription", R"("daily")"},
};

TEST(SavedViewOps, SendTheirRequests) { ExpectRequests(kViews); }

// Each entry gives a case name, the call, and the error text the call is expected to return
// instead of sending.
const RefusedCase kUnwritableViews[] = {
    {"PmViewCreateInfiniteConfig",
     [](auto& c, auto& ctx) {
       ViewCreate v;
       // Negative infinity nested inside an object is still caught; the error text names it as
       // -Inf.
       v.Config = json::Value::Object{{"zoom", -std::numeric_limits<double>::infinity()}};
       return c.PmViewCreate(ctx, "acme", v);
     },
     "json: unsupported value: -Inf"},
    {"PmViewUpdateNaNConfig",
     [](auto& c, auto& ctx) {
       ViewIn v;
       // Here the whole config is NaN, not a member of it, and it is refused with the same form of
       // message.
       v.Config = std::numeric_limits<double>::quiet_NaN();
       return c.PmViewUpdate(ctx, "acme", 11, v);
     },
     "json: unsupported value: NaN"},
};

TEST(SavedViewOps, UnwritableConfigSendsNothing) { ExpectRefused(kUnwritableViews); }

}  // namespace
}  // namespace tavro::api

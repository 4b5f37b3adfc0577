// The workspace's webhooks: the exact request each operation sends, the two
// body-less POSTs, and the deliveries' required limit written even when 0.
#include <gtest/gtest.h>

#include "api/gen/webhooks.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// projectId is written either way: nullopt writes it as null, and 7 writes it as 7.
WebhookIn ItemHook(std::optional<std::int64_t> project) {
  return WebhookIn{.IsActive = true,
                   .Kinds = {"item.created"},
                   .Name = "ci",
                   .ProjectId = project,
                   .Url = "https://hooks.test/in?a=1&b=2"};
}

// A WebhookIn with nothing set writes isActive false, kinds null, projectId null and empty
// strings. HookIn, used for updates, has no projectId key at all.
const OpCase kWebhooks[] = {
    {"PmWebhooks", [](auto& c, auto& ctx) { return c.PmWebhooks(ctx, "acme"); }, "GET",
     "/v1/ws/acme/webhooks"},
    {"PmWebhookCreateNoProject",
     [](auto& c, auto& ctx) { return c.PmWebhookCreate(ctx, "acme", ItemHook(std::nullopt)); },
     "POST", "/v1/ws/acme/webhooks",
     R"({"isActive":true,"kinds":["item.created"],"name":"ci","projectId":null,)"
     R"("url":"https://hooks.test/in?a=1\u0026b=2"})"},
    {"PmWebhookCreateProject",
     [](auto& c, auto& ctx) { return c.PmWebhookCreate(ctx, "acme", ItemHook(7)); }, "POST",
     "/v1/ws/acme/webhooks",
     R"({"isActive":true,"kinds":["item.created"],"name":"ci","projectId":7,)"
     R"("url":"https://hooks.test/in?a=1\u0026b=2"})"},
    {"PmWebhookCreateNothingSet",
     [](auto& c, auto& ctx) { return c.PmWebhookCreate(ctx, "acme", WebhookIn{}); }, "POST",
     "/v1/ws/acme/webhooks",
     R"({"isActive":false,"kinds":null,"name":"","projectId":null,"url":""})"},
    {"PmWebhookCreateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmWebhookCreateWithBody(ctx, "acme", "application/json", "{}");
     },
     "POST", "/v1/ws/acme/webhooks", "{}"},
    {"PmWebhookKindsFixedSegment",
     [](auto& c, auto& ctx) { return c.PmWebhookKinds(ctx, "acme"); }, "GET",
     "/v1/ws/acme/webhooks/kinds"},
    {"PmWebhookDelete", [](auto& c, auto& ctx) { return c.PmWebhookDelete(ctx, "acme", 5); },
     "DELETE", "/v1/ws/acme/webhooks/5"},
    {"PmWebhookUpdateSwitchedOff",
     [](auto& c, auto& ctx) {
       // IsActive is left unset, so the update sends "isActive":false and switches the hook off.
       HookIn h{.Kinds = {"item.created"}, .Name = "ci", .Url = "https://hooks.test/"};
       return c.PmWebhookUpdate(ctx, "acme", 5, h);
     },
     "PUT", "/v1/ws/acme/webhooks/5",
     R"({"isActive":false,"kinds":["item.created"],"name":"ci","url":"https://hooks.test/"})"},
    {"PmWebhookUpdateKindsNeverSet",
     [](auto& c, auto& ctx) {
       // Kinds is never set, so it is written as null; url is written as "" because it has a value
       // even when empty.
       return c.PmWebhookUpdate(ctx, "acme", 5, HookIn{.IsActive = true, .Name = "ci"});
     },
     "PUT", "/v1/ws/acme/webhooks/5", R"({"isActive":true,"kinds":null,"name":"ci","url":""})"},
    {"PmWebhookUpdateKindsEmpty",
     [](auto& c, auto& ctx) {
       HookIn h;
       // fill() makes the list present and empty, so it is written as [] where an unset list is
       // null.
       h.Kinds.fill();
       return c.PmWebhookUpdate(ctx, "acme", 5, h);
     },
     "PUT", "/v1/ws/acme/webhooks/5", R"({"isActive":false,"kinds":[],"name":"","url":""})"},
    {"PmWebhookUpdateWithBody",
     [](auto& c, auto& ctx) {
       // The raw-body variant passes its own content type. That case carries the type as a fifth
       // field, alongside the unchanged "off" body.
       return c.PmWebhookUpdateWithBody(ctx, "acme", 5, "text/plain", "off");
     },
     "PUT", "/v1/ws/acme/webhooks/5", "off", "text/plain"},
    {"PmWebhookDeliveriesLimit",
     [](auto& c, auto& ctx) {
       // Only Limit is set, so before is left out of the query.
       PmWebhookDeliveriesParams p{.Limit = 50};
       return c.PmWebhookDeliveries(ctx, "acme", 5, &p);
     },
     "GET", "/v1/ws/acme/webhooks/5/deliveries?limit=50"},
    {"PmWebhookDeliveriesBeforeAndLimit",
     [](auto& c, auto& ctx) {
       // before is written ahead of limit.
       PmWebhookDeliveriesParams p{.Before = 900, .Limit = 50};
       return c.PmWebhookDeliveries(ctx, "acme", 5, &p);
     },
     "GET", "/v1/ws/acme/webhooks/5/deliveries?before=900&limit=50"},
    {"PmWebhookDeliveriesLimitNeverGiven",
     [](auto& c, auto& ctx) {
       // Limit defaults to 0 and is still written as limit=0 because it is required. The null
       // record in the next case drops the query entirely.
       PmWebhookDeliveriesParams p;
       return c.PmWebhookDeliveries(ctx, "acme", 5, &p);
     },
     "GET", "/v1/ws/acme/webhooks/5/deliveries?limit=0"},
    {"PmWebhookDeliveriesNoRecord",
     [](auto& c, auto& ctx) { return c.PmWebhookDeliveries(ctx, "acme", 5, nullptr); }, "GET",
     "/v1/ws/acme/webhooks/5/deliveries"},
    {"PmWebhookRedeliverBodyless",
     [](auto& c, auto& ctx) { return c.PmWebhookRedeliver(ctx, "acme", 5, 77); }, "POST",
     "/v1/ws/acme/webhooks/5/deliveries/77/redeliver"},
    {"PmWebhookSecretBodyless",
     [](auto& c, auto& ctx) { return c.PmWebhookSecret(ctx, "acme", 5); }, "POST",
     "/v1/ws/acme/webhooks/5/secret"},
};

// The same table-driven check, applied to the webhook operations.
TEST(WebhookOps, SendTheirRequests) { ExpectRequests(kWebhooks); }

}  // namespace
}  // namespace tavro::api

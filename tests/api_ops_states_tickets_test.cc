// A project's states and tickets: the exact request each operation sends,
// the DELETE that carries a query, the required e-mail query written even
// when empty, and the ticket's address checked before anything is sent.
#include <gtest/gtest.h>

#include "api/gen/states_tickets.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;
using testing::OpCall;
using testing::OpCase;

// Tables state and ticket calls on the generated client against the method, path and body each is
// expected to send, in one test per table, plus a test that ticket filing with a bad address sends
// nothing. Ready and kReadyJSON pair a filled state record with its expected body, in which unset
// i18n and wipLimit are null. Tickets and FileTicket return OpCall closures that capture the
// e-mail by value, so a case differs only in its address. Filing a ticket reduces a display-name
// address to the bare one.
StateIn Ready() {
  return StateIn{.Category = "backlog", .Color = "#888888", .IsInitial = true, .Name = "Ready"};
}

// Shared by the create and update cases, so both expect the identical body.
constexpr const char* kReadyJSON =
    R"({"category":"backlog","color":"#888888","i18n":null,"isInitial":true,"name":"Ready",)"
    R"("wipLimit":null})";

const OpCase kStates[] = {
    {"PmStateCreate", [](auto& c, auto& ctx) { return c.PmStateCreate(ctx, "acme", 7, Ready()); },
     "POST", "/v1/ws/acme/projects/7/states", kReadyJSON},
    {"PmStateCreateEmptyTranslationsZeroLimit",
     [](auto& c, auto& ctx) {
       StateIn s = Ready();
       // After these steps i18n is expected as {} and wipLimit as 0, so set-but-empty is kept
       // apart from unset null.
       s.I18n.fill();
       s.WipLimit = 0;
       return c.PmStateCreate(ctx, "acme", 7, s);
     },
     "POST", "/v1/ws/acme/projects/7/states",
     R"({"category":"backlog","color":"#888888","i18n":{},"isInitial":true,"name":"Ready",)"
     R"("wipLimit":0})"},
    {"PmStateCreateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmStateCreateWithBody(ctx, "acme", 7, "application/json", "{}");
     },
     "POST", "/v1/ws/acme/projects/7/states", "{}"},
    {"PmStateOrder",
     [](auto& c, auto& ctx) {
       // The ids keep the given order 4, 2, 9; they are not sorted.
       return c.PmStateOrder(ctx, "acme", 7, PmStateOrderJSONRequestBody{.Ids = {4, 2, 9}});
     },
     "PUT", "/v1/ws/acme/projects/7/states/order", R"({"ids":[4,2,9]})"},
    {"PmStateOrderNeverSet",
     [](auto& c, auto& ctx) {
       return c.PmStateOrder(ctx, "acme", 7, PmStateOrderJSONRequestBody{});
     },
     "PUT", "/v1/ws/acme/projects/7/states/order", R"({"ids":null})"},
    {"PmStateOrderWithBody",
     [](auto& c, auto& ctx) {
       return c.PmStateOrderWithBody(ctx, "acme", 7, "application/json", "[4,2,9]");
     },
     "PUT", "/v1/ws/acme/projects/7/states/order", "[4,2,9]"},
    {"PmStateDeleteNoRecord",
     [](auto& c, auto& ctx) { return c.PmStateDelete(ctx, "acme", 7, 12, nullptr); }, "DELETE",
     "/v1/ws/acme/projects/7/states/12"},
    {"PmStateDeleteMoveTo",
     [](auto& c, auto& ctx) {
       // This DELETE carries a query; a set MoveTo of 3 gives ?moveTo=3.
       PmStateDeleteParams p{.MoveTo = 3};
       return c.PmStateDelete(ctx, "acme", 7, 12, &p);
     },
     "DELETE", "/v1/ws/acme/projects/7/states/12?moveTo=3"},
    {"PmStateDeleteEmptyRecord",
     [](auto& c, auto& ctx) {
       // A record with MoveTo unset writes no query, matching the nullptr case.
       PmStateDeleteParams p;
       return c.PmStateDelete(ctx, "acme", 7, 12, &p);
     },
     "DELETE", "/v1/ws/acme/projects/7/states/12"},
    {"PmStateUpdate",
     [](auto& c, auto& ctx) { return c.PmStateUpdate(ctx, "acme", 7, 12, Ready()); }, "PUT",
     "/v1/ws/acme/projects/7/states/12", kReadyJSON},
    {"PmStateUpdateTranslationsSorted",
     [](auto& c, auto& ctx) {
       // Translation keys are written sorted at both levels, de before tr and hint before name,
       // though tr is inserted first; an empty hint is still written.
       StateIn s;
       s.I18n["tr"]["name"] = "Hazir";
       s.I18n["de"]["name"] = "Bereit";
       s.I18n["de"]["hint"] = "";
       return c.PmStateUpdate(ctx, "acme", 7, 12, s);
     },
     "PUT", "/v1/ws/acme/projects/7/states/12",
     R"({"category":"","color":"","i18n":{"de":{"hint":"","name":"Bereit"},"tr":{"name":"Hazir"}},)"
     R"("isInitial":false,"name":"","wipLimit":null})"},
    {"PmStateUpdateWithBody",
     [](auto& c, auto& ctx) {
       return c.PmStateUpdateWithBody(ctx, "acme", 7, 12, "text/plain", "s");
     },
     "PUT", "/v1/ws/acme/projects/7/states/12", "s", "text/plain"},
    {"PmStateApproval",
     [](auto& c, auto& ctx) {
       // The unset UserIds is written as null.
       return c.PmStateApproval(ctx, "acme", 7, 12, StateApproval{.RoleIds = {1, 2}, .Rule = "any"});
     },
     "PUT", "/v1/ws/acme/projects/7/states/12/approval",
     R"({"roleIds":[1,2],"rule":"any","userIds":null})"},
    {"PmStateApprovalWithBody",
     [](auto& c, auto& ctx) {
       return c.PmStateApprovalWithBody(ctx, "acme", 7, 12, "application/json", "{}");
     },
     "PUT", "/v1/ws/acme/projects/7/states/12/approval", "{}"},
};

TEST(StateOps, SendTheirRequests) { ExpectRequests(kStates); }

OpCall Tickets(std::string email) {
  // The e-mail is captured by copy, so the closure holds its own string after this helper returns.
  return [email](const Client& c, const Context& ctx) {
    PmTicketsParams p{.Email = email};
    return c.PmTickets(ctx, "acme", 7, &p);
  };
}

const OpCase kTickets[] = {
    {"PmTicketsAtSignEscaped", Tickets("ada@x.test"), "GET",
     "/v1/ws/acme/projects/7/tickets?email=ada%40x.test"},
    {"PmTicketsBlankAndPlus", Tickets("a b+c@x.test"), "GET",
     "/v1/ws/acme/projects/7/tickets?email=a+b%2Bc%40x.test"},
    {"PmTicketsEmptyStillWritten", Tickets(""), "GET", "/v1/ws/acme/projects/7/tickets?email="},
    {"PmTicketsNoRecord",
     [](auto& c, auto& ctx) { return c.PmTickets(ctx, "acme", 7, nullptr); }, "GET",
     "/v1/ws/acme/projects/7/tickets"},
    {"PmTicketFileDisplayName",
     [](auto& c, auto& ctx) {
       // The display name is dropped from the address; Description is written as "" while the
       // unset Name is left out.
       TicketIn t{.Email = "Ada <ada@x.test>", .Title = "Broken"};
       return c.PmTicketFile(ctx, "acme", 7, t);
     },
     "POST", "/v1/ws/acme/projects/7/tickets",
     R"({"description":"","email":"ada@x.test","title":"Broken"})"},
    {"PmTicketFileContextAndEmptyName",
     [](auto& c, auto& ctx) {
       TicketIn t;
       // emplace creates the context map, whose keys are then written sorted, browser before os;
       // the empty but set Name is written as "".
       t.Context.emplace()["os"] = "linux";
       (*t.Context)["browser"] = "ff";
       t.Description = "d";
       t.Email = "ada@x.test";
       t.Name = "";
       t.Title = "t";
       return c.PmTicketFile(ctx, "acme", 7, t);
     },
     "POST", "/v1/ws/acme/projects/7/tickets",
     R"({"context":{"browser":"ff","os":"linux"},"description":"d","email":"ada@x.test",)"
     R"("name":"","title":"t"})"},
    {"PmTicketFileWithBodyUnchecked",
     [](auto& c, auto& ctx) {
       // The raw variant sends an empty e-mail unchecked, unlike PmTicketFile.
       return c.PmTicketFileWithBody(ctx, "acme", 7, "application/json", R"({"email":""})");
     },
     "POST", "/v1/ws/acme/projects/7/tickets", R"({"email":""})"},
};

TEST(TicketOps, SendTheirRequests) { ExpectRequests(kTickets); }

OpCall FileTicket(std::string email) {
  // Only the e-mail varies; the title is fixed so any refusal comes from the address.
  return [email](const Client& c, const Context& ctx) {
    return c.PmTicketFile(ctx, "acme", 7, TicketIn{.Email = email, .Title = "t"});
  };
}

TEST(TicketOps, FileWithBadAddressSendsNothing) {
  // Each case BadAddressCases builds from FileTicket is expected to be refused.
  ExpectRefused(testing::BadAddressCases(FileTicket));
}

}  // namespace
}  // namespace tavro::api

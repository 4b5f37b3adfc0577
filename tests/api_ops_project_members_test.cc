// A project's members: the exact request each operation sends, and the
// invitation's address, of which only the address part goes out and which
// stops the request when it does not read as exactly one address.
#include <gtest/gtest.h>

#include "api/gen/project_members.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;
using testing::OpCall;
using testing::OpCase;

// Checks the requests for a project's members, from listing to add, invite, update and delete,
// with kMembers run by one ExpectRequests call. The invite body carries only the address part of
// its email. A display name in angle brackets or a parenthesised comment, together with
// surrounding spaces, is dropped. Invite makes a call for any address, and BadAddressCases feeds
// it the inputs that must stop the request before it is sent.
const OpCase kMembers[] = {
    {"PmProjectMembers", [](auto& c, auto& ctx) { return c.PmProjectMembers(ctx, "acme", 7); },
     "GET", "/v1/ws/acme/projects/7/members"},
    {"PmProjectMemberAdd",
     [](auto& c, auto& ctx) {
       return c.PmProjectMemberAdd(ctx, "acme", 7,
                                   PmProjectMemberAddJSONRequestBody{.RoleId = 2, .UserId = 15});
     },
     "POST", "/v1/ws/acme/projects/7/members", R"({"roleId":2,"userId":15})"},
    {"PmProjectMemberAddNothingSet",
     [](auto& c, auto& ctx) {
       // With nothing set, both ids are written as 0, not left out.
       return c.PmProjectMemberAdd(ctx, "acme", 7, PmProjectMemberAddJSONRequestBody{});
     },
     "POST", "/v1/ws/acme/projects/7/members", R"({"roleId":0,"userId":0})"},
    {"PmProjectMemberAddWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectMemberAddWithBody(ctx, "acme", 7, "application/json", "{}");
     },
     "POST", "/v1/ws/acme/projects/7/members", "{}"},
    {"PmProjectMemberInviteDisplayName",
     [](auto& c, auto& ctx) {
       // The display name and angle brackets are stripped, leaving only the address, with roleId 3
       // after it.
       return c.PmProjectMemberInvite(
           ctx, "acme", 7,
           PmProjectMemberInviteJSONRequestBody{.Email = "Ada Lovelace <ada@x.test>", .RoleId = 3});
     },
     "POST", "/v1/ws/acme/projects/7/members/invite", R"({"email":"ada@x.test","roleId":3})"},
    {"PmProjectMemberInviteBareWithComment",
     [](auto& c, auto& ctx) {
       // The surrounding spaces and the (Bob) comment are dropped, and the unset RoleId is written
       // as 0.
       return c.PmProjectMemberInvite(
           ctx, "acme", 7, PmProjectMemberInviteJSONRequestBody{.Email = " bob@x.test (Bob) "});
     },
     "POST", "/v1/ws/acme/projects/7/members/invite", R"({"email":"bob@x.test","roleId":0})"},
    {"PmProjectMemberInviteWithBodyUnchecked",
     [](auto& c, auto& ctx) {
       // The WithBody form skips the address check and sends even text that is not an address.
       return c.PmProjectMemberInviteWithBody(ctx, "acme", 7, "application/json",
                                              R"({"email":"not an address"})");
     },
     "POST", "/v1/ws/acme/projects/7/members/invite", R"({"email":"not an address"})"},
    {"PmProjectMemberDelete",
     [](auto& c, auto& ctx) { return c.PmProjectMemberDelete(ctx, "acme", 7, 15); }, "DELETE",
     "/v1/ws/acme/projects/7/members/15"},
    {"PmProjectMemberUpdate",
     [](auto& c, auto& ctx) {
       return c.PmProjectMemberUpdate(ctx, "acme", 7, 15,
                                      PmProjectMemberUpdateJSONRequestBody{.RoleId = 4});
     },
     "PUT", "/v1/ws/acme/projects/7/members/15", R"({"roleId":4})"},
    {"PmProjectMemberUpdateWithBody",
     [](auto& c, auto& ctx) {
       // Any text goes out as the body here, even a bare number.
       return c.PmProjectMemberUpdateWithBody(ctx, "acme", 7, 15, "application/json", "4");
     },
     "PUT", "/v1/ws/acme/projects/7/members/15", "4"},
};

TEST(ProjectMemberOps, SendTheirRequests) { ExpectRequests(kMembers); }

// The lambda captures email by value, so each call it returns keeps its own copy after Invite
// returns.
OpCall Invite(std::string email) {
  return [email](const Client& c, const Context& ctx) {
    return c.PmProjectMemberInvite(ctx, "acme", 7,
                                   PmProjectMemberInviteJSONRequestBody{.Email = email, .RoleId = 3});
  };
}

// Every case from BadAddressCases must be refused, so no request goes out for input that does not
// read as exactly one address.
TEST(ProjectMemberOps, InviteWithBadAddressSendsNothing) {
  ExpectRefused(testing::BadAddressCases(Invite));
}

}  // namespace
}  // namespace tavro::api

// The project-role and workspace-role operations, and the relation types:
// the exact request each sends, and RoleIn's presence rules on both paths.
#include <gtest/gtest.h>

#include "api/gen/project_roles.h"
#include "api/gen/workspace_roles.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// Checks the requests of the project-role operations, the workspace-role operations and the
// relation types, in two tables run through ExpectRequests. Both role families take the same
// RoleIn, so Admin and its expected JSON serve create and update on both paths. RoleIn's i18n,
// isActive and notes are left out until set, while code, name and permissions are always written,
// with permissions as null when untouched.
RoleIn Admin() {
  RoleIn r;
  r.Code = "admin";
  // emplace creates the optional i18n map before it is indexed. The next line dereferences r.I18n
  // and depends on this emplace having run first.
  r.I18n.emplace()["tr"]["name"] = "Yonetici";
  (*r.I18n)["en"]["name"] = "Admin & co";
  r.IsActive = true;
  r.Name = "Admin";
  r.Notes = "";
  // Permissions keep the given order, items.write before items.read. The i18n map, by contrast, is
  // written with en before tr even though tr was added first.
  r.Permissions = {"items.write", "items.read"};
  return r;
}

constexpr const char* kAdminJSON =
    R"({"code":"admin","i18n":{"en":{"name":"Admin \u0026 co"},"tr":{"name":"Yonetici"}},)"
    R"("isActive":true,"name":"Admin","notes":"","permissions":["items.write","items.read"]})";

RoleIn InactiveRole() {
  RoleIn r;
  // Setting IsActive to false still makes "isActive":false appear, where an untouched RoleIn
  // leaves that key out.
  r.IsActive = false;
  return r;
}

// The grantable-roles GET and the create POST share one path and differ only by method.
const OpCase kProjectRoles[] = {
    {"WsProjectRolePermissions",
     [](auto& c, auto& ctx) { return c.WsProjectRolePermissions(ctx, "acme"); }, "GET",
     "/v1/ws/acme/project-roles/permissions"},
    {"WsProjectRolesGrantable",
     [](auto& c, auto& ctx) { return c.WsProjectRolesGrantable(ctx, "acme"); }, "GET",
     "/v1/ws/acme/project-roles/roles"},
    {"WsProjectRoleCreateOnTheSamePath",
     [](auto& c, auto& ctx) { return c.WsProjectRoleCreate(ctx, "acme", Admin()); }, "POST",
     "/v1/ws/acme/project-roles/roles", kAdminJSON},
    {"WsProjectRoleCreateNothingSet",
     [](auto& c, auto& ctx) { return c.WsProjectRoleCreate(ctx, "acme", RoleIn{}); }, "POST",
     "/v1/ws/acme/project-roles/roles", R"({"code":"","name":"","permissions":null})"},
    {"WsProjectRoleCreateWithBodyUnchanged",
     [](auto& c, auto& ctx) {
       // Text that is not valid JSON is sent as it is, because the WithBody form does no parsing.
       return c.WsProjectRoleCreateWithBody(ctx, "acme", "text/plain", "not json {");
     },
     "POST", "/v1/ws/acme/project-roles/roles", "not json {", "text/plain"},
    {"WsProjectRolesOwn", [](auto& c, auto& ctx) { return c.WsProjectRolesOwn(ctx, "acme"); },
     "GET", "/v1/ws/acme/project-roles/roles/own"},
    {"WsProjectRoleDelete",
     [](auto& c, auto& ctx) { return c.WsProjectRoleDelete(ctx, "acme", 42); }, "DELETE",
     "/v1/ws/acme/project-roles/roles/42"},
    {"WsProjectRole", [](auto& c, auto& ctx) { return c.WsProjectRole(ctx, "acme", 42); }, "GET",
     "/v1/ws/acme/project-roles/roles/42"},
    {"WsProjectRoleUpdateInactive",
     [](auto& c, auto& ctx) { return c.WsProjectRoleUpdate(ctx, "acme", 42, InactiveRole()); },
     "PUT", "/v1/ws/acme/project-roles/roles/42",
     R"({"code":"","isActive":false,"name":"","permissions":null})"},
    {"WsProjectRoleUpdateEmptyPermissions",
     [](auto& c, auto& ctx) {
       RoleIn r;
       // emplace().fill() sends i18n as {}, and Permissions.fill() sends [], where untouched
       // fields would omit i18n and write permissions as null.
       r.I18n.emplace().fill();
       r.Permissions.fill();
       return c.WsProjectRoleUpdate(ctx, "acme", 42, r);
     },
     "PUT", "/v1/ws/acme/project-roles/roles/42",
     R"({"code":"","i18n":{},"name":"","permissions":[]})"},
    {"WsProjectRoleUpdateWithBody",
     [](auto& c, auto& ctx) {
       return c.WsProjectRoleUpdateWithBody(ctx, "acme", 42, "application/json", "{}");
     },
     "PUT", "/v1/ws/acme/project-roles/roles/42", "{}"},
    {"SlugIsOneSegment",
     [](auto& c, auto& ctx) { return c.WsProjectRolesOwn(ctx, "a b/c"); }, "GET",
     "/v1/ws/a%20b%2Fc/project-roles/roles/own"},
};

// Includes the slug row, which checks that a space and a slash in the workspace become %20 and
// %2F, so the slug stays one path segment.
TEST(ProjectRoleOps, SendTheirRequests) { ExpectRequests(kProjectRoles); }

const OpCase kWorkspaceRoles[] = {
    {"PmRelationTypes", [](auto& c, auto& ctx) { return c.PmRelationTypes(ctx, "acme"); }, "GET",
     "/v1/ws/acme/relation-types"},
    {"WsRoles", [](auto& c, auto& ctx) { return c.WsRoles(ctx, "acme"); }, "GET",
     "/v1/ws/acme/roles"},
    {"WsRoleCreateOnTheSamePath",
     [](auto& c, auto& ctx) { return c.WsRoleCreate(ctx, "acme", Admin()); }, "POST",
     "/v1/ws/acme/roles", kAdminJSON},
    {"WsRoleCreateNothingSet",
     [](auto& c, auto& ctx) { return c.WsRoleCreate(ctx, "acme", RoleIn{}); }, "POST",
     "/v1/ws/acme/roles", R"({"code":"","name":"","permissions":null})"},
    {"WsRoleCreateInactive",
     [](auto& c, auto& ctx) { return c.WsRoleCreate(ctx, "acme", InactiveRole()); }, "POST",
     "/v1/ws/acme/roles", R"({"code":"","isActive":false,"name":"","permissions":null})"},
    {"WsRoleCreateWithBody",
     [](auto& c, auto& ctx) {
       return c.WsRoleCreateWithBody(ctx, "acme", "application/json", R"({"code":"x"})");
     },
     "POST", "/v1/ws/acme/roles", R"({"code":"x"})"},
    {"WsRolesOwn", [](auto& c, auto& ctx) { return c.WsRolesOwn(ctx, "acme"); }, "GET",
     "/v1/ws/acme/roles/own"},
    {"WsRoleDelete", [](auto& c, auto& ctx) { return c.WsRoleDelete(ctx, "acme", 42); }, "DELETE",
     "/v1/ws/acme/roles/42"},
    {"WsRole", [](auto& c, auto& ctx) { return c.WsRole(ctx, "acme", 42); }, "GET",
     "/v1/ws/acme/roles/42"},
    {"WsRoleUpdate", [](auto& c, auto& ctx) { return c.WsRoleUpdate(ctx, "acme", 42, Admin()); },
     "PUT", "/v1/ws/acme/roles/42", kAdminJSON},
    {"WsRoleUpdateWithBodyUnchanged",
     [](auto& c, auto& ctx) {
       // The body keeps its leading \x01 control byte and goes out unchanged under its own content
       // type.
       return c.WsRoleUpdateWithBody(ctx, "acme", 42, "application/x-role", "\x01raw");
     },
     "PUT", "/v1/ws/acme/roles/42", "\x01raw", "application/x-role"},
};

TEST(WorkspaceRoleOps, SendTheirRequests) { ExpectRequests(kWorkspaceRoles); }

}  // namespace
}  // namespace tavro::api

// The workspace's git connections and file storage: the request each
// operation sends, written out by hand.
#include <gtest/gtest.h>

#include "api/gen/files.h"
#include "api/gen/git.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRefused;
using testing::ExpectRequests;

// Checks each git connection and file storage operation against the method, path and body it must
// send. Two more tests cover the edge cases: a repo project list that is unset, empty or filled, a
// provider outside the listed values, and storage names taken as free text. Unset texts and
// numbers in typed bodies go out as empty strings and zeros. The project list goes out as null or
// [] depending on whether it was filled. Storage table and identifier texts are escaped as one
// segment each, and a ".." identifier is refused before sending.
TEST(GitFileOps, EachSendsItsRequest) {
  ExpectRequests({
      {"PmGitConnections", [](auto& c, auto& ctx) { return c.PmGitConnections(ctx, "acme"); },
       "GET", "/v1/ws/acme/git/connections"},
      {"PmGitConnectToken",
       [](auto& c, auto& ctx) {
         // The expected body is split over two raw strings that join into one text; its members
         // are in name order.
         return c.PmGitConnectToken(ctx, "acme",
                                    {.BaseUrl = "https://git.example.com",
                                     .Name = "ours",
                                     .Provider = "gitea",
                                     .Token = "t0k"});
       },
       "POST", "/v1/ws/acme/git/connections",
       R"({"baseUrl":"https://git.example.com","name":"ours","provider":"gitea",)"
       R"("token":"t0k"})"},
      {"PmGitDisconnect", [](auto& c, auto& ctx) { return c.PmGitDisconnect(ctx, "acme", 3); },
       "DELETE", "/v1/ws/acme/git/connections/3"},
      {"PmGitRepos", [](auto& c, auto& ctx) { return c.PmGitRepos(ctx, "acme", 3); }, "GET",
       "/v1/ws/acme/git/connections/3/repos"},
      {"PmGitSync", [](auto& c, auto& ctx) { return c.PmGitSync(ctx, "acme", 3); }, "POST",
       "/v1/ws/acme/git/connections/3/sync"},
      {"PmGitInstall", [](auto& c, auto& ctx) { return c.PmGitInstall(ctx, "acme"); }, "POST",
       "/v1/ws/acme/git/github/install"},
      {"PmGitSetup", [](auto& c, auto& ctx) { return c.PmGitSetup(ctx, "acme", {}); }, "POST",
       "/v1/ws/acme/git/github/setup", R"({"code":"","installationId":0,"state":""})"},
      {"PmGitRepoProjects",
       [](auto& c, auto& ctx) {
         PmGitRepoProjectsJSONRequestBody b;
         b.ProjectIds = {1, 2};
         return c.PmGitRepoProjects(ctx, "acme", 7, b);
       },
       "PUT", "/v1/ws/acme/git/repos/7/projects", R"({"projectIds":[1,2]})"},
      {"FileComplete", [](auto& c, auto& ctx) { return c.FileComplete(ctx, "acme", "abc123"); },
       "POST", "/v1/ws/acme/files/complete/abc123"},
      {"FileDeleteFile", [](auto& c, auto& ctx) { return c.FileDeleteFile(ctx, "acme", "abc123"); },
       "DELETE", "/v1/ws/acme/files/delete/abc123"},
      {"FileDownloadFile",
       [](auto& c, auto& ctx) { return c.FileDownloadFile(ctx, "acme", "abc123"); }, "GET",
       "/v1/ws/acme/files/download/ksuid/abc123"},
      {"FileFilesList",
       [](auto& c, auto& ctx) { return c.FileFilesList(ctx, "acme", "notes", "9"); }, "GET",
       "/v1/ws/acme/files/files/notes/9"},
      {"FileStream", [](auto& c, auto& ctx) { return c.FileStream(ctx, "acme", "notes", "9"); },
       "PUT", "/v1/ws/acme/files/stream/notes/9"},
      {"FileUploadURL",
       [](auto& c, auto& ctx) { return c.FileUploadURL(ctx, "acme", "notes", "9"); }, "POST",
       "/v1/ws/acme/files/upload-url/notes/9"},
      {"FileUploadFile",
       [](auto& c, auto& ctx) { return c.FileUploadFile(ctx, "acme", "notes", "9"); }, "POST",
       "/v1/ws/acme/files/upload/notes/9"},
  });
}

TEST(GitFileOps, RepoProjectsAlwaysAnObject) {
  // Even with no list set, the body is still an object, with projectIds written as null.
  ExpectRequests({
      {"NoList", [](auto& c, auto& ctx) { return c.PmGitRepoProjects(ctx, "acme", 7, {}); }, "PUT",
       "/v1/ws/acme/git/repos/7/projects", R"({"projectIds":null})"},
      {"EmptyList",
       [](auto& c, auto& ctx) {
         PmGitRepoProjectsJSONRequestBody b;
         // After fill() the still-empty list is sent as [] rather than null.
         b.ProjectIds.fill();
         return c.PmGitRepoProjects(ctx, "acme", 7, b);
       },
       "PUT", "/v1/ws/acme/git/repos/7/projects", R"({"projectIds":[]})"},
      {"ProviderOutsideTheListAndEmptyTexts",
       [](auto& c, auto& ctx) { return c.PmGitConnectToken(ctx, "acme", {.Provider = "gitlab"}); },
       "POST", "/v1/ws/acme/git/connections",
       R"({"baseUrl":"","name":"","provider":"gitlab","token":""})"},
  });
}

TEST(GitFileOps, StorageNamesAreTextSegments) {
  // Identifiers are texts: a slash or blank is escaped within its segment, a hex-looking value is
  // sent literally, and an empty one leaves a trailing slash.
  ExpectRequests({
      {"SlashInSourceIdentifier",
       [](auto& c, auto& ctx) { return c.FileFilesList(ctx, "acme", "notes", "a/b"); }, "GET",
       "/v1/ws/acme/files/files/notes/a%2Fb"},
      {"BlankInSourceTable",
       [](auto& c, auto& ctx) { return c.FileStream(ctx, "acme", "my notes", "9"); }, "PUT",
       "/v1/ws/acme/files/stream/my%20notes/9"},
      {"SourceIdentifierIsNotANumber",
       [](auto& c, auto& ctx) { return c.FileUploadFile(ctx, "acme", "notes", "0x1F"); }, "POST",
       "/v1/ws/acme/files/upload/notes/0x1F"},
      {"EmptyIdentifierLeavesTheSegmentEmpty",
       [](auto& c, auto& ctx) { return c.FileComplete(ctx, "acme", ""); }, "POST",
       "/v1/ws/acme/files/complete/"},
  });
  // A ".." segment would step up a path level, so it is refused with this error and no request is
  // sent.
  ExpectRefused({
      {"DotDotIdentifier", [](auto& c, auto& ctx) { return c.FileDownloadFile(ctx, "acme", ".."); },
       "cannot be sent as a path segment"},
  });
}

}  // namespace
}  // namespace tavro::api

// A project's git rules, branch rules, import and item prefix: the exact
// request each sends, byte contents in base64 with their three states, the
// mapping in key order, and the import template addressed by a text id.
#include <gtest/gtest.h>

#include "api/gen/project_git_import.h"
#include "tests/support/op_cases.h"

namespace tavro::api {
namespace {

using testing::ExpectRequests;
using testing::OpCase;

// Checks the requests for a project's git rules, branch rules, import, import preview, import
// template and item prefix, all held in kGitImport and run by one ExpectRequests call. Byte
// contents go out in base64 and have three states: null when unset, "" when set empty, and encoded
// text otherwise. The import mapping is written in key order. The template is addressed by a text
// id escaped like any path segment, and the id 7 gives the same path an integer would.
const OpCase kGitImport[] = {
    {"PmProjectGitRules", [](auto& c, auto& ctx) { return c.PmProjectGitRules(ctx, "acme", 7); },
     "GET", "/v1/ws/acme/projects/7/git"},
    {"PmProjectGitRulesSetMergedOnly",
     [](auto& c, auto& ctx) {
       // Only MergedStateId is set, so the other three state ids are null and each can stay unset
       // on its own.
       return c.PmProjectGitRulesSet(ctx, "acme", 7, GitRules{.MergedStateId = 5});
     },
     "PUT", "/v1/ws/acme/projects/7/git",
     R"({"branchStateId":null,"closedStateId":null,"mergedStateId":5,"reviewStateId":null})"},
    {"PmProjectGitRulesSetWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectGitRulesSetWithBody(ctx, "acme", 7, "application/json", "{}");
     },
     "PUT", "/v1/ws/acme/projects/7/git", "{}"},
    {"PmProjectGitBranches",
     [](auto& c, auto& ctx) { return c.PmProjectGitBranches(ctx, "acme", 7); }, "GET",
     "/v1/ws/acme/projects/7/git/branches"},
    {"PmProjectGitBranchesSetNeverSet",
     [](auto& c, auto& ctx) { return c.PmProjectGitBranchesSet(ctx, "acme", 7, BranchRules{}); },
     "PUT", "/v1/ws/acme/projects/7/git/branches", R"({"rules":null})"},
    {"PmProjectGitBranchesSetEmpty",
     [](auto& c, auto& ctx) {
       BranchRules r;
       // fill makes Rules present and empty, written as [], where a list that was never set is
       // null.
       r.Rules.fill();
       return c.PmProjectGitBranchesSet(ctx, "acme", 7, r);
     },
     "PUT", "/v1/ws/acme/projects/7/git/branches", R"({"rules":[]})"},
    {"PmProjectGitBranchesSetRulesInOrder",
     [](auto& c, auto& ctx) {
       BranchRules r;
       // Rules keep the order given, not sorted by event, and an empty pattern is still written.
       r.Rules = {BranchRule{.Event = "pushed", .Pattern = "", .StateId = 4},
                  BranchRule{.Event = "merged", .Pattern = "main", .StateId = 9}};
       return c.PmProjectGitBranchesSet(ctx, "acme", 7, r);
     },
     "PUT", "/v1/ws/acme/projects/7/git/branches",
     R"({"rules":[{"event":"pushed","pattern":"","stateId":4},)"
     R"({"event":"merged","pattern":"main","stateId":9}]})"},
    {"PmProjectGitBranchesSetWithBody",
     [](auto& c, auto& ctx) {
       return c.PmProjectGitBranchesSetWithBody(ctx, "acme", 7, "application/json", "[]");
     },
     "PUT", "/v1/ws/acme/projects/7/git/branches", "[]"},
    {"PmImportNothingSet",
     [](auto& c, auto& ctx) { return c.PmImport(ctx, "acme", 7, ImportIn{}); }, "POST",
     "/v1/ws/acme/projects/7/import",
     R"({"dryRun":false,"file":{"content":null,"name":""},"mapping":null,"priority":"",)"
     R"("stateId":0,"typeId":0})"},
    {"PmImportMappingInKeyOrder",
     [](auto& c, auto& ctx) {
       // A default ImportIn, as the case above shows, writes file content and mapping as null and
       // every plain field as its zero value; here every field is set.
       ImportIn in;
       in.DryRun = true;
       // The three bytes of a,b make one full base64 group of four characters, so there is no
       // padding.
       in.File = ImportFile{.Content = json::Bytes("a,b"), .Name = "items.csv"};
       // title is inserted before description but written after it, because the map goes out in
       // key order.
       in.Mapping["title"] = "b";
       in.Mapping["description"] = "a";
       in.Priority = "high";
       in.StateId = 3;
       in.TypeId = 1;
       return c.PmImport(ctx, "acme", 7, in);
     },
     "POST", "/v1/ws/acme/projects/7/import",
     R"({"dryRun":true,"file":{"content":"YSxi","name":"items.csv"},)"
     R"("mapping":{"description":"a","title":"b"},"priority":"high","stateId":3,"typeId":1})"},
    {"PmImportWithBody",
     [](auto& c, auto& ctx) {
       // The WithBody form sends raw CSV with its own content type, the newlines kept as they are.
       return c.PmImportWithBody(ctx, "acme", 7, "text/csv", "title\nx\n");
     },
     "POST", "/v1/ws/acme/projects/7/import", "title\nx\n", "text/csv"},
    {"PmImportPreviewEmptyContent",
     [](auto& c, auto& ctx) {
       // Empty bytes that are set are written as "" rather than null.
       return c.PmImportPreview(ctx, "acme", 7, ImportFile{.Content = json::Bytes(""), .Name = "e"});
     },
     "POST", "/v1/ws/acme/projects/7/import/preview", R"({"content":"","name":"e"})"},
    {"PmImportPreviewThreeBytesFourCharacters",
     [](auto& c, auto& ctx) {
       // Built with an explicit length of 3 so the zero byte is kept; three bytes fill one group
       // of four characters exactly.
       return c.PmImportPreview(ctx, "acme", 7,
                                ImportFile{.Content = json::Bytes(std::string("\xff\x00\x7f", 3)),
                                           .Name = "b.bin"});
     },
     "POST", "/v1/ws/acme/projects/7/import/preview", R"({"content":"/wB/","name":"b.bin"})"},
    {"PmImportPreviewPadding",
     [](auto& c, auto& ctx) {
       // Two bytes leave the group one short, so the encoded text ends in a single = pad; the
       // unset Name is written as "".
       return c.PmImportPreview(ctx, "acme", 7, ImportFile{.Content = json::Bytes("ab")});
     },
     "POST", "/v1/ws/acme/projects/7/import/preview", R"({"content":"YWI=","name":""})"},
    {"PmImportPreviewWithBody",
     [](auto& c, auto& ctx) {
       // Raw bytes in the WithBody form go out unchanged, not base64.
       return c.PmImportPreviewWithBody(ctx, "acme", 7, "application/octet-stream", "\x01\x02");
     },
     "POST", "/v1/ws/acme/projects/7/import/preview", "\x01\x02", "application/octet-stream"},
    {"PmImportTemplateFileTextId",
     [](auto& c, auto& ctx) { return c.PmImportTemplateFile(ctx, "acme", "ABC"); }, "GET",
     "/v1/ws/acme/projects/ABC/import/template"},
    {"PmImportTemplateFileSlashInId",
     [](auto& c, auto& ctx) { return c.PmImportTemplateFile(ctx, "acme", "a/b"); }, "GET",
     "/v1/ws/acme/projects/a%2Fb/import/template"},
    {"PmImportTemplateFileSameAsAnInteger",
     [](auto& c, auto& ctx) { return c.PmImportTemplateFile(ctx, "acme", "7"); }, "GET",
     "/v1/ws/acme/projects/7/import/template"},
    {"PmProjectItemPrefix",
     [](auto& c, auto& ctx) {
       // RenameItems true goes out beside the new prefix; the empty case that follows writes ""
       // and false.
       return c.PmProjectItemPrefix(ctx, "acme", 7, PrefixIn{.Prefix = "WEB", .RenameItems = true});
     },
     "POST", "/v1/ws/acme/projects/7/item-prefix", R"({"prefix":"WEB","renameItems":true})"},
    {"PmProjectItemPrefixEmpty",
     [](auto& c, auto& ctx) { return c.PmProjectItemPrefix(ctx, "acme", 7, PrefixIn{}); }, "POST",
     "/v1/ws/acme/projects/7/item-prefix", R"({"prefix":"","renameItems":false})"},
    {"PmProjectItemPrefixWithBody",
     [](auto& c, auto& ctx) {
       // An empty content type is passed through and expected as the sixth value, not replaced by
       // JSON.
       return c.PmProjectItemPrefixWithBody(ctx, "acme", 7, "", "x");
     },
     "POST", "/v1/ws/acme/projects/7/item-prefix", "x", ""},
};

TEST(ProjectGitImportOps, SendTheirRequests) { ExpectRequests(kGitImport); }

}  // namespace
}  // namespace tavro::api

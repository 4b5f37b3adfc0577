// Rules that hold for every operation of the interface, swept over the
// generated table of operations (api/gen/operations.h), so that an operation
// added to the table is covered without a line here. The exact requests of
// each operation are the per-area tests' (tests/ops_*_test.cc).
#include <gtest/gtest.h>

#include <set>

#include "api/gen/operations.h"
#include "tests/support/fake_doer.h"

namespace tavro::api {
namespace {

using operations::Args;
using operations::kOperations;
using operations::Operation;

const std::string kServer = "http://svc.test/api/";

struct Sweep : ::testing::Test {
  std::shared_ptr<testing::FakeDoer> doer = std::make_shared<testing::FakeDoer>();
  Client client = Make({});
  Context ctx = Context::Background();

  Client Make(std::vector<ClientSetup> opts) {
    opts.insert(opts.begin(), WithHTTPClient(doer));
    auto c = NewClient(kServer, std::move(opts));
    EXPECT_TRUE(c) << c.error().Text();
    return std::move(*c);
  }
};

// The path that `op` must reach with `a`, worked out from its template: text
// and enumeration values escaped as one segment, integers in decimal.
std::string ExpectedPath(const Operation& op, std::string_view escaped_text, std::int64_t integer) {
  std::string out;
  std::size_t slot = 0;
  for (std::size_t i = 0; i < op.path.size(); ++i) {
    if (op.path[i] != '{') {
      out += op.path[i];
      continue;
    }
    i = op.path.find('}', i);
    out += op.slots.at(slot++) == 'i' ? std::to_string(integer) : std::string(escaped_text);
  }
  EXPECT_EQ(slot, op.slots.size()) << op.name;
  return out;
}

bool HasTextSlot(const Operation& op) { return op.slots.find_first_of("te") != std::string_view::npos; }

TEST(OperationTable, NamesAreUniqueAndInByteOrder) {
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < kOperations.size(); ++i) {
    EXPECT_TRUE(seen.insert(kOperations[i].name).second) << kOperations[i].name;
    if (i > 0) {
      EXPECT_LT(kOperations[i - 1].name, kOperations[i].name);
    }
  }
}

TEST_F(Sweep, AbsentQueryRecordGivesNoQuery) {
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    auto req = op.build(kServer, {.content_type = "text/plain"});
    ASSERT_TRUE(req) << req.error().Text();
    EXPECT_EQ(req->url.find('?'), std::string::npos) << req->url;
    EXPECT_EQ(req->method, op.method);
  }
}

// An empty record writes its required fields and nothing else, so only an
// operation with a required query parameter gets a query from it.
TEST_F(Sweep, EmptyQueryRecordGivesOnlyRequiredFields) {
  int swept = 0;
  for (const Operation& op : kOperations) {
    if (!op.query) continue;
    SCOPED_TRACE(op.name);
    ++swept;
    auto req = op.build(kServer, {.params = true, .content_type = "text/plain"});
    ASSERT_TRUE(req) << req.error().Text();
    EXPECT_EQ(req->url.find('?') != std::string::npos, op.query_required) << req->url;
  }
  EXPECT_GT(swept, 0);
}

TEST_F(Sweep, PathValuesStayOneSegmentUnderTheServerPath) {
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    Args a{.text = "a/b c?%", .integer = -7, .content_type = "text/plain"};
    auto req = op.build(kServer, a);
    ASSERT_TRUE(req) << req.error().Text();
    EXPECT_EQ(req->url, "http://svc.test/api" + ExpectedPath(op, "a%2Fb%20c%3F%25", -7));
  }
}

TEST_F(Sweep, DotSegmentsAreRefusedBeforeAnythingIsSent) {
  int swept = 0;
  for (const Operation& op : kOperations) {
    if (!HasTextSlot(op)) continue;
    ++swept;
    for (std::string_view dots : {".", ".."}) {
      SCOPED_TRACE(std::string(op.name) + " " + std::string(dots));
      Args a{.text = dots, .content_type = "text/plain"};
      EXPECT_FALSE(op.build(kServer, a));
      auto rsp = op.send(client, ctx, a, {});
      ASSERT_FALSE(rsp);
      EXPECT_NE(rsp.error().Text().find("cannot be sent as a path segment"), std::string::npos)
          << rsp.error().Text();
    }
  }
  EXPECT_TRUE(doer->sent.empty());
  EXPECT_GT(swept, 0);
}

TEST_F(Sweep, BodyLessOperationsSendNoBodyAndNoContentType) {
  for (const Operation& op : kOperations) {
    if (op.body) continue;
    SCOPED_TRACE(op.name);
    doer->sent.clear();
    auto rsp = op.send(client, ctx, {}, {});
    ASSERT_TRUE(rsp) << rsp.error().Text();
    ASSERT_EQ(doer->sent.size(), 1u);
    EXPECT_EQ(doer->sent[0].method, op.method);
    EXPECT_FALSE(doer->sent[0].body.has_value());
    EXPECT_FALSE(doer->sent[0].headers.Has("Content-Type"));
  }
}

// The record member sends JSON, or returns its encoder's error and sends
// nothing; the raw-body member sends the caller's bytes and content type,
// whatever they are.
TEST_F(Sweep, BodiesGoOutAsJSONOrExactlyAsGiven) {
  const std::string raw("not json \0 at all", 17);
  for (const Operation& op : kOperations) {
    if (!op.body) continue;
    SCOPED_TRACE(op.name);
    doer->sent.clear();
    auto built = op.build(kServer, {});
    auto rsp = op.send(client, ctx, {}, {});
    if (!built) {
      ASSERT_FALSE(rsp);
      EXPECT_EQ(rsp.error().Text(), built.error().Text());
      EXPECT_TRUE(doer->sent.empty());
    } else {
      ASSERT_TRUE(rsp) << rsp.error().Text();
      ASSERT_EQ(doer->sent.size(), 1u);
      EXPECT_EQ(doer->sent[0].headers.Get("Content-Type"), "application/json");
      ASSERT_TRUE(doer->sent[0].body.has_value());
      EXPECT_TRUE(doer->sent[0].body->starts_with('{')) << *doer->sent[0].body;
    }

    doer->sent.clear();
    rsp = op.send(client, ctx, {.content_type = "text/x-anything; q=1", .raw_body = raw}, {});
    ASSERT_TRUE(rsp) << rsp.error().Text();
    ASSERT_EQ(doer->sent.size(), 1u);
    EXPECT_EQ(doer->sent[0].method, op.method);
    EXPECT_EQ(doer->sent[0].headers.Fields(),
              (std::vector<http::Headers::Field>{{"Content-Type", "text/x-anything; q=1"}}));
    EXPECT_EQ(doer->sent[0].body, raw);
  }
}

TEST_F(Sweep, AFailingEditorStopsTheCall) {
  const tavro::Error refused("editor refused");
  int call_editor_runs = 0;
  const RequestEditorFn failing = [&](const Context&, http::Request&) -> Status {
    ++call_editor_runs;
    return Fail(refused);
  };
  int later_runs = 0;
  const RequestEditorFn later = [&](const Context&, http::Request&) -> Status {
    ++later_runs;
    return {};
  };
  Client failing_client = Make({WithRequestEditorFn(failing)});
  const std::vector<RequestEditorFn> call_editors = {failing, later};

  for (const Operation& op : kOperations) {
    std::vector<Args> variants = {{}};
    if (op.body) variants.push_back({.content_type = "application/json", .raw_body = "{}"});
    for (const Args& a : variants) {
      SCOPED_TRACE(std::string(op.name) + (a.content_type ? "WithBody" : ""));
      auto built = op.build(kServer, a);
      for (const Client* c : {&client, &failing_client}) {
        call_editor_runs = 0;
        auto rsp = op.send(*c, ctx, a, call_editors);
        ASSERT_FALSE(rsp);
        // A request that cannot be built never reaches the editors.
        if (built) {
          EXPECT_TRUE(rsp.error().Is(refused)) << rsp.error().Text();
          EXPECT_EQ(call_editor_runs, 1);
        } else {
          EXPECT_EQ(rsp.error().Text(), built.error().Text());
          EXPECT_EQ(call_editor_runs, 0);
        }
      }
    }
  }
  EXPECT_EQ(later_runs, 0);
  EXPECT_TRUE(doer->sent.empty());
}

}  // namespace
}  // namespace tavro::api

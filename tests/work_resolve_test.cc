// Resolving what users type: projects, types, states, labels, people and
// dates, with the messages that list what would have been accepted.
#include <ctime>

#include "api/gen/core.h"
#include "tests/support/work_session.h"
#include "work/date.h"

namespace tavro::work {
namespace {

using testing::Reply;
using testing::WorkSessionTest;

using testing::Bg;

class Resolve : public WorkSessionTest {
 protected:
  void SetUp() override {
    WorkSessionTest::SetUp();
    service.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
      {"id":1,"code":"ABC"},{"id":2,"code":"İŞ"},{"id":3,"code":"IX"},{"id":4,"code":"STRAßE"}]})"));
    service.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[
      {"userId":1,"userCode":"ADA","fullname":"Ada Lovelace","email":"ada@x.org","status":"active"},
      {"userId":2,"userCode":"ADB","fullname":"Adam Smith","status":"active"},
      {"userId":3,"userCode":"SMITH","fullname":"Grace Hopper","status":"active"},
      {"userId":4,"userCode":"INV","fullname":"Ivy Invited","email":"ivy@x.org","status":"invited"},
      {"userId":5,"userCode":"SUS","fullname":"Sam Suspended","status":"suspended"},
      {"userId":6,"userCode":"IŞIK","fullname":"Ayşe Işık","status":"active"}]})"));
    service.On("GET", "/v1/ws/acme/projects/1/states", Reply::Json(200, R"({"states":[
      {"id":10,"name":"open","label":"Doing","category":"todo"},
      {"id":11,"name":"doing","label":"Active","category":"in_progress"},
      {"id":12,"name":"review","label":"Review","category":"in_progress"},
      {"id":13,"name":"closed","label":"Done","category":"done"}]})"));
    service.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(200, R"({"types":[
      {"id":20,"code":"OLD","isActive":false},{"id":21,"code":"TASK","isActive":true}]})"));
    service.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[
      {"id":30,"name":"ws-a","isActive":true},{"id":31,"name":"group","isActive":true,"isGroup":true},
      {"id":32,"name":"old","isActive":false},{"id":33,"name":"ws-b","isActive":true}]})"));
    service.On("GET", "/v1/ws/acme/projects/1/labels", Reply::Json(200, R"({"labels":[
      {"id":34,"name":"prj","isActive":true},{"id":35,"name":"prj-group","isActive":true,"isGroup":true}]})"));
  }
};

// --- projects ---------------------------------------------------------------

TEST_F(Resolve, ProjectCases) {
  auto s = Connected();
  struct Case {
    const char* code;
    std::int64_t id;  // 0: fails with `error`
    const char* error;
  } cases[] = {
      {"abc", 1, ""},
      {"", 1, ""},  // the current project
      {"iş", 0,
       "no project iş (projects: ABC, İŞ, IX, STRAßE)"},  // dotted capital I folds to nothing else
      {"İş", 2, ""},
      {"ıx", 0, "no project ıx (projects: ABC, İŞ, IX, STRAßE)"},  // dotless i is not I
      {"ix", 3, ""},
      {"straße", 4, ""},
      {"STRASSE", 0, "no project STRASSE (projects: ABC, İŞ, IX, STRAßE)"},
      {"strasse", 0, "no project strasse (projects: ABC, İŞ, IX, STRAßE)"},
  };
  for (const auto& c : cases) {
    auto p = s->Project(Bg(), c.code);
    if (c.id) {
      ASSERT_TRUE(p) << c.code << ": " << p.error().Text();
      EXPECT_EQ(p->Id, c.id) << c.code;
    } else {
      ASSERT_FALSE(p) << c.code;
      EXPECT_EQ(p.error().Text(), c.error);
    }
  }
  // All nine lookups share one cached project list.
  EXPECT_EQ(service.RequestCount(), 1u) << "the project list is asked once";
}

TEST_F(Resolve, NoProjectWithoutCodeOrCurrentProject) {
  config::Config cfg = SignedIn();
  // With the workspace's current project cleared, an empty code fails before any request.
  cfg.workspaces["acme"].project.clear();
  auto s = Connected(cfg);
  auto p = s->Project(Bg(), "");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().Text(), "no project: give -p CODE or run tavro project use CODE");
  EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(Resolve, ProjectMessagesFollowTheLanguage) {
  config::Config cfg = SignedIn();
  // With cfg.lang set to "tr", the message is the Turkish one and lists the same codes.
  cfg.lang = "tr";
  auto s = Connected(cfg);
  auto p = s->Project(Bg(), "zz");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().Text(), "zz diye bir proje yok (projeler: ABC, İŞ, IX, STRAßE)");
}

// --- types, states, labels ----------------------------------------------------

TEST_F(Resolve, TypesLeaveOutInactiveOnes) {
  auto s = Connected();
  // Only the active type of the two remains.
  auto types = s->Types(Bg(), 1);
  ASSERT_TRUE(types);
  ASSERT_EQ(types->size(), 1u);
  EXPECT_EQ((*types)[0].Code, "TASK");
}

// States are tried in the service's order, and the first one whose name, label or category matches
// wins. Case is ignored and blanks in the text become "_" before the category is compared.
TEST_F(Resolve, StateCases) {
  auto s = Connected();
  struct Case {
    const char* text;
    std::int64_t id;
  } cases[] = {
      {"doing", 10},        // the label of the first state beats the name of the second
      {"ACTIVE", 11},       // by label
      {"Review", 12},       // by name and label
      {"in progress", 11},  // by category, blanks as "_"
      {"IN_PROGRESS", 11}, {"done", 13}, {"todo", 10},
  };
  for (const auto& c : cases) {
    auto st = s->State(Bg(), 1, c.text);
    ASSERT_TRUE(st) << c.text;
    EXPECT_EQ(st->Id, c.id) << c.text;
  }
  auto unknown = s->State(Bg(), 1, "Waiting ");
  ASSERT_FALSE(unknown);
  // The text is quoted untrimmed, and the list shows state labels, not names.
  EXPECT_EQ(unknown.error().Text(), "no state Waiting  (states: Doing, Active, Review, Done)");
  // Eight calls make eight GETs, because states are fetched afresh on each call.
  EXPECT_EQ(Sent("GET", "/v1/ws/acme/projects/1/states").size(), 8u) << "states are not cached";
}

TEST_F(Resolve, LabelsAreTheWorkspacesThenTheProjectsWithoutGroupsOrInactiveOnes) {
  auto s = Connected();
  auto labels = s->Labels(Bg(), 1);
  ASSERT_TRUE(labels);
  std::vector<std::string> names;
  for (const auto& l : *labels) names.push_back(l.Name);
  // Workspace labels come first, then project labels, with groups and inactive labels dropped.
  EXPECT_EQ(names, (std::vector<std::string>{"ws-a", "ws-b", "prj"}));
}

TEST_F(Resolve, TheFirstFailingLabelRequestDecides) {
  auto s = Connected();
  // The workspace list is requested first, and its failure ends the call before the project list
  // is asked.
  service.On("GET", "/v1/ws/acme/labels",
             Reply::Json(403, R"({"code":"forbidden","message":"no"})"));
  auto labels = s->Labels(Bg(), 1);
  ASSERT_FALSE(labels);
  EXPECT_EQ(labels.error().Text(), "403 forbidden: no");
  EXPECT_TRUE(Sent("GET", "/v1/ws/acme/projects/1/labels").empty());
}

// --- people -------------------------------------------------------------------

TEST_F(Resolve, UserCases) {
  auto s = Connected();
  struct Case {
    const char* text;
    std::int64_t id;  // 0: fails with `error`
    const char* error;
  } cases[] = {
      {"ADA@X.ORG", 1, ""},  // e-mail address
      {"adb", 2, ""},        // user code
      {"lovelace", 1, ""},   // part of one name
      {"smith", 3, ""},      // a user code beats an earlier name match
      {"ada", 1, ""},        // a user code beats a later name match
      {"ad", 0, "ad matches several people: ADA, ADB"},
      {"a", 0, "a matches several people: ADA, ADB, SMITH, IŞIK"},
      {"ivy@x.org", 0, "nobody matches ivy@x.org"},  // invited
      {"sus", 0, "nobody matches sus"},              // suspended
      {"IŞIK", 6, ""},
      {"ışık", 0, "nobody matches ışık"},  // neither "I" nor its lower case "i" is "ı"
      {"işık", 6, ""},                     // "Işık" lower-cases to "işık"
      {"nobody", 0, "nobody matches nobody"},
  };
  for (const auto& c : cases) {
    auto id = s->User(Bg(), c.text);
    if (c.id) {
      ASSERT_TRUE(id) << c.text << ": " << id.error().Text();
      EXPECT_EQ(*id, c.id) << c.text;
    } else {
      ASSERT_FALSE(id) << c.text;
      EXPECT_EQ(id.error().Text(), c.error);
    }
  }
  // All thirteen lookups share one member fetch.
  EXPECT_EQ(service.RequestCount(), 1u);
}

TEST_F(Resolve, MeIsTheSignedInUserWithoutARequest) {
  auto s = Connected();
  // "me" in any case gives the signed-in user's id, 42, without fetching members.
  for (const char* me : {"me", "ME", "Me"}) EXPECT_EQ(*s->User(Bg(), me), 42) << me;
  EXPECT_EQ(service.RequestCount(), 0u);
}

TEST_F(Resolve, AFailedMemberFetchIsReturnedAndAskedAgain) {
  auto s = Connected();
  // The failure is not cached: User and the later Members call each request again, which makes two
  // requests.
  service.On("GET", "/v1/ws/acme/members", Reply::Json(500, R"({"code":"boom","message":"down"})"));
  auto id = s->User(Bg(), "ada");
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().Text(), "500 boom: down");
  EXPECT_FALSE(s->Members(Bg()));
  EXPECT_EQ(service.RequestCount(), 2u);
}

// --- dates --------------------------------------------------------------------

std::time_t UTC(int y, int mo, int d, int h) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  return timegm(&t);
}

class Dates : public ::testing::Test {
 protected:
  // The EnvGuard is created once per test and restores the environment when reset. tzset is called
  // after each change so that later local-time conversions use the new zone.
  void InZone(const char* tz) {
    if (!env_) env_.emplace();
    env_->Set("TZ", tz);
    tzset();
  }
  void TearDown() override {
    // The guard is dropped first, and tzset then makes the restored TZ take effect for later
    // tests.
    env_.reset();
    tzset();
  }
  std::optional<testing::EnvGuard> env_;
};

TEST_F(Dates, WordsAreLocalCalendarDates) {
  // 2024-02-28 11:00 UTC is already the 29th on Kiritimati (UTC+14) and
  // still the very start of the 28th on Pago Pago (UTC-11).
  const std::time_t now = UTC(2024, 2, 28, 11);
  struct Case {
    const char* tz;
    const char* text;
    Date date;
  } cases[] = {
      {"Pacific/Kiritimati", "today", {2024, 2, 29}},
      {"Pacific/Kiritimati", "TOMORROW", {2024, 3, 1}},
      {"Pacific/Kiritimati", "Bugün", {2024, 2, 29}},
      {"Pacific/Kiritimati", "yarın", {2024, 3, 1}},
      {"Pacific/Pago_Pago", "ToDaY", {2024, 2, 28}},
      {"Pacific/Pago_Pago", "BUGÜN", {2024, 2, 28}},
      {"Pacific/Pago_Pago", "tomorrow", {2024, 2, 29}},
      {"Pacific/Pago_Pago", "YARın", {2024, 2, 29}},
      {"Pacific/Pago_Pago", "2024-12-31", {2024, 12, 31}},
      {"Pacific/Kiritimati", "2024-12-31", {2024, 12, 31}},
  };
  for (const auto& c : cases) {
    InZone(c.tz);
    auto d = ParseDateAt(c.text, now);
    ASSERT_TRUE(d) << c.tz << " " << c.text;
    EXPECT_EQ(*d, c.date) << c.tz << " " << c.text << ": " << FormatDate(*d);
  }
}

TEST_F(Dates, TomorrowCrossesTheYear) {
  InZone("Pacific/Kiritimati");
  // 09:00 UTC plus 14 hours is 23:00 local on the year's last day, so tomorrow falls in the next
  // year.
  EXPECT_EQ(*ParseDateAt("tomorrow", UTC(2024, 12, 31, 9)), (Date{2025, 1, 1}));  // 23:00 local
}

TEST_F(Dates, TodayIsTheZonesDateNow) {
  // Both zones have kept one offset for decades, so the date is plain
  // arithmetic on the UTC clock.
  for (auto [tz, offset] :
       {std::pair{"Pacific/Kiritimati", 14}, std::pair{"Pacific/Pago_Pago", -11}}) {
    InZone(tz);
    // The expected date is the current clock shifted by the zone's fixed offset and read as UTC.
    const std::time_t before = std::time(nullptr);
    auto today = ParseDate("today");
    const std::time_t shifted = before + offset * 3600;
    std::tm want{};
    gmtime_r(&shifted, &want);
    ASSERT_TRUE(today);
    EXPECT_EQ(*today, (Date{want.tm_year + 1900, want.tm_mon + 1, want.tm_mday})) << tz;
  }
}

TEST_F(Dates, RefusedTexts) {
  // Refused texts include an upper-case dotless form of the Turkish word and its ASCII spelling,
  // along with unpadded fields and impossible days such as a leap day in a non-leap year. Trailing
  // text, surrounding blanks, an empty text, two-digit years and other separators are refused as
  // well, all with one message format.
  for (const char* text : {"YARIN", "yarin", "2024-2-01", "2024-02-1", "2024-02-30", "2023-02-29",
                           "2024-02-01x", " 2024-02-01", "today ", "", "24-02-01", "2024/02/01"}) {
    auto d = ParseDate(text);
    ASSERT_FALSE(d) << text;
    EXPECT_EQ(d.error().Text(), std::string(text) + " is not a date (YYYY-MM-DD, today, tomorrow)");
  }
}

}  // namespace
}  // namespace tavro::work

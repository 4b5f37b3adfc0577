// tavro-tui in a real terminal against a service that keeps what it is told
// (the fixture is in tests/support/tui_tmux.h): the lists and boards under
// a change or a search show what the user did to them. A card moved twice
// moves twice, a move pressed while the last is on its way is refused
// aloud, a state changed in the detail shows on the board when it is back,
// the current cycle's title counts what is done now, and back from a
// search's results is the list it was started from.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/tui_tmux.h"

namespace {

using tavro::testing::RecordedRequest;
using tavro::testing::Reply;
using tavro::testing::TuiTmux;

// The project's two open items and the state each is in, as changes leave it.
struct KeptStates {
  std::mutex m;
  std::map<std::string, int> state{{"ABC-5", 10}, {"ABC-4", 10}};
};

const std::map<int, std::string> kStateLabels = {
    {10, "To do"}, {11, "Doing"}, {12, "Done"}, {13, "Review"}};
const std::map<int, std::string> kStateCategories = {
    {10, "todo"}, {11, "in_progress"}, {12, "done"}, {13, "in_progress"}};

std::string ListedItem(const std::string& code, int state) {
  const std::string title = code == "ABC-5" ? "Card five" : "Card four";
  return R"({"code":")" + code + R"(","stateName":")" + kStateLabels.at(state) +
         R"(","stateCategory":")" + kStateCategories.at(state) + R"(","priority":"low","title":")" +
         title + R"(","stateId":)" + std::to_string(state) + "}";
}

class TuiTmuxLists : public TuiTmux {
 protected:
  void SetUp() override {
    TuiTmux::SetUp();
    if (IsSkipped()) return;
    service_.On("GET", "/v1/ws/acme/projects/1/states", Reply::Json(200, R"({"states":[
      {"id":10,"name":"todo","label":"To do","category":"todo","order":1},
      {"id":11,"name":"doing","label":"Doing","category":"in_progress","order":2},
      {"id":13,"name":"review","label":"Review","category":"in_progress","order":3},
      {"id":12,"name":"done","label":"Done","category":"done","order":4}]})"));
    service_.On("POST", "/v1/ws/acme/items/query", [kept = kept_](const RecordedRequest& r) {
      if (r.body.find("owner:@me") != std::string::npos)
        return Reply::Json(200, R"({"items":[{"code":"ABC-1","stateName":"To do",
          "priority":"high","title":"Fix the login","stateId":10}],"total":1})");
      std::lock_guard lock(kept->m);
      std::string rows;
      for (const char* code : {"ABC-5", "ABC-4"})
        rows += (rows.empty() ? "" : ",") + ListedItem(code, kept->state[code]);
      return Reply::Json(200, R"({"items":[)" + rows + "]}");
    });
    for (const std::string code : {"ABC-5", "ABC-4"}) {
      const std::string path = "/v1/ws/acme/items/" + code;
      service_.On("PATCH", path, [kept = kept_, code](const RecordedRequest& r) {
        return Changed(*kept, code, r);
      });
      service_.On("GET", path, [kept = kept_, code](const RecordedRequest&) {
        std::lock_guard lock(kept->m);
        return Reply::Json(200, Item(code, kept->state[code]));
      });
      service_.On("GET", path + "/comments", Reply::Json(200, R"({"comments":[]})"));
    }
    // Sprint 7 holds both items, and counts those in the done state.
    service_.On("GET", "/v1/ws/acme/projects/1/cycles/current",
                [kept = kept_](const RecordedRequest&) {
                  std::lock_guard lock(kept->m);
                  const auto done =
                      std::ranges::count(kept->state, 12, [](const auto& s) { return s.second; });
                  return Reply::Json(200, R"({"done":)" + std::to_string(done) +
                                              R"(,"items":2,"name":"Sprint 7","number":7})");
                });
  }

  // The item `code` as the change `r` leaves it.
  static Reply Changed(KeptStates& kept, const std::string& code, const RecordedRequest& r) {
    std::lock_guard lock(kept.m);
    const std::size_t at = r.body.find("\"stateId\":");
    if (at != std::string::npos) kept.state[code] = std::stoi(r.body.substr(at + 10));
    return Reply::Json(200, Item(code, kept.state[code]));
  }

  static std::string Item(const std::string& code, int state) {
    return R"({"code":")" + code + R"(","title":"Card","projectCode":"ABC","projectId":1,)"
           R"("stateId":)" + std::to_string(state) + R"(,"stateLabel":")" + kStateLabels.at(state) +
           R"(","priority":"low","description":"The card )" + code + R"(."})";
  }

  // The project ABC's items as a board, ABC-5 and ABC-4 in To do.
  void OnBoard() {
    ASSERT_NO_FATAL_FAILURE(OnProject("Card four"));
    pane_->SendKeys("b");
    ASSERT_TRUE(pane_->WaitForScreen("To do (2)")) << pane_->Screen();
  }

  // The item `code` put in the state `state`, as a change made elsewhere would.
  void SetState(const std::string& code, int state) {
    std::lock_guard lock(kept_->m);
    kept_->state[code] = state;
  }

  std::shared_ptr<KeptStates> kept_ = std::make_shared<KeptStates>();
};

TEST_F(TuiTmuxLists, ACardMovedTwiceMovesTwice) {
  ASSERT_NO_FATAL_FAILURE(OnBoard());
  pane_->SendKeys("L");
  ASSERT_TRUE(pane_->WaitForScreen("Doing (1)")) << pane_->Screen();
  pane_->SendKeys("L");
  ASSERT_TRUE(pane_->WaitForScreen("Review (1)")) << pane_->Screen();
  EXPECT_EQ(Patches("ABC-5"), (std::vector<std::string>{R"({"stateId":11})", R"({"stateId":13})"}));
  EXPECT_TRUE(Patches("ABC-4").empty());
  EXPECT_TRUE(pane_->WaitForScreen("Doing (0)")) << pane_->Screen();
  Quit();
}

// L, then H before the service has answered the L: the H moves nothing and
// says so, the L is made, and once it is saved H moves the card back.
TEST_F(TuiTmuxLists, AMoveWhileTheLastIsOnItsWayIsRefusedAloud) {
  // The first change is held until the refusal shows; a test that ends
  // early lets it go as the promise goes.
  std::promise<void> answer;
  service_.On("PATCH", "/v1/ws/acme/items/ABC-5",
              [kept = kept_, held = answer.get_future().share()](const RecordedRequest& r) {
                held.wait();
                return Changed(*kept, "ABC-5", r);
              });
  SetState("ABC-5", 11);
  ASSERT_NO_FATAL_FAILURE(OnProject("Card four"));
  pane_->SendKeys("b");
  ASSERT_TRUE(pane_->WaitForScreen("To do (1)                   Doing (1)")) << pane_->Screen();
  pane_->SendKeys("Right L");
  pane_->SendKeys("H");
  ASSERT_TRUE(pane_->WaitForScreen("ABC-5 not moved: the last change is still being saved"))
      << pane_->Screen();
  answer.set_value();
  ASSERT_TRUE(pane_->WaitForScreen("ABC-5 saved")) << pane_->Screen();
  ASSERT_TRUE(pane_->WaitForScreen("Review (1)")) << pane_->Screen();
  EXPECT_EQ(Patches("ABC-5"), std::vector<std::string>{R"({"stateId":13})"});
  pane_->SendKeys("H");
  ASSERT_TRUE(pane_->WaitForScreen("Doing (1)")) << pane_->Screen();
  EXPECT_EQ(Patches("ABC-5"), (std::vector<std::string>{R"({"stateId":13})", R"({"stateId":11})"}));
  Quit();
}

// The current cycle's title counts again as its items come anew: after a
// card is moved to a done state from the board, and on refresh after an
// item was reopened elsewhere.
TEST_F(TuiTmuxLists, TheCycleTitleCountsWhatIsDoneNow) {
  SetState("ABC-5", 13);
  SetState("ABC-4", 12);
  ASSERT_NO_FATAL_FAILURE(OnProject("Card four"));
  pane_->SendKeys("y");
  ASSERT_TRUE(pane_->WaitForScreen("ABC · Sprint 7 (1/2 done)")) << pane_->Screen();
  pane_->SendKeys("b");
  ASSERT_TRUE(pane_->WaitForScreen("To do (0)")) << pane_->Screen();
  pane_->SendKeys("Right Right L");
  ASSERT_TRUE(pane_->WaitForScreen("Done (2)")) << pane_->Screen();
  EXPECT_EQ(Patches("ABC-5"), std::vector<std::string>{R"({"stateId":12})"});
  EXPECT_TRUE(pane_->WaitForScreen("ABC · Sprint 7 (2/2 done)")) << pane_->Screen();
  SetState("ABC-4", 10);
  pane_->SendKeys("r");
  EXPECT_TRUE(pane_->WaitForScreen("ABC · Sprint 7 (1/2 done)")) << pane_->Screen();
  Quit();
}

TEST_F(TuiTmuxLists, AStateChangedInTheDetailShowsOnTheBoardUnderIt) {
  ASSERT_NO_FATAL_FAILURE(OnBoard());
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("The card ABC-5.")) << pane_->Screen();
  pane_->SendKeys("s");
  ASSERT_TRUE(pane_->WaitForScreen("ABC-5: new state")) << pane_->Screen();
  ASSERT_TRUE(pane_->WaitForScreen("review")) << pane_->Screen();
  pane_->SendKeys("Down Enter");
  ASSERT_TRUE(pane_->WaitForScreen("ABC-5 saved")) << pane_->Screen();
  EXPECT_EQ(Patches("ABC-5"), std::vector<std::string>{R"({"stateId":11})"});
  pane_->SendKeys("Escape");
  EXPECT_TRUE(pane_->WaitForScreen("Doing (1)")) << "without a refresh: " << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("To do (1)")) << pane_->Screen();
  Quit();
}

TEST_F(TuiTmuxLists, BackFromASearchIsTheListItWasStartedFrom) {
  ASSERT_NO_FATAL_FAILURE(OnProject("Card four"));
  pane_->SendKeys("/");
  ASSERT_TRUE(pane_->WaitForScreen("TQL ›")) << pane_->Screen();
  pane_->SendText("owner:@me");
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("Search: owner:@me")) << pane_->Screen();
  ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen();
  pane_->SendKeys("Escape");
  EXPECT_TRUE(pane_->WaitForScreen("ABC · Alpha")) << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("Card five")) << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("Search: owner:@me", false)) << pane_->Screen();
  pane_->SendKeys("Escape");
  EXPECT_TRUE(pane_->WaitForScreen("ABC · Alpha", false)) << "the tables: " << pane_->Screen();
  Quit();
}

}  // namespace

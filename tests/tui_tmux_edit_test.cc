// tavro-tui changing items in a real terminal against the fake service (the
// fixture is in tests/support/tui_tmux.h): a card moved on the board, the
// three pickers, and the new-item form inside the screen, each with the
// exact request it sends.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "tests/support/tui_tmux.h"

namespace {

using tavro::testing::RecordedRequest;
using tavro::testing::Reply;
using tavro::testing::TuiTmux;

using TuiTmuxEdit = TuiTmux;

TEST_F(TuiTmuxEdit, TheBoardMovesACardToTheNextShownState) {
  ASSERT_NO_FATAL_FAILURE(OnProject());
  pane_->SendKeys("b");
  ASSERT_TRUE(pane_->WaitForScreen("To do (1)                   Doing (1)")) << pane_->Screen();
  EXPECT_TRUE(pane_->WaitForScreen("│ ABC-2 · Bo")) << pane_->Screen();
  EXPECT_FALSE(pane_->WaitForScreen("Done (", true, std::chrono::milliseconds(0)))
      << "an empty done state has no column: " << pane_->Screen();
  pane_->SendKeys("H");
  pane_->SendKeys("L");
  ASSERT_TRUE(pane_->WaitForScreen("ABC-1 saved")) << pane_->Screen();
  EXPECT_EQ(Patches("ABC-1"), std::vector<std::string>{R"({"stateId":11})"})
      << "nothing on the left of the first column";
  pane_->SendKeys("Right L H");
  ASSERT_TRUE(pane_->WaitForScreen("ABC-2 saved")) << pane_->Screen();
  EXPECT_EQ(Patches("ABC-2"), std::vector<std::string>{R"({"stateId":10})"})
      << "no shown state on the right of the last column";
  Quit();
}

TEST_F(TuiTmuxEdit, EachPickerSavesItsChoice) {
  ASSERT_NO_FATAL_FAILURE(Started());
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("It fails.")) << pane_->Screen();
  struct Step {
    const char* key;
    const char* title;
    const char* first;  // an option the picker lists
    const char* keys;   // the choice, then enter
    const char* body;
  };
  const Step steps[] = {
      // In the service's order (done, doing, todo), from the item's todo.
      {"s", "ABC-1: new state", "doing", "Up Enter", R"({"stateId":11})"},
      {"a", "ABC-1: owner", "nobody", "Down Enter", R"({"ownerId":7})"},
      {"a", "ABC-1: owner", "Bo Berg", "Enter", R"({"ownerId":null})"},
      {"p", "ABC-1: priority", "urgent", "Down Enter", R"({"priority":"urgent"})"},
  };
  std::vector<std::string> want;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.body);
    service_.ClearRequests();
    pane_->SendKeys(s.key);
    ASSERT_TRUE(pane_->WaitForScreen(s.title)) << pane_->Screen();
    ASSERT_TRUE(pane_->WaitForScreen(s.first)) << pane_->Screen();
    pane_->SendKeys(s.keys);
    ASSERT_TRUE(pane_->WaitForScreen("ABC-1 saved")) << pane_->Screen();
    EXPECT_EQ(Patches("ABC-1"), std::vector<std::string>{s.body});
    ASSERT_TRUE(pane_->WaitForScreen("It fails.")) << "back on the detail: " << pane_->Screen();
  }
  Quit();
}

// A filter that shows no option leaves nothing to save: enter keeps the
// picker open and says so, in each of the three, and nothing is sent.
TEST_F(TuiTmuxEdit, APickerWhoseFilterShowsNoOptionSavesNothing) {
  ASSERT_NO_FATAL_FAILURE(Started());
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("It fails.")) << pane_->Screen();
  for (const char* key : {"s", "a", "p"}) {
    SCOPED_TRACE(key);
    pane_->SendKeys(key);
    ASSERT_TRUE(pane_->WaitForScreen("ABC-1: ")) << pane_->Screen();
    pane_->SendKeys("j");
    pane_->SendText("/zzz");
    pane_->SendKeys("Enter Enter");
    ASSERT_TRUE(pane_->WaitForScreen("nothing matches")) << pane_->Screen();
    EXPECT_TRUE(pane_->WaitForScreen("esc clear filter • ctrl+c quit")) << pane_->Screen();
    pane_->SendKeys("Escape Escape");
    ASSERT_TRUE(pane_->WaitForScreen("It fails.")) << "back on the detail: " << pane_->Screen();
  }
  EXPECT_FALSE(pane_->WaitForScreen("saved", true, std::chrono::milliseconds(300))) << pane_->Screen();
  EXPECT_TRUE(Patches("ABC-1").empty());
  Quit();
}

// The owners come late; meanwhile the user has gone on to another item.
// The choice is still saved to the item the picker was opened for.
TEST_F(TuiTmuxEdit, APickerSavesToTheItemItWasOpenedFor) {
  service_.On("GET", "/v1/ws/acme/items/ABC-2", Reply::Json(200, R"({"code":"ABC-2",
    "title":"Second one","projectId":1,"stateId":11,"description":"The other one."})"));
  service_.On("GET", "/v1/ws/acme/items/ABC-2/comments", Reply::Json(200, R"({"comments":[]})"));
  // The owners are held until the other item is shown; a test that ends
  // early lets them go as the promise goes.
  std::promise<void> send_owners;
  service_.On("GET", "/v1/ws/acme/members",
              [owners = send_owners.get_future().share()](const RecordedRequest&) {
                owners.wait();
                return Reply::Json(
                    200, R"({"members":[{"userId":7,"fullname":"Bo Berg","status":"active"}]})");
              });
  ASSERT_NO_FATAL_FAILURE(OnProject());
  pane_->SendKeys("Enter");
  ASSERT_TRUE(pane_->WaitForScreen("It fails.")) << pane_->Screen();
  pane_->SendKeys("a");
  pane_->SendKeys("Escape");
  ASSERT_TRUE(pane_->WaitForScreen("It fails.", false)) << pane_->Screen();
  pane_->SendKeys("Down Enter");
  ASSERT_TRUE(pane_->WaitForScreen("The other one.")) << pane_->Screen();
  send_owners.set_value();
  ASSERT_TRUE(pane_->WaitForScreen("ABC-1: owner")) << pane_->Screen();
  pane_->SendKeys("Down Enter");
  ASSERT_TRUE(pane_->WaitForScreen("ABC-1 saved")) << pane_->Screen();
  EXPECT_EQ(Patches("ABC-1"), std::vector<std::string>{R"({"ownerId":7})"});
  EXPECT_TRUE(Patches("ABC-2").empty());
  EXPECT_TRUE(pane_->WaitForScreen("The other one.")) << "ABC-2 stays shown: " << pane_->Screen();
  Quit();
}

// Walks the form from its first question with the title `title` typed (or
// kept, when empty) and confirms.
void WalkTheForm(tavro::testing::TmuxPane& pane, const std::string& title) {
  ASSERT_TRUE(pane.WaitForScreen("> ABC · Alpha")) << pane.Screen();
  pane.SendKeys("Enter");
  ASSERT_TRUE(pane.WaitForScreen("Task")) << pane.Screen();
  pane.SendKeys("Enter");
  if (!title.empty()) pane.SendText(title);
  pane.SendKeys("Enter Tab");
  ASSERT_TRUE(pane.WaitForScreen("Owner")) << pane.Screen();
  pane.SendKeys("Enter Enter Enter Enter");
  ASSERT_TRUE(pane.WaitForScreen("Create in ABC:")) << pane.Screen();
  pane.SendKeys("Enter");
}

TEST_F(TuiTmuxEdit, TheFormInsideTheScreenCreatesAnItem) {
  service_.On("POST", "/v1/ws/acme/projects/1/items",
              Reply::Json(201, R"({"id":500,"code":"ABC-50","title":"Demo item"})"));
  service_.On("GET", "/v1/ws/acme/items/ABC-50",
              Reply::Json(200, R"({"code":"ABC-50","title":"Demo item","projectCode":"ABC"})"));
  service_.On("GET", "/v1/ws/acme/items/ABC-50/comments", Reply::Json(200, R"({"comments":[]})"));
  ASSERT_NO_FATAL_FAILURE(OnProject());
  pane_->SendKeys("n");
  ASSERT_NO_FATAL_FAILURE(WalkTheForm(*pane_, "Demo item"));
  ASSERT_TRUE(pane_->WaitForScreen("ABC-50  Demo item")) << pane_->Screen();
  auto created = Sent("POST", "/v1/ws/acme/projects/1/items");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_NE(created[0].body.find(R"("title":"Demo item")"), std::string::npos) << created[0].body;
  EXPECT_NE(created[0].body.find(R"("typeId":20)"), std::string::npos) << created[0].body;
  Quit();
}

TEST_F(TuiTmuxEdit, AFailedCreationKeepsTheAnswers) {
  service_.On("POST", "/v1/ws/acme/projects/1/items",
              Reply::Json(422, R"({"code":"invalid","message":"title taken"})"));
  ASSERT_NO_FATAL_FAILURE(OnProject());
  pane_->SendKeys("n");
  ASSERT_NO_FATAL_FAILURE(WalkTheForm(*pane_, "Demo item"));
  ASSERT_TRUE(pane_->WaitForScreen("error: 422 invalid: title taken")) << pane_->Screen();
  service_.On("POST", "/v1/ws/acme/projects/1/items",
              Reply::Json(201, R"({"id":501,"code":"ABC-51","title":"Demo item"})"));
  service_.On("GET", "/v1/ws/acme/items/ABC-51", Reply::Json(200, R"({"code":"ABC-51"})"));
  service_.On("GET", "/v1/ws/acme/items/ABC-51/comments", Reply::Json(200, R"({"comments":[]})"));
  pane_->SendKeys("n");
  ASSERT_NO_FATAL_FAILURE(WalkTheForm(*pane_, ""));
  ASSERT_TRUE(pane_->WaitForScreen("Created ABC-51")) << pane_->Screen();
  auto created = Sent("POST", "/v1/ws/acme/projects/1/items");
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[1].body, created[0].body) << "the same answers, none typed again";
  Quit();
}

}  // namespace

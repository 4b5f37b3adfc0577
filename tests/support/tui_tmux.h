// tavro-tui in a real terminal against the fake service: tmux runs the
// program, keys go in with send-keys, the screen comes back with
// capture-pane, and the service records what was sent. The service knows
// the workspace acme with the project ABC (id 1), its states, the items
// ABC-1 (which loads) and ABC-2 (which fails), and its members, types and
// labels for the new-item form.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "tests/support/fake_service.h"
#include "tests/support/program_home.h"
#include "tests/support/tmux_pane.h"

namespace tavro::testing {

inline const char* kItem = R"({"code":"ABC-1","title":"Fix the login","projectCode":"ABC","projectId":1,
  "stateId":10,"stateLabel":"To do","priority":"high","typeName":"Task","description":"It fails."})";

class TuiTmux : public ::testing::Test {
 protected:
  explicit TuiTmux(FakeService::Options options = {}) : service_(options) {}

  void SetUp() override {
    if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
    Routes();
    pane_ = std::make_unique<TmuxPane>(TAVRO_BUILD_DIR, "tui_tmux");
  }

  void Routes() {
    service_.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
      {"id":1,"code":"ABC","name":"Alpha","status":"active"}]})"));
    service_.On("POST", "/v1/ws/acme/items/query", [](const RecordedRequest& r) {
      if (r.body.find("owner:@me") != std::string::npos)
        return Reply::Json(200, R"({"items":[{"code":"ABC-1","stateName":"To do","priority":"high",
          "title":"Fix the login","stateId":10}],"total":1})");
      if (r.body.find("bad query") != std::string::npos)
        return Reply::Json(200, R"({"items":[],"diags":[{"code":"E_FIELD","severity":"error",
          "pos":{"start":4,"end":9},"data":{"field":"query"}}]})");
      if (r.body.find("cycle 7") != std::string::npos)
        return Reply::Json(200, R"({"items":[{"code":"ABC-7","stateName":"Doing","priority":"low",
          "title":"In the sprint","stateId":11}]})");
      return Reply::Json(200, R"({"items":[{"code":"ABC-1","stateName":"To do","priority":"high",
        "title":"Fix the login","stateId":10},{"code":"ABC-2","stateName":"Doing","priority":"none",
        "title":"Second one","ownerName":"Bo","stateId":11}]})");
    });
    service_.On("GET", "/v1/ws/acme/items/ABC-1", Reply::Json(200, kItem));
    service_.On("GET", "/v1/ws/acme/items/ABC-1/comments",
                Reply::Json(200, R"({"comments":[{"authorName":"Bo","body":"First!"}]})"));
    service_.On("POST", "/v1/ws/acme/items/ABC-1/comments", Reply::Json(201, R"({"id":5})"));
    service_.On("GET", "/v1/ws/acme/items/ABC-2",
                Reply::Json(500, R"({"code":"boom","message":"it broke"})"));
    service_.On("GET", "/v1/ws/acme/projects/1/states", Reply::Json(200, R"({"states":[
      {"id":12,"name":"done","label":"Done","category":"done","order":3},
      {"id":11,"name":"doing","label":"Doing","category":"in_progress","order":2},
      {"id":10,"name":"todo","label":"To do","category":"todo","order":1,"isInitial":true}]})"));
    service_.On("PATCH", "/v1/ws/acme/items/ABC-1", Reply::Json(200, kItem));
    service_.On("PATCH", "/v1/ws/acme/items/ABC-2", Reply::Json(200, R"({"code":"ABC-2"})"));
    service_.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[
      {"userId":7,"userCode":"BO","fullname":"Bo Berg","status":"active"},
      {"userId":42,"userCode":"ADA","fullname":"Ada","status":"active"}]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(200, R"({"types":[
      {"id":20,"code":"TASK","label":"Task","isActive":true,"initialStateId":10}]})"));
    service_.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/labels", Reply::Json(200, R"({"labels":[]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/cycles/current", [this](const RecordedRequest&) {
      if (!cycle_) return Reply::Json(404, R"({"code":"not_found","message":"no cycle"})");
      return Reply::Json(200, R"({"done":3,"items":10,"id":4,"name":"Sprint 7","number":7,
        "start":"2030-01-06","end":"2030-01-19","status":"active"})");
    });
  }

  // Signed in to acme through TAVRO_TOKEN, or, with `signed_in` false,
  // with a configuration that has no workspace.
  void Start(bool signed_in = true, const std::string& flags = "") {
    pane_->Run(Setup(signed_in), Program(flags) + " 2> err");
  }

  // Signed in, with `script` as the desktop's opener (bin/xdg-open).
  void StartWithOpener(const std::string& script) {
    WriteStub(pane_->Dir(), "xdg-open", "#!/bin/sh\n" + script);
    std::vector<std::string> setup = Setup(true);
    setup.push_back("export PATH=\"" + pane_->Dir() + "/bin:$PATH\"");
    pane_->Run(setup, Program() + " 2> err");
  }

  // Signed in, with My work shown.
  void Started() {
    Start();
    ASSERT_TRUE(pane_->WaitForScreen("Fix the login")) << pane_->Screen() << pane_->File("err");
  }

  // The project ABC's items, as a list, once `row` shows. The projects load
  // apart from My work, so the project is opened once it is listed.
  void OnProject(const std::string& row = "Second one") {
    ASSERT_NO_FATAL_FAILURE(Started());
    pane_->SendKeys("Tab");
    ASSERT_TRUE(pane_->WaitForScreen("Alpha")) << pane_->Screen();
    pane_->SendKeys("Enter");
    ASSERT_TRUE(pane_->WaitForScreen(row)) << pane_->Screen();
  }

  // Writes the configuration; the shell lines that set the environment.
  std::vector<std::string> Setup(bool signed_in) {
    const std::string& dir = pane_->Dir();
    tavro::config::Config cfg;
    cfg.server = service_.URL() + "/v1";
    cfg.lang = "en";
    if (signed_in) {
      cfg.workspace = "acme";
      cfg.workspaces["acme"] = tavro::config::Workspace{
          .name = "Acme", .user_id = 42, .user_name = "Ada", .user_code = "ADA"};
    }
    EXPECT_TRUE(tavro::config::Save(dir + "/tavro/config.toml", cfg));
    return {"export XDG_CONFIG_HOME='" + dir + "' HOME='" + dir + "' TAVRO_SERVER= TAVRO_WS=",
            signed_in ? "export TAVRO_TOKEN=tok" : "unset TAVRO_TOKEN DBUS_SESSION_BUS_ADDRESS"};
  }

  // The program, leaving its process id in the file "pid".
  static std::string Program(const std::string& flags = "") {
    return "sh -c 'echo $$ > pid; exec " + std::string(TAVRO_BUILD_DIR) + "/tavro-tui " + flags +
           "'";
  }

  // `stty -a` as written to the file `name`, without the window's size.
  std::string Modes(const std::string& name) {
    std::string s = pane_->File(name);
    for (const char* field : {"rows ", "columns "})
      if (std::size_t at = s.find(field); at != std::string::npos)
        s.erase(at, s.find(';', at) - at);
    return s;
  }

  pid_t Pid() { return static_cast<pid_t>(std::stoi("0" + pane_->File("pid"))); }

  std::vector<RecordedRequest> Sent(const std::string& method, const std::string& path) {
    std::vector<RecordedRequest> out;
    for (auto& r : service_.Requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  // The bodies of the changes sent for `code`, in order.
  std::vector<std::string> Patches(const std::string& code) {
    std::vector<std::string> out;
    for (const RecordedRequest& r : Sent("PATCH", "/v1/ws/acme/items/" + code))
      out.push_back(r.body);
    return out;
  }

  void Quit() {
    pane_->SendKeys("q");
    EXPECT_EQ(pane_->WaitForStatus(), "0\n") << pane_->File("err");
    pane_->ExpectModesRestored();
    EXPECT_TRUE(pane_->WaitForScreen("Tavro ·", false))
        << "the alternate screen is gone: " << pane_->Screen();
  }

  FakeService service_;
  std::atomic<bool> cycle_{false};
  std::unique_ptr<TmuxPane> pane_;
};

}  // namespace tavro::testing

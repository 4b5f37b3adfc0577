// The guided new-item form in a real terminal: tmux runs the form demo
// against the fake service, keys go in with send-keys, the screen comes back
// with capture-pane, and the terminal's modes must be the same afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "config/config.h"
#include "tests/support/fake_service.h"

namespace {

using namespace std::chrono_literals;
using tavro::testing::FakeService;
using tavro::testing::Reply;

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class FormTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is needed";
    Routes();
    dir_ = std::string(TAVRO_BUILD_DIR) + "/form_tmux." + std::to_string(getpid()) + "." +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    Shell("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");

    tavro::config::Config cfg;
    cfg.server = service_.URL() + "/v1";
    cfg.workspace = "acme";
    cfg.lang = "en";
    cfg.workspaces["acme"] = tavro::config::Workspace{.name = "Acme", .user_id = 42, .user_code = "ME"};
    ASSERT_TRUE(tavro::config::Save(dir_ + "/tavro/config.toml", cfg));

    socket_ = "tavro-form-test-" + std::to_string(getpid());
    // The pane runs a script: modes before, the demo, its status, modes after.
    std::ofstream(dir_ + "/run.sh") << "cd '" << dir_ << "'\n"
                                    << "export XDG_CONFIG_HOME='" << dir_ << "' HOME='" << dir_ << "'\n"
                                    << "export TAVRO_TOKEN=tok TAVRO_SERVER= TAVRO_WS=\n"
                                    << "stty -a > before\n"
                                    << TAVRO_BUILD_DIR << "/tests/form_demo > out 2> err\n"
                                    << "echo $? > status.tmp\n"
                                    << "stty -a > after\n"
                                    << "mv status.tmp status\n"
                                    << "sleep 60\n";
    Tmux("new-session -d -s form -x 80 -y 24 'sh " + dir_ + "/run.sh'");
  }

  void TearDown() override {
    if (socket_.empty()) return;
    Tmux("kill-server");
    Shell("rm -rf '" + dir_ + "'");
  }

  void Routes() {
    service_.On("GET", "/v1/ws/acme/projects", Reply::Json(200, R"({"projects":[
      {"id":1,"code":"ABC","name":"Alpha"},{"id":2,"code":"DEF","name":"Delta"}]})"));
    service_.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[
      {"userId":7,"userCode":"ADA","fullname":"Ada Lovelace","status":"active"},
      {"userId":42,"userCode":"ME","fullname":"Signed In","status":"active"}]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/types",
                Reply::Json(200, R"({"types":[{"id":20,"code":"TASK","label":"Task","isActive":true}]})"));
    service_.On("GET", "/v1/ws/acme/projects/2/types", Reply::Json(200, R"({"types":[
      {"id":22,"code":"STORY","label":"Story","isActive":true},{"id":23,"code":"EPIC","label":"Epic","isActive":true}]})"));
    service_.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[{"id":30,"name":"ws","isActive":true}]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/labels",
                Reply::Json(200, R"({"labels":[{"id":31,"name":"alpha","isActive":true}]})"));
    service_.On("GET", "/v1/ws/acme/projects/2/labels",
                Reply::Json(200, R"({"labels":[{"id":32,"name":"delta","isActive":true}]})"));
  }

  std::string Tmux(const std::string& args) {
    return Shell("env -u TMUX tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  std::string Screen() { return Tmux("capture-pane -p -t form"); }
  void Keys(const std::string& keys) { Tmux("send-keys -t form " + keys); }
  void Text(const std::string& text) { Tmux("send-keys -t form -l '" + text + "'"); }

  // Waits until the screen shows `text` (or, with `shown` false, no longer does).
  bool WaitForScreen(const std::string& text, bool shown = true) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
      if ((Screen().find(text) != std::string::npos) == shown) return true;
      std::this_thread::sleep_for(30ms);
    }
    return false;
  }

  // The demo's exit status as the shell saw it.
  std::string WaitForStatus() {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
      struct stat st;
      if (::stat((dir_ + "/status").c_str(), &st) == 0) return Slurp(dir_ + "/status");
      std::this_thread::sleep_for(30ms);
    }
    return "none";
  }

  // The modes as stty shows them, without the window's size.
  std::string Modes(const std::string& file) {
    std::string s = Slurp(dir_ + "/" + file);
    for (const char* field : {"rows ", "columns "}) {
      const std::size_t at = s.find(field);
      if (at != std::string::npos) s.erase(at, s.find(';', at) - at);
    }
    return s;
  }

  void ExpectModesRestored() {
    const std::string before = Modes("before");
    EXPECT_NE(before.find("icanon"), std::string::npos);
    EXPECT_EQ(Modes("after"), before);
  }

  FakeService service_;
  std::string dir_;
  std::string socket_;
};

TEST_F(FormTmux, AWalkThroughTheFormGivesTheItem) {
  ASSERT_TRUE(WaitForScreen("> ABC · Alpha")) << Screen() << Slurp(dir_ + "/out");
  Keys("Down");
  ASSERT_TRUE(WaitForScreen("> DEF · Delta")) << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitForScreen("Epic")) << "the other project's types: " << Screen();
  Keys("Down Enter");
  ASSERT_TRUE(WaitForScreen("Title")) << Screen();
  Text("   ");
  Keys("Enter");
  ASSERT_TRUE(WaitForScreen("* required")) << Screen();
  Text("Demo item");
  ASSERT_TRUE(WaitForScreen("* required", false)) << Screen();
  Keys("Enter");
  Text("first");
  Keys("Enter");
  Text("second");
  Keys("Tab");
  ASSERT_TRUE(WaitForScreen("Owner")) << Screen();
  Keys("Down Enter Down Down Enter");
  Text("notadate");
  Keys("Enter");
  ASSERT_TRUE(WaitForScreen("notadate is not a date")) << Screen();
  Keys("C-u");
  Text("2030-01-31");
  Keys("Enter");
  ASSERT_TRUE(WaitForScreen("delta")) << "the other project's labels: " << Screen();
  Keys("Down Space Enter");
  ASSERT_TRUE(WaitForScreen("Create in DEF:    Demo item?")) << Screen();
  Keys("Enter");
  EXPECT_EQ(WaitForStatus(), "0\n") << Slurp(dir_ + "/err");
  EXPECT_EQ(Slurp(dir_ + "/out"),
            "state=submitted\nconfirmed=true\nproject=DEF\ntype=EPIC\ntitle=   Demo item\n"
            "description=first\\nsecond\nowner=me\npriority=medium\ndue=2030-01-31\nlabels=delta\n");
  ExpectModesRestored();
}

TEST_F(FormTmux, CtrlCAbandonsTheFormAndRestoresTheTerminal) {
  ASSERT_TRUE(WaitForScreen("> ABC · Alpha")) << Screen() << Slurp(dir_ + "/out");
  Keys("Enter");
  ASSERT_TRUE(WaitForScreen("Task")) << Screen();
  Keys("C-c");
  EXPECT_EQ(WaitForStatus(), "0\n") << Slurp(dir_ + "/err");
  EXPECT_EQ(Slurp(dir_ + "/out").substr(0, 30), "state=aborted\nconfirmed=true\np");
  ExpectModesRestored();
  EXPECT_TRUE(WaitForScreen("Alpha", false)) << "the form's screen is gone: " << Screen();
}

}  // namespace

// The real tavro program run end to end against the fake service, with a
// private HOME and configuration folder: the fixture that the suites of the
// command line share, so that each suite file can stay on one subject.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"

namespace tavro::testing {

// The projects of the workspace acme.
inline const std::string kProjects =
    R"({"projects":[{"code":"WEB","name":"Website","status":"active","id":1},)"
    R"({"code":"OPS","name":"Operations","status":"frozen","id":2}]})";

class TavroProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeHome("cli");
    env_ = HomeEnv(home_);
    // The completion scripts call tavro by its name.
    env_["PATH"] = std::string(TAVRO_BUILD_DIR) + ":" + env_["PATH"];
    service_.On("GET", "/v1/ws/acme", Reply::Json(200, R"({"slug":"acme","name":"Acme"})"));
    service_.On("GET", "/v1/ws/acme/projects", Reply::Json(200, kProjects));
    service_.On("GET", "/v1/ws/beta", Reply::Json(200, R"({"slug":"beta","name":"Beta"})"));
    service_.On("GET", "/v1/ws/beta/projects", Reply::Json(200, R"({"projects":[]})"));
    service_.On("GET", "/v1/system/version",
                Reply::Json(200, R"({"name":"tavro-api","version":"1.2.3","runEnv":"test"})"));
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::string Server() const { return service_.URL() + "/v1"; }

  // Two signed-in workspaces; acme is current with project WEB.
  void SignedIn(std::string extra = "") {
    WriteFile(ConfigFileAt(home_),
              "server = \"" + Server() + "\"\nworkspace = \"acme\"\n" + extra +
                  "\n[workspaces.acme]\nname = \"Acme\"\nproject = \"web\"\n"
                  "token_id = 7\nexpires = 2031-05-06T07:08:09+03:00\n"
                  "user_id = 1\nuser_name = \"Ada\"\nuser_code = \"ADA\"\n"
                  "\n[workspaces.beta]\nname = \"Beta\"\ntoken_id = 8\n"
                  "expires = 2030-01-02T03:04:05.5Z\nuser_id = 1\n"
                  "user_name = \"Ada\"\nuser_code = \"ADA\"\n");
  }

  Outcome Run(std::vector<std::string> args, std::map<std::string, std::string> extra_env = {},
              const std::string& input = "") {
    std::map<std::string, std::string> env = env_;
    for (auto& [k, v] : extra_env) env[k] = v;
    return RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                .args = std::move(args),
                                .env = std::move(env),
                                .input = input,
                                .scratch = home_});
  }

  std::filesystem::path home_;
  std::map<std::string, std::string> env_;
  FakeService service_;
};

}  // namespace tavro::testing

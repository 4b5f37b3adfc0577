#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "config/config.h"
#include "config/encode.h"
#include "config/file_lock.h"
#include "config/private_file.h"
#include "tests/support/child_processes.h"
#include "tests/support/files.h"

namespace tavro::config {
namespace {

namespace fs = std::filesystem;
using testing::ModeOf;
using testing::ReadFile;
using testing::WriteFile;

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "/config_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Undo any read-only folder a test left so that removal can proceed.
    for (auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_directory() && !e.is_symlink()) chmod(e.path().c_str(), 0700);
    fs::remove_all(dir_);
  }
  std::string In(std::string_view name) const { return dir_ + "/" + std::string(name); }
  std::vector<std::string> Names(const std::string& dir) const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs `run` with every file limited to `bytes`, as on a disk that fills
  // up: a write past the limit fails rather than raising SIGXFSZ.
  static void WithFilesUpTo(rlim_t bytes, const std::function<void()>& run) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    run();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
  }

  std::string dir_;
};

Config Defaults() {
  Config c;
  c.server = std::string(kDefaultServer);
  return c;
}

// Two workspaces whose text needs quoting, escapes and non-ASCII letters.
Config FixedConfig() {
  Config c;
  c.server = "https://example.test/v1";
  c.workspace = "acme.io";
  c.lang = "tr";
  c.workspaces["acme.io"] = {"Acme \"Works\"", "ABC", 41, DateTime{2031, 5, 6, 7, 8, 9, 0, 3 * 3600},
                             7, "Ayşe Yılmaz", "AYS"};
  c.workspaces["beta"] = {"Beta\\Team\nLine two", "", 42,
                          DateTime{2030, 1, 2, 3, 4, 5, 500000000, 0}, 8, "Ömer", "OMR"};
  return c;
}

// Every kind of awkward slug and text that the file must carry back intact.
Config AwkwardConfig() {
  Config c = FixedConfig();
  c.lang = "tr_TR.UTF-8";
  c.workspaces["acme"] = {"İğneada Çalışma Şubesi ğüşıöç", "X-1", -5,
                          DateTime{2029, 12, 31, 23, 59, 59, 123456000, -(5 * 3600 + 30 * 60)},
                          INT64_MAX, "tab\there", "cr\rff\fbs\b"};
  c.workspaces["a\"b"] = {"quote \" and 'single'", "", INT64_MIN, DateTime{}, 0, "", ""};
  c.workspaces["a\\b"] = {"back\\slash\\\\", "P", 1, DateTime{2024, 2, 29, 0, 0, 0, 0, 0}, 1,
                          std::string("ctl\x01\x1f\x7f", 6) + std::string(1, '\0') + "end",
                          "\\u0041"};
  c.workspaces[""] = {"empty slug", "", 2, DateTime{2025, 6, 1, 12, 0, 0, 0, 14 * 3600}, 2, "u",
                      "U"};
  c.workspaces["İstanbul"] = {"multi\nline\n\ntext", "", 3,
                              DateTime{2025, 6, 1, 12, 0, 0, 0, -12 * 3600}, 3, "x", "y"};
  c.workspaces["#[]= "] = {"table-name punctuation", "", 4, DateTime{}, 4, "", ""};
  return c;
}

TEST(ConfigPath, FollowsXdgThenHome) {
  struct Case {
    std::string_view xdg, home;
    std::optional<std::string> want;  // nothing: an error
  } cases[] = {
      {"/x", "/home/u", "/x/tavro/config.toml"},
      {"/x/", "", "/x/tavro/config.toml"},
      {"", "/home/u", "/home/u/.config/tavro/config.toml"},
      {"", "/home/u/", "/home/u/.config/tavro/config.toml"},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = PathFrom(c.xdg, c.home);
    SCOPED_TRACE(std::string(c.xdg) + " | " + std::string(c.home));
    if (c.want) {
      ASSERT_TRUE(got) << got.error().Text();
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().Text(), "finding the configuration folder: $HOME is not defined");
    }
  }
}

// A relative folder is no base folder: the sign-in wrote credentials.json
// under whatever folder the command ran in.
TEST(ConfigPath, ARelativeFolderIsNoBaseFolder) {
  struct Case {
    std::string_view xdg, home;
    std::string want;  // the path, or the error's text
  } cases[] = {
      {"cfg", "/home/u", "/home/u/.config/tavro/config.toml"},
      {"./cfg", "/home/u", "/home/u/.config/tavro/config.toml"},
      {"cfg", "", "finding the configuration folder: $HOME is not defined"},
      {"", "home", "finding the configuration folder: $HOME is not an absolute path"},
      {"cfg", "../home", "finding the configuration folder: $HOME is not an absolute path"},
      {"/x", "home", "/x/tavro/config.toml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg) + " | " + std::string(c.home));
    auto got = PathFrom(c.xdg, c.home);
    EXPECT_EQ(got ? *got : got.error().Text(), c.want);
  }
}

TEST(ConfigPath, ReadsTheEnvironment) {
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    v ? setenv(name, v->c_str(), 1) : unsetenv(name);
  };
  auto xdg = saved("XDG_CONFIG_HOME"), home = saved("HOME");

  setenv("HOME", "/home/u", 1);
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(Path().value_or("error"), "/cfg/tavro/config.toml");
  setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(Path().value_or("error"), "/home/u/.config/tavro/config.toml");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Path().value_or("error"), "/home/u/.config/tavro/config.toml");
  unsetenv("HOME");
  EXPECT_FALSE(Path());

  restore("XDG_CONFIG_HOME", xdg);
  restore("HOME", home);
}

TEST_F(ConfigFile, MissingFileGivesDefaults) {
  auto cfg = Load(In("nowhere/config.toml"));
  ASSERT_TRUE(cfg) << cfg.error().Text();
  EXPECT_EQ(*cfg, Defaults());
  EXPECT_FALSE(kDefaultServer.empty());
  EXPECT_FALSE(cfg->Current().found);
}

TEST_F(ConfigFile, LoadCases) {
  using Edit = std::function<void(Config&)>;
  struct Case {
    std::string name, text;
    Edit edit;          // applied to the defaults to give the expected record
    std::string error;  // when set, the expected error text after "line L, column C: "
  } cases[] = {
      {"only workspace", "workspace = \"acme\"\n", [](Config& c) { c.workspace = "acme"; }, ""},
      {"empty server", "server = \"\"\nlang = \"en\"\n", [](Config& c) { c.lang = "en"; }, ""},
      {"server kept", "server = 'http://local:8080/v1'\n",
       [](Config& c) { c.server = "http://local:8080/v1"; }, ""},
      {"unknown keys ignored",
       "color = true\n[workspaces.a]\nname = \"A\"\nextra = [1, 2]\n[other]\nx = 1\n",
       [](Config& c) { c.workspaces["a"].name = "A"; }, ""},
      {"inline tables and dotted keys",
       "workspaces.b.user_id = 9\nworkspaces.\"c.d\" = { user_code = \"CD\" }\n",
       [](Config& c) {
         c.workspaces["b"].user_id = 9;
         c.workspaces["c.d"].user_code = "CD";
       },
       ""},
      {"local date-time taken as UTC", "[workspaces.a]\nexpires = 2030-01-02T03:04:05.25\n",
       [](Config& c) { c.workspaces["a"].expires = DateTime{2030, 1, 2, 3, 4, 5, 250000000, 0}; },
       ""},
      {"offset kept", "[workspaces.a]\nexpires = 2030-01-02 03:04:05-02:30\n",
       [](Config& c) { c.workspaces["a"].expires = DateTime{2030, 1, 2, 3, 4, 5, 0, -9000}; },
       ""},
      {"token id as text", "[workspaces.a]\nname = \"A\"\ntoken_id = \"12\"\n", nullptr,
       "line 3, column 12: workspaces.a.token_id must be an integer, not a string"},
      {"quoted slug in the message", "[workspaces.\"a.b\"]\nuser_id = 1.5\n", nullptr,
       "line 2, column 11: workspaces.\"a.b\".user_id must be an integer, not a float"},
      {"server as number", "server = 5\n", nullptr,
       "line 1, column 10: server must be a string, not an integer"},
      {"expires as text", "[workspaces.a]\nexpires = \"2030-01-02T03:04:05Z\"\n", nullptr,
       "line 2, column 11: workspaces.a.expires must be a date-time, not a string"},
      {"expires as a date", "[workspaces.a]\nexpires = 2030-01-02\n", nullptr,
       "line 2, column 11: workspaces.a.expires must be a date-time, not a date"},
      {"workspaces as number", "workspaces = 3\n", nullptr,
       "line 1, column 14: workspaces must be a table, not an integer"},
      {"entry as number", "workspaces = { a = 1 }\n", nullptr,
       "line 1, column 20: workspaces.a must be a table, not an integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = In("config.toml");
    WriteFile(path, c.text);
    auto got = Load(path);
    if (!c.error.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().Text(), "parsing " + path + ": " + c.error);
      continue;
    }
    ASSERT_TRUE(got) << got.error().Text();
    Config want = Defaults();
    c.edit(want);
    EXPECT_EQ(*got, want);
  }
}

TEST_F(ConfigFile, MalformedFileIsAnErrorAndStaysAsItWas) {
  const std::string path = In("config.toml");
  const std::string text = "server = \"https://x/v1\"\n[workspaces.a\nname = \"A\"\n";
  WriteFile(path, text);
  auto got = Load(path);
  ASSERT_FALSE(got);
  const std::string& msg = got.error().Text();
  EXPECT_EQ(msg.rfind("parsing " + path + ": line 2, column ", 0), 0u) << msg;
  EXPECT_EQ(ReadFile(path), text);
}

TEST_F(ConfigFile, UnreadableFileIsAnError) {
  // A folder where the file should be cannot be read, and is no "missing file".
  fs::create_directories(In("config.toml"));
  auto got = Load(In("config.toml"));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(), "reading " + In("config.toml") + ": Is a directory");
}

// Only a regular file of a bounded size is read, and anything else is
// refused at once with an error that names it: a link to /dev/zero was read
// until the memory ran out, and a named pipe held the program for ever.
TEST_F(ConfigFile, OnlyARegularFileOfABoundedSizeIsRead) {
  const std::string path = In("config.toml");
  const std::string device = "it is a character device, not a regular file";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string error;
  } cases[] = {
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, device},
      {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", path); }, device},
      {"a named pipe that nothing writes", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "it is a named pipe, not a regular file"},
      {"a file past the bound",
       [&] {
         WriteFile(path, "server = \"https://x/v1\"\n");
         fs::resize_file(path, kMaxWholeFile + 1);
       },
       "it is larger than 16 MiB, more than such a file holds"},
      // A file that grows past the bound as it is read: this one says it
      // holds nothing and reads eight bytes for each page of the reader's
      // address space, gigabytes of them.
      {"a link to a file that grows as it is read",
       [&] { fs::create_symlink("/proc/self/pagemap", path); },
       "it is larger than 16 MiB, more than such a file holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    c.make();
    EXPECT_TRUE(testing::InBoundedChild([&] {
      auto got = Load(path);
      EXPECT_EQ(got ? std::string("no error") : got.error().Text(),
                "reading " + path + ": " + c.error);
      return !HasFailure();
    }));
  }
  // A file right at the bound is still read whole.
  fs::remove(path);
  WriteFile(path, "x");
  fs::resize_file(path, kMaxWholeFile);
  auto whole = ReadFileIfExists(path);
  ASSERT_TRUE(whole) << whole.error().Text();
  ASSERT_TRUE(*whole);
  EXPECT_EQ((*whole)->size(), kMaxWholeFile);
}

TEST_F(ConfigFile, WritesTheExpectedText) {
  const std::string path = In("config.toml");
  ASSERT_TRUE(Save(path, FixedConfig()));
  EXPECT_EQ(ReadFile(path),
            "server = \"https://example.test/v1\"\n"
            "workspace = \"acme.io\"\n"
            "lang = \"tr\"\n"
            "\n"
            "[workspaces.\"acme.io\"]\n"
            "name = \"Acme \\\"Works\\\"\"\n"
            "project = \"ABC\"\n"
            "token_id = 41\n"
            "expires = 2031-05-06T07:08:09+03:00\n"
            "user_id = 7\n"
            "user_name = \"Ayşe Yılmaz\"\n"
            "user_code = \"AYS\"\n"
            "\n"
            "[workspaces.beta]\n"
            "name = \"Beta\\\\Team\\nLine two\"\n"
            "token_id = 42\n"
            "expires = 2030-01-02T03:04:05.5Z\n"
            "user_id = 8\n"
            "user_name = \"Ömer\"\n"
            "user_code = \"OMR\"\n");
}

TEST_F(ConfigFile, EmptyValuesAreLeftOut) {
  Config c;
  c.server = "https://example.test/v1";
  ASSERT_TRUE(Save(In("config.toml"), c));
  EXPECT_EQ(ReadFile(In("config.toml")), "server = \"https://example.test/v1\"\n");
  // The server is always written, even empty; reading it back gives the default.
  ASSERT_TRUE(Save(In("config.toml"), Config{}));
  EXPECT_EQ(ReadFile(In("config.toml")), "server = \"\"\n");
  EXPECT_EQ(Load(In("config.toml")).value_or(Config{}), Defaults());
}

TEST_F(ConfigFile, RoundTripsAwkwardText) {
  const std::string path = In("config.toml");
  const Config want = AwkwardConfig();
  ASSERT_TRUE(Save(path, want));
  auto got = Load(path);
  ASSERT_TRUE(got) << got.error().Text() << "\n" << ReadFile(path);
  EXPECT_EQ(*got, want);
  auto cur = got->Current();
  EXPECT_TRUE(cur.found);
  EXPECT_EQ(cur.slug, "acme.io");
  EXPECT_EQ(cur.entry, want.workspaces.at("acme.io"));
}

TEST(ConfigText, QuotesKeysOnlyWhenNeeded) {
  struct Case {
    std::string_view key, want;
  } cases[] = {
      {"acme", "acme"},       {"A_b-9", "A_b-9"},         {"acme.io", "\"acme.io\""},
      {"", "\"\""},           {"a\"b", "\"a\\\"b\""},     {"a\\b", "\"a\\\\b\""},
      {"a b", "\"a b\""},     {"ış", "\"ış\""},           {"\x7f", "\"\\u007F\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteKey(c.key), c.want) << c.key;
}

TEST_F(ConfigFile, InvalidTextFailsWithoutTouchingTheFile) {
  const std::string path = In("config.toml");
  WriteFile(path, "server = \"old\"\n");
  struct Case {
    std::string name;
    std::function<void(Config&)> edit;
    std::string error;
  } cases[] = {
      {"bad UTF-8 name", [](Config& c) { c.workspaces["a"].name = "x\xff"; },
       "encoding configuration: workspaces.a.name is not valid UTF-8"},
      {"surrogate in lang", [](Config& c) { c.lang = "\xed\xa0\x80"; },
       "encoding configuration: lang is not valid UTF-8"},
      {"bad UTF-8 slug", [](Config& c) { c.workspaces["\xc0\xaf"] = {}; },
       "encoding configuration: a workspace slug is not valid UTF-8"},
      {"year past 9999", [](Config& c) { c.workspaces["a"].expires.year = 10000; },
       "encoding configuration: workspaces.a.expires: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config cfg = FixedConfig();
    c.edit(cfg);
    auto s = Save(path, cfg);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().Text().rfind(c.error, 0), 0u) << s.error().Text();
    EXPECT_EQ(ReadFile(path), "server = \"old\"\n");
  }
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"config.toml"});
}

// Processes that each change one thing of the same file, all at once: every
// change is kept, however their reads and writes interleave.
TEST_F(ConfigFile, UpdatesOfManyProcessesAllStay) {
  const std::string path = In("cfg/tavro/config.toml");
  ASSERT_TRUE(Save(path, FixedConfig()));
  constexpr int kProcesses = 8, kEach = 5;
  testing::InChildProcesses(kProcesses, [&](int p) {
    for (int i = 0; i < kEach; ++i) {
      const std::string slug = "w" + std::to_string(p) + "-" + std::to_string(i);
      auto done = Update(path, [&](Config& c) {
        c.workspaces[slug] = Workspace{.name = slug};
        c.workspace = slug;
        return Status{};
      });
      if (!done || !done->workspaces.contains(slug)) return false;
    }
    return true;
  });
  auto cfg = Load(path);
  ASSERT_TRUE(cfg) << cfg.error().Text();
  EXPECT_EQ(cfg->workspaces.size(), std::size_t{2 + kProcesses * kEach});
  EXPECT_TRUE(cfg->workspaces.contains(cfg->workspace)) << cfg->workspace;
  EXPECT_EQ(ModeOf(path + ".lock"), 0600u);
}

// A file that cannot be read, and a change that fails, leave the file as
// it was and nothing beside it.
TEST_F(ConfigFile, UpdateOfAFileThatCannotBeReadChangesNothing) {
  const std::string path = In("config.toml");
  WriteFile(path, "server = [oops\n");
  bool changed = false;
  auto done = Update(path, [&](Config&) {
    changed = true;
    return Status{};
  });
  ASSERT_FALSE(done);
  EXPECT_FALSE(changed);
  EXPECT_EQ(ReadFile(path), "server = [oops\n");

  ASSERT_TRUE(Save(path, FixedConfig()));
  const std::string saved = ReadFile(path);
  done = Update(path, [](Config& c) -> Status {
    c.workspace = "half-made";
    return Fail("no longer signed in");
  });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Text(), "no longer signed in");
  EXPECT_EQ(ReadFile(path), saved);
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"config.toml", "config.toml.lock"}));

  // A missing file is made with the defaults and the change.
  const std::string fresh = In("new/config.toml");
  auto made = Update(fresh, [](Config& c) {
    c.workspace = "acme";
    return Status{};
  });
  ASSERT_TRUE(made) << made.error().Text();
  EXPECT_EQ(made->server, kDefaultServer);
  EXPECT_EQ(*Load(fresh), *made);
}

// A link planted in the lock's place is refused, not followed: following
// it would create a file wherever it points.
TEST_F(ConfigFile, ALinkInTheLocksPlaceIsRefused) {
  const std::string path = In("cfg/config.toml");
  fs::create_directories(In("cfg"));
  fs::create_directories(In("elsewhere"));
  fs::create_symlink(In("elsewhere/planted"), path + ".lock");
  auto done = Update(path, [](Config& c) {
    c.workspace = "acme";
    return Status{};
  });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Text(),
            "locking " + path + ".lock: it is a symbolic link; a lock file must be a plain file");
  EXPECT_FALSE(fs::exists(In("elsewhere/planted")));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ConfigFile, WrittenForTheOwnerAlone) {
  fs::create_directories(In("shared"));
  chmod(In("shared").c_str(), 0755);
  const std::string path = In("shared/new/deeper/config.toml");
  ASSERT_TRUE(Save(path, FixedConfig()));
  EXPECT_EQ(ModeOf(In("shared")), 0755u);  // existing folders keep theirs
  EXPECT_EQ(ModeOf(In("shared/new")), 0700u);
  EXPECT_EQ(ModeOf(In("shared/new/deeper")), 0700u);
  EXPECT_EQ(ModeOf(path), 0600u);

  EXPECT_EQ(Names(In("shared/new/deeper")), std::vector<std::string>{"config.toml"});
}

// The mode that the user gave an existing file outlives the atomic save,
// looser or tighter than the one a new file gets, and through a link too.
TEST_F(ConfigFile, AnExistingFileKeepsItsMode) {
  const std::string path = In("config.toml");
  for (mode_t mode : {0644u, 0640u, 0400u, 0600u}) {
    ASSERT_TRUE(Save(path, FixedConfig()));
    chmod(path.c_str(), mode);
    ASSERT_TRUE(Save(path, Defaults())) << std::oct << mode;
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(Load(path).value_or(FixedConfig()), Defaults()) << std::oct << mode;
  }
  fs::create_directories(In("dotfiles"));
  WriteFile(In("dotfiles/config.toml"), "server = \"old\"\n");
  chmod(In("dotfiles/config.toml").c_str(), 0644);
  fs::create_symlink(In("dotfiles/config.toml"), In("linked.toml"));
  ASSERT_TRUE(Save(In("linked.toml"), FixedConfig()));
  EXPECT_EQ(ModeOf(In("dotfiles/config.toml")), 0644u);
  EXPECT_EQ(Names(In("dotfiles")), std::vector<std::string>{"config.toml"});
}

TEST_F(ConfigFile, SaveFollowsASymbolicLink) {
  fs::create_directories(In("dotfiles"));
  WriteFile(In("dotfiles/config.toml"), "server = \"old\"\n");
  fs::create_symlink(In("dotfiles/config.toml"), In("config.toml"));
  ASSERT_TRUE(Save(In("config.toml"), FixedConfig()));
  EXPECT_TRUE(fs::is_symlink(In("config.toml")));
  EXPECT_EQ(Load(In("dotfiles/config.toml")).value_or(Config{}), FixedConfig());
}

TEST_F(ConfigFile, FailedSaveKeepsTheOldFile) {
  const std::string old = "server = \"old\"\n";
  // The target is a folder: the rename fails after the new content is written.
  fs::create_directories(In("taken/config.toml"));
  auto s = Save(In("taken/config.toml"), FixedConfig());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Text().rfind("writing " + In("taken/config.toml") + ": ", 0), 0u);
  EXPECT_EQ(Names(In("taken")), std::vector<std::string>{"config.toml"});

  // A file where a folder should be.
  WriteFile(In("plain"), old);
  s = Save(In("plain/sub/config.toml"), FixedConfig());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Text(), "creating " + In("plain/sub") + ": Not a directory");
  EXPECT_EQ(ReadFile(In("plain")), old);

  // The disk fills up in the middle of the write.
  const std::string path = In("config.toml");
  WriteFile(path, old);
  ASSERT_NO_FATAL_FAILURE(WithFilesUpTo(64, [&] { s = Save(path, FixedConfig()); }));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Text(), "writing " + path + ": File too large");
  EXPECT_EQ(ReadFile(path), old);
}

// Whether another process could take the lock on `path` now.
bool LockIsFree(const std::string& path) {
  const int fd = open((path + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return free;
}

// The file is read, changed and written under the one lock, and the update
// returns only once the new content is in the file's place: a caller that
// then says what it changed never says it of a save that could still fail.
// A save that cannot be written leaves the file as it was and nothing
// beside it.
TEST_F(ConfigFile, AnUpdateIsSavedUnderOneLockBeforeItReturns) {
  const std::string path = In("config.toml");
  ASSERT_TRUE(Save(path, Defaults()));
  const std::string old = ReadFile(path);
  bool free_while_changing = true;
  auto done = Update(path, [&](Config& c) {
    free_while_changing = LockIsFree(path);
    c.workspace = "acme";
    return Status{};
  });
  ASSERT_TRUE(done) << done.error().Text();
  EXPECT_FALSE(free_while_changing);
  EXPECT_TRUE(LockIsFree(path));
  EXPECT_EQ(Load(path).value_or(Config{}), *done);
  EXPECT_EQ(done->workspace, "acme");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"config.toml", "config.toml.lock"}));

  // The disk fills up in the middle of the write.
  ASSERT_TRUE(Save(path, Defaults()));
  ASSERT_NO_FATAL_FAILURE(WithFilesUpTo(16, [&] {
    done = Update(path, [](Config& c) {
      c.workspace = "acme";
      return Status{};
    });
  }));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Text(), "writing " + path + ": File too large");
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"config.toml", "config.toml.lock"}));
}

// A wait for another command's lock that its caller gives up (a sign-in
// told by Ctrl-C to stop) ends without the lock and changes nothing; one
// that is not given up waits for the lock as before.
TEST_F(ConfigFile, AWaitForTheLockCanBeGivenUp) {
  const std::string path = In("config.toml");
  ASSERT_TRUE(Save(path, Defaults()));
  const std::string old = ReadFile(path);
  const int held = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int asked = 0;
  bool changed = false;
  auto given_up = Update(
      path,
      [&](Config& c) {
        changed = true;
        c.workspace = "acme";
        return Status{};
      },
      [&] { return ++asked == 3; });
  ASSERT_FALSE(given_up);
  EXPECT_TRUE(given_up.error().Is(WaitGivenUp()));
  EXPECT_EQ(given_up.error().Text(), "locking " + path + ".lock: the wait was given up");
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(changed);
  EXPECT_EQ(ReadFile(path), old);

  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(held);
  });
  auto waited = Update(
      path,
      [](Config& c) {
        c.workspace = "acme";
        return Status{};
      },
      [] { return false; });
  release.join();
  ASSERT_TRUE(waited) << waited.error().Text();
  EXPECT_EQ(Load(path)->workspace, "acme");
}

// Runs `update` in a child process with `sig` at `disposition`, and sends
// the child `sig` from a thread of its own as soon as a new content appears
// beside the file: the signal comes while the content is written, before
// its rename. The child's wait status.
int SignalledBeforeTheRename(const std::string& dir, int sig, sighandler_t disposition,
                          const std::function<bool()>& update) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    signal(sig, disposition);
    const struct rlimit no_core {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's default dumps one
    std::thread([dir, sig] {
      for (;;) {
        for (const auto& e : fs::directory_iterator(dir))
          if (e.path().filename().string().starts_with(".config.toml.")) {
            kill(getpid(), sig);
            return;
          }
      }
    }).detach();
    _exit(update() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return status;
}

// A signal that would end the process while the new content waits beside
// the file removes it first: the file stays as it was, and nothing is left
// beside it. A program that handles or ignores the signal itself keeps
// doing so, and the update goes on to the rename.
TEST_F(ConfigFile, ASignalBeforeTheRenameLeavesNoFileBeside) {
  const std::string path = In("config.toml");
  // Enough to write that the signal comes well before the rename.
  const auto large = [](Config& c) {
    for (int i = 0; i < 1000; ++i)
      c.workspaces["w" + std::to_string(i)] = Workspace{.name = std::string(4000, 'n')};
    c.workspace = "w0";
    return Status{};
  };
  const auto update = [&] { return Update(path, large).has_value(); };
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    // A thread held off the processor may see the new content only once it
    // is in place: the update is tried again until the signal comes before.
    bool before_the_rename = false;
    for (int tries = 0; tries < 20 && !before_the_rename; ++tries) {
      ASSERT_TRUE(Save(path, Defaults()));
      const int status = SignalledBeforeTheRename(dir_, sig, SIG_DFL, update);
      ASSERT_EQ(Names(dir_), (std::vector<std::string>{"config.toml", "config.toml.lock"}));
      before_the_rename = WIFSIGNALED(status) && WTERMSIG(status) == sig &&
                          Load(path).value_or(FixedConfig()) == Defaults();
    }
    EXPECT_TRUE(before_the_rename);
  }
  ASSERT_TRUE(Save(path, Defaults()));
  const int status = SignalledBeforeTheRename(dir_, SIGTERM, SIG_IGN, update);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Load(path).value_or(Config{}).workspace, "w0");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"config.toml", "config.toml.lock"}));
}

TEST_F(ConfigFile, ReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string path = In("ro/config.toml");
  fs::create_directories(In("ro"));
  WriteFile(path, "server = \"old\"\n");
  chmod(In("ro").c_str(), 0500);
  auto s = Save(path, FixedConfig());
  chmod(In("ro").c_str(), 0700);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Text(), "writing " + path + ": Permission denied");
  EXPECT_EQ(ReadFile(path), "server = \"old\"\n");
}

// What Python's json.dumps(ensure_ascii=False) makes of a text.
std::string PyJsonString(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// What Python's str() makes of the datetime that tomllib reads.
std::string PyDateTime(const DateTime& t) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                        t.hour, t.minute, t.second);
  if (t.nanosecond / 1000) n += std::snprintf(buf + n, sizeof buf - n, ".%06d", t.nanosecond / 1000);
  int off = t.offset_seconds < 0 ? -t.offset_seconds : t.offset_seconds;
  std::snprintf(buf + n, sizeof buf - n, "%c%02d:%02d", t.offset_seconds < 0 ? '-' : '+',
                off / 3600, off / 60 % 60);
  return PyJsonString(buf);
}

// The JSON that Python prints with sorted keys for the record's file.
std::string PyJson(const Config& c) {
  std::string out = "{";
  if (!c.lang.empty()) out += "\"lang\": " + PyJsonString(c.lang) + ", ";
  out += "\"server\": " + PyJsonString(c.server);
  if (!c.workspace.empty()) out += ", \"workspace\": " + PyJsonString(c.workspace);
  if (!c.workspaces.empty()) {
    out += ", \"workspaces\": {";
    // Python sorts by code point; std::map's byte order agrees for UTF-8.
    bool first = true;
    for (const auto& [slug, w] : c.workspaces) {
      if (!first) out += ", ";
      first = false;
      out += PyJsonString(slug) + ": {\"expires\": " + PyDateTime(w.expires) +
             ", \"name\": " + PyJsonString(w.name);
      if (!w.project.empty()) out += ", \"project\": " + PyJsonString(w.project);
      out += ", \"token_id\": " + std::to_string(w.token_id) +
             ", \"user_code\": " + PyJsonString(w.user_code) +
             ", \"user_id\": " + std::to_string(w.user_id) +
             ", \"user_name\": " + PyJsonString(w.user_name) + "}";
    }
    out += "}";
  }
  return out + "}";
}

TEST_F(ConfigFile, PythonReadsTheSameValues) {
  const std::string path = In("config.toml");
  const Config cfg = AwkwardConfig();
  ASSERT_TRUE(Save(path, cfg));
  const std::string cmd =
      "PYTHONIOENCODING=utf-8 python3 -c 'import tomllib,json,sys; "
      "print(json.dumps(tomllib.load(open(sys.argv[1],\"rb\")), sort_keys=True, "
      "ensure_ascii=False, default=str))' '" + path + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "no python3";
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, PyJson(cfg) + "\n");
}

}  // namespace
}  // namespace tavro::config

// A stand-in for the full-screen program's service: canned answers, and a
// log of every call in a short text form ("Query(owner:@me|ABC|200)"), so
// that a test can run a command's tasks and compare exactly what they asked.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/service.h"
#include "base/fold.h"
#include "json/json_record.h"
#include "term/cmd.h"
#include "term/input_field.h"

namespace tavro::testing {

// Each overridden call first appends its text form to the log. It then returns an error if
// `failures` holds its method name, and otherwise a canned answer built from the public fields,
// which a test sets before running a command. The log and failure lookups share mu_, since tasks
// may call in from other threads.
class FakeAppService : public app::Service {
 public:
  std::string WorkspaceName() const override { return "Acme"; }
  std::string UserName() const override { return "Ada"; }

  Result<api::ItemQueryOut> Query(const Context&, std::string_view tql, std::string_view project,
                                  std::int64_t limit) override {
    // Joins tql, project and limit with '|'. The answer is looked up by the exact tql text, and an
    // unknown text gives an empty ItemQueryOut rather than an error.
    Log("Query(" + std::string(tql) + "|" + std::string(project) + "|" + std::to_string(limit) +
        ")");
    if (auto e = Failure("Query")) return Fail(*e);
    auto it = queries.find(std::string(tql));
    return it == queries.end() ? api::ItemQueryOut{} : it->second;
  }
  Result<work::SharedList<api::Project>> Projects(const Context&) override {
    Log("Projects");
    if (auto e = Failure("Projects")) return Fail(*e);
    // Builds a fresh shared vector from `projects`, so a later change to the field does not reach
    // an answer already given.
    return std::make_shared<const std::vector<api::Project>>(projects);
  }
  Result<api::Project> Project(const Context&, std::string_view code) override {
    Log("Project(" + std::string(code) + ")");
    // Returns the first project whose Code matches under EqualFold; when none matches, the error
    // names the code. This call does not consult `failures`.
    for (const api::Project& p : projects)
      if (EqualFold(p.Code, code)) return p;
    return Fail("no project " + std::string(code));
  }
  Result<std::vector<api::State>> States(const Context&, std::int64_t id) override {
    Log("States(" + std::to_string(id) + ")");
    if (auto e = Failure("States")) return Fail(*e);
    return states;
  }
  Result<work::SharedList<api::Member>> Members(const Context&) override {
    Log("Members");
    if (auto e = Failure("Members")) return Fail(*e);
    return std::make_shared<const std::vector<api::Member>>(members);
  }
  Result<api::Item> Item(const Context&, std::string_view code) override {
    Log("Item(" + std::string(code) + ")");
    if (auto e = Failure("Item")) return Fail(*e);
    api::Item item;
    item.Code = std::string(code);
    // The answer is made from the code alone, so a test can predict the title, for example "Title
    // of ABC-1".
    item.Title = "Title of " + std::string(code);
    return item;
  }
  Result<json::List<api::Comment>> Comments(const Context&, std::string_view code) override {
    Log("Comments(" + std::string(code) + ")");
    if (auto e = Failure("Comments")) return Fail(*e);
    return json::List<api::Comment>(comments);
  }
  Status Comment(const Context&, std::string_view code, std::string_view text) override {
    Log("Comment(" + std::string(code) + "|" + std::string(text) + ")");
    if (auto e = Failure("Comment")) return Fail(*e);
    return {};
  }
  Result<api::Item> Patch(const Context&, std::string_view code,
                          const api::ItemPatch& patch) override {
    // Logs the JSON encoding of the patch, or "?" when encoding fails, so a test compares exactly
    // which fields were sent.
    Log("Patch(" + std::string(code) + "|" + json::Encode(patch).value_or("?") + ")");
    if (auto e = Failure("Patch")) return Fail(*e);
    api::Item item;
    item.Code = std::string(code);
    return item;
  }
  Result<api::Item> PatchRaw(const Context&, std::string_view code,
                             const json::Table<json::Value>& fields) override {
    Log("PatchRaw(" + std::string(code) + "|" + json::Encode(fields).value_or("?") + ")");
    if (auto e = Failure("PatchRaw")) return Fail(*e);
    api::Item item;
    item.Code = std::string(code);
    return item;
  }
  Result<api::Item> Create(const Context&, const work::NewItem& item) override {
    Log("Create(" + item.Project + "|" + item.Title + ")");
    if (auto e = Failure("Create")) return Fail(*e);
    api::Item created;
    // The code is always "ABC-9" whatever the project, and the title is copied from the request;
    // the project shows only in the log.
    created.Code = "ABC-9";
    created.Title = item.Title;
    return created;
  }
  Result<std::optional<api::Cycle>> CurrentCycle(const Context&, std::int64_t id) override {
    Log("CurrentCycle(" + std::to_string(id) + ")");
    if (auto e = Failure("CurrentCycle")) return Fail(*e);
    return cycle;
  }
  Result<std::string> ItemURL(const Context&, std::string_view code) override {
    Log("ItemURL(" + std::string(code) + ")");
    if (auto e = Failure("ItemURL")) return Fail(*e);
    return "https://app.example/w/acme/items/" + std::string(code);
  }
  // A form of one title field and the last question, filling `item`.
  Result<std::unique_ptr<form::Item>> NewForm(const Context&, work::NewItem& item) override {
    Log("NewForm(" + item.Project + ")");
    if (auto e = Failure("NewForm")) return Fail(*e);
    auto made = std::make_unique<form::Item>();
    made->Form = std::make_unique<term::Form>();
    // The field is bound to the address of item.Title, so the caller's NewItem must outlive the
    // form; filling the form writes the title straight into it.
    made->Form->AddGroup().Add<term::InputField>(&item.Title).Title("Title");
    return made;
  }

  // The calls so far, and the log emptied.
  std::vector<std::string> TakeCalls() {
    std::lock_guard lock(mu_);
    // Hands back the log and leaves it empty, so the next TakeCalls sees only calls made after
    // this one.
    return std::exchange(calls_, {});
  }

  // Runs the tasks of `cmd` one after the other and returns their messages;
  // their calls are in the log.
  std::vector<term::Msg> Run(const term::Cmd& cmd) {
    std::vector<term::Msg> out;
    // Tasks run on the calling thread in their listed order, and the messages keep that order.
    for (const term::Task& t : cmd.Tasks()) out.push_back(t());
    return out;
  }

  std::map<std::string, api::ItemQueryOut> queries;  // by TQL text
  std::vector<api::Project> projects;
  std::vector<api::State> states;
  std::vector<api::Member> members;
  std::vector<api::Comment> comments;
  std::optional<api::Cycle> cycle;
  // Keys are the method names passed to Failure, for example "Patch"; the value becomes the error
  // text. Project and the two name accessors never look here.
  std::map<std::string, std::string> failures;  // method name to error text

 private:
  void Log(std::string call) {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(call));
  }
  // Reads `failures` under the same mutex as the log and returns an Error carrying the configured
  // text.
  std::optional<Error> Failure(const std::string& method) {
    std::lock_guard lock(mu_);
    auto it = failures.find(method);
    if (it == failures.end()) return std::nullopt;
    return Error(it->second);
  }

  std::mutex mu_;
  std::vector<std::string> calls_;
};

}  // namespace tavro::testing

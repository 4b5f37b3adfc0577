// The real service: each call goes straight to the work session, which
// guards its own caches, so nothing here needs a lock.
#include "app/service.h"

namespace tavro::app {

namespace {

// Each call forwards its arguments unchanged to the session held by reference and returns the
// session's result or error as it is. Nothing is cached, retried or checked here.
class OnSession final : public Service {
 public:
  // Only a reference is kept. The session must outlive this object and every copy of the
  // shared_ptr that tasks hold in their TaskEnv.
  explicit OnSession(work::Session& s) : s_(s) {}

  // Read from the session's workspace record on each call and returned by value, so a later change
  // to the record shows on the next call.
  std::string WorkspaceName() const override { return s_.ws.name; }
  std::string UserName() const override { return s_.ws.user_name; }

  Result<api::ItemQueryOut> Query(const Context& ctx, std::string_view tql,
                                  std::string_view project, std::int64_t limit) override {
    return s_.Query(ctx, tql, project, limit);
  }
  Result<work::SharedList<api::Project>> Projects(const Context& ctx) override {
    return s_.Projects(ctx);
  }
  Result<api::Project> Project(const Context& ctx, std::string_view code) override {
    return s_.Project(ctx, code);
  }
  Result<std::vector<api::State>> States(const Context& ctx, std::int64_t project_id) override {
    return s_.States(ctx, project_id);
  }
  Result<work::SharedList<api::Member>> Members(const Context& ctx) override {
    return s_.Members(ctx);
  }
  Result<api::Item> Item(const Context& ctx, std::string_view code) override {
    return s_.Item(ctx, code);
  }
  Result<json::List<api::Comment>> Comments(const Context& ctx, std::string_view code) override {
    return s_.Comments(ctx, code);
  }
  Status Comment(const Context& ctx, std::string_view code, std::string_view text) override {
    return s_.Comment(ctx, code, text);
  }
  Result<api::Item> Patch(const Context& ctx, std::string_view code,
                          const api::ItemPatch& patch) override {
    return s_.Patch(ctx, code, patch);
  }
  Result<api::Item> PatchRaw(const Context& ctx, std::string_view code,
                             const json::Table<json::Value>& fields) override {
    return s_.PatchRaw(ctx, code, fields);
  }
  Result<api::Item> Create(const Context& ctx, const work::NewItem& item) override {
    return s_.Create(ctx, item);
  }
  Result<std::optional<api::Cycle>> CurrentCycle(const Context& ctx,
                                                 std::int64_t project_id) override {
    return s_.CurrentCycle(ctx, project_id);
  }
  Result<std::string> ItemURL(const Context& ctx, std::string_view code) override {
    return s_.ItemURL(ctx, code);
  }
  // This is the one call not forwarded to a method of the session: form::New builds the form over
  // the session and `item`. The caller keeps `item` alive for as long as the returned form.
  Result<std::unique_ptr<form::Item>> NewForm(const Context& ctx, work::NewItem& item) override {
    return form::New(ctx, s_, item);
  }

 private:
  // A reference, so this object neither owns nor frees the session.
  work::Session& s_;
};

}  // namespace

// A shared_ptr, since the model and each task's TaskEnv share it across threads; the session
// itself stays owned by the caller.
std::shared_ptr<Service> SessionService(work::Session& session) {
  return std::make_shared<OnSession>(session);
}

}  // namespace tavro::app

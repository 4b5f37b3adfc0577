// What the full-screen program asks of the work session, as one small
// interface: the background tasks and the two calls made on the loop reach
// the service only through it, so that tests put a recording fake in its
// place. SessionService is the real one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/gen/records.h"
#include "base/context.h"
#include "base/error.h"
#include "form/item_form.h"
#include "json/json_types.h"
#include "work/new_item.h"
#include "work/session.h"

namespace tavro::app {

// Every method may be called from several threads at once.
class Service {
 public:
  virtual ~Service() = default;

  // The connected workspace's name and the signed-in user's, for the header.
  virtual std::string WorkspaceName() const = 0;
  virtual std::string UserName() const = 0;

  virtual Result<api::ItemQueryOut> Query(const Context& ctx, std::string_view tql,
                                          std::string_view project, std::int64_t limit) = 0;
  virtual Result<work::SharedList<api::Project>> Projects(const Context& ctx) = 0;
  virtual Result<api::Project> Project(const Context& ctx, std::string_view code) = 0;
  virtual Result<std::vector<api::State>> States(const Context& ctx, std::int64_t project_id) = 0;
  virtual Result<work::SharedList<api::Member>> Members(const Context& ctx) = 0;
  virtual Result<api::Item> Item(const Context& ctx, std::string_view code) = 0;
  virtual Result<json::List<api::Comment>> Comments(const Context& ctx, std::string_view code) = 0;
  virtual Status Comment(const Context& ctx, std::string_view code, std::string_view text) = 0;
  virtual Result<api::Item> Patch(const Context& ctx, std::string_view code,
                                  const api::ItemPatch& patch) = 0;
  virtual Result<api::Item> PatchRaw(const Context& ctx, std::string_view code,
                                     const json::Table<json::Value>& fields) = 0;
  virtual Result<api::Item> Create(const Context& ctx, const work::NewItem& item) = 0;
  // Nothing when the project has no current cycle.
  virtual Result<std::optional<api::Cycle>> CurrentCycle(const Context& ctx,
                                                         std::int64_t project_id) = 0;
  virtual Result<std::string> ItemURL(const Context& ctx, std::string_view code) = 0;
  // The guided new-item form over `item`, which must outlive it.
  virtual Result<std::unique_ptr<form::Item>> NewForm(const Context& ctx, work::NewItem& item) = 0;
};

// The service through a connected work session, which must outlive it.
std::shared_ptr<Service> SessionService(work::Session& session);

}  // namespace tavro::app

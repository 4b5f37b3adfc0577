// The work session: the one object through which both programs reach the
// service. It holds the configuration, the credential store, the connected
// workspace and its typed client, resolves the names that users type, and
// carries out the item operations.
//
// tavro-tui shares one session among background tasks. The caches of
// projects, members and the web application's address are each filled once
// (work/once_cache.h): concurrent first uses cause one fetch each, and no
// lock is held while the service answers; every other operation
// only reads slug, ws, client and cfg, which change only in ConnectTo and SignIn,
// and those never run while background tasks do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/gen/client.h"
#include "api/gen/records.h"
#include "base/context.h"
#include "base/error.h"
#include "base/put_off_signals.h"
#include "client/plain_client.h"
#include "config/config.h"
#include "json/json_types.h"
#include "work/new_item.h"
#include "work/once_cache.h"
#include "work/sign_in_exchange.h"
#include "work/token_store.h"

namespace tavro::work {

// What every not-signed-in error of the session wraps; test with Is.
const tavro::Error& ErrNotSignedIn();

// A cached list: shared, and never changed once handed out.
template <class T>
using SharedList = std::shared_ptr<const std::vector<T>>;

// A token that could not be revoked: the service did not, or it was never
// asked. It stays valid there until it expires, and the user is told so.
struct Unrevoked {
  std::string ws_name;   // the workspace's name
  DateTime expires;      // zero when not known
  // Why; nothing for a token whose note goes below the error that says
  // why.
  std::optional<tavro::Error> cause;
  bool earlier = false;  // the token that a new sign-in replaced
  // A sign-out's token that the keyring could not be read for: never sent,
  // it stays stored too.
  bool unread = false;
  // The line that says so, in the interface language.
  std::string Note() const;
};

struct SignedIn {
  api::CLIToken token;
  bool in_file = false;  // the token went to the credentials file
  // The workspace's earlier token, when its revocation failed.
  std::optional<Unrevoked> earlier_valid;
};

class Session {
 public:
  // Reads the configuration file; a non-empty `server` or `ws` replaces the
  // saved value in memory (a later Save writes it). Sets the interface
  // language from the file and makes the credential store beside it. A
  // server address that does not begin with http:// or https:// is refused
  // here, before any command could send to it or save it.
  static Result<std::unique_ptr<Session>> Load(std::string_view server, std::string_view ws);

  std::string path;
  config::Config cfg;
  std::shared_ptr<TokenStore> store;
  std::string slug;                                   // empty until connected
  config::Workspace ws;                               // copy of the connected workspace's entry
  std::shared_ptr<const api::ClientWithResponses> client;  // null until connected
  // The browser sign-in that SignIn runs.
  SignInExchange exchange = RunSignInExchange;

  // --- connection and local state ---------------------------------------

  // Connects to the current workspace.
  Status Connect();
  // Connects to the signed-in workspace `slug`; sends nothing.
  Status ConnectTo(std::string_view slug);
  // Runs the sign-in exchange, keeps the token, records the workspace as the
  // current one, saves the file and connects to it. Nothing is asked of the
  // service or the user unless files can be made in the configuration's
  // folder; a token that cannot be kept after all is revoked, so that no
  // token stays valid that nothing here names. A revocation that fails is
  // said: below the error for the new token, in `earlier_valid` for the
  // token it replaced. Once the token is issued, the ending signals are put
  // off (base/put_off_signals.h): one that comes before the save, or while
  // the save waits for another command's lock, turns the sign-in back as a
  // failed save does; one that comes later lets it end whole. Either way
  // the program is to end by it once it has said what was done
  // (EndIfSignalPutOff).
  Result<SignedIn> SignIn(const Context& ctx, LoginOptions opts);
  // A plain client on the configured server with the connected workspace's token.
  Result<client::Client> Raw() const;
  // Saves what the command changed. Other processes may have saved their own
  // changes since Load: under a lock that every process takes, the file is
  // read again, the overrides of Load and then `change` are applied to what
  // it holds, the result is written and becomes cfg (so, like SignIn, never
  // while background tasks run), and only then is the lock let go
  // (config::Update). A `change` that fails saves nothing and is the error.
  // What the command changed is said after this returns, never before.
  // With kServerOnly the workspace override is not saved: for a command
  // whose --ws names the workspace it acts on, not one to make current.
  enum class Overrides { kBoth, kServerOnly };
  // With `give_up`, the wait for the lock ends when it says so
  // (config::Update).
  Status Update(const std::function<Status(config::Config&)>& change,
                Overrides overrides = Overrides::kBoth,
                const std::function<bool()>& give_up = {});
  // Saves the overrides of Load alone.
  Status Save() { return Update({}); }
  // Asks the service to revoke a token of the connected workspace. A
  // failure (no answer, a refusal) leaves the token valid on the service's
  // side, and is the caller's to tell the user.
  Status Revoke(const Context& ctx, std::int64_t token_id) const;

  // The web application's base address, asked once per session.
  Result<std::string> AppURL(const Context& ctx);
  // The item's page: AppURL, "/w/", slug, "/items/", the code as one
  // escaped path segment (a code such as WEB-12 stays as it is).
  Result<std::string> ItemURL(const Context& ctx, std::string_view code);

  // --- names ------------------------------------------------------------

  Result<SharedList<api::Project>> Projects(const Context& ctx);
  // By code in any case; an empty code is the current project.
  Result<api::Project> Project(const Context& ctx, std::string_view code);
  // The project's active types.
  Result<std::vector<api::ProjectType>> Types(const Context& ctx, std::int64_t project_id) const;
  Result<std::vector<api::State>> States(const Context& ctx, std::int64_t project_id) const;
  // By name or label, else by category ("in progress" finds "in_progress").
  Result<api::State> State(const Context& ctx, std::int64_t project_id,
                           std::string_view text) const;
  // The workspace's labels, then the project's; active labels only, no groups.
  Result<std::vector<api::Label>> Labels(const Context& ctx, std::int64_t project_id) const;
  // The workspace's active members.
  Result<SharedList<api::Member>> Members(const Context& ctx);
  // "me", an e-mail address, a user code, or part of one member's full name.
  Result<std::int64_t> User(const Context& ctx, std::string_view text);

  // --- items ------------------------------------------------------------
  // Item codes are upper-cased before they go into a request.

  Result<api::Item> Item(const Context& ctx, std::string_view code) const;
  Result<api::Item> Create(const Context& ctx, const NewItem& item);
  // The project's active item templates.
  Result<std::vector<api::ItemTemplate>> Templates(const Context& ctx, std::string_view project);
  Result<api::Item> FromTemplate(const Context& ctx, std::string_view project,
                                 std::string_view code, std::string_view owner,
                                 std::string_view parent);
  Result<api::Item> Patch(const Context& ctx, std::string_view code,
                          const api::ItemPatch& patch) const;
  // Sends `fields` as the JSON body of the item's change; a null value
  // clears that field.
  Result<api::Item> PatchRaw(const Context& ctx, std::string_view code,
                             const json::Table<json::Value>& fields) const;
  // The service's list as it came: a list it left out stays unfilled.
  Result<json::List<api::Comment>> Comments(const Context& ctx, std::string_view code) const;
  Status Comment(const Context& ctx, std::string_view code, std::string_view text) const;
  // A TQL query, newest changes first; an empty project searches the whole
  // workspace. The diagnostics are the caller's to judge.
  Result<api::ItemQueryOut> Query(const Context& ctx, std::string_view tql,
                                  std::string_view project, std::int64_t limit);
  Result<api::Capture> Capture(const Context& ctx, std::string_view title,
                               std::string_view description, std::string_view source) const;
  // Saves a link in the project's pool, or the workspace's for an empty project.
  Result<api::LinkCapture> CaptureLink(const Context& ctx, std::string_view url,
                                       std::string_view project, std::string_view title,
                                       std::string_view description,
                                       const std::vector<std::string>& tags);
  // The project's current cycle, or nothing when it has none: the service
  // says so with 404, whatever the body.
  Result<std::optional<api::Cycle>> CurrentCycle(const Context& ctx,
                                                 std::int64_t project_id) const;
  // Items that the workspace's AI model proposes for the text.
  Result<ProposedItems> FromText(const Context& ctx, std::string_view project,
                                 std::string_view text);
  // Creates a proposed item in `state_id`, then adds its labels one by one.
  // A label that cannot be added fails the call after the item exists;
  // `created`, when given, receives the item as soon as it does.
  Result<api::Item> CreateDraft(const Context& ctx, const api::Project& project,
                                std::int64_t state_id, const api::ItemDraft& draft,
                                std::optional<api::Item>* created = nullptr) const;

 private:
  Session() = default;

  // Stores the signed-in token and saves its workspace as the current one,
  // unless a signal put off by `put_off` comes first; `earlier` receives
  // what the store held before it was asked to store the token, `previous`
  // the entry that the file held for the workspace. True when the token
  // went to the credentials file.
  Result<bool> Keep(const api::CLIToken& token, const PutOffSignals& put_off,
                    std::optional<creds::Held>& earlier,
                    std::optional<config::Workspace>& previous);
  // Revokes a token issued to a sign-in that could not keep it and, where
  // the store was asked to take it, puts back what the store itself held
  // before (`earlier`). The revocation's failure is returned.
  Status Withdraw(const Context& ctx, const api::CLIToken& token,
                  const std::optional<creds::Held>& earlier) const;

  // The non-empty server and workspace that Load put in place of the saved ones.
  std::string server_override_;
  std::string ws_override_;

  // The success record of the typed call that `call` makes on client
  // (work/answer.h).
  template <class R, class T, class Call>
  Result<T> Fetch(std::optional<T> R::*record, Call&& call) const;
  // The judgement of the typed call that `call` makes on client; its record is
  // not read.
  template <class Call>
  Status CheckedCall(Call&& call) const;

  OnceCache<SharedList<api::Project>> projects_;
  OnceCache<SharedList<api::Member>> members_;
  OnceCache<std::string> app_url_;
};

}  // namespace tavro::work

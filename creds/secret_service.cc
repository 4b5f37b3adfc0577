/*
 * Talks to the desktop's Secret Service through libsecret, which is opened with the dynamic loader
 * when first needed rather than linked. Load asks a static OnceValue for Open's result, and Open
 * binds the entry points into a static table. Get, Set and Delete each go through Ask, which
 * checks for a session bus, loads the library and runs the synchronous libsecret call on a worker
 * thread bounded by the keyring's limit. When time runs out, the shared GCancellable is cancelled
 * and the worker is left to finish on its own. Items are found by the "service" and "account"
 * attributes of one schema.
 */
#include "creds/secret_service.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "base/shared_library.h"
#include "creds/deadline.h"

namespace tavro::creds {

namespace {

constexpr const char* kLibraryName = "libsecret-1.so.0";

// The entry points used; GLib's and GObject's are found through libsecret's
// own dependencies.
struct SecretLib {
  decltype(&::secret_password_store_sync) store_sync;
  decltype(&::secret_password_lookup_sync) lookup_sync;
  decltype(&::secret_password_clear_sync) clear_sync;
  decltype(&::secret_password_free) password_free;
  decltype(&::g_error_free) error_free;
  decltype(&::g_cancellable_new) cancellable_new;
  decltype(&::g_cancellable_cancel) cancellable_cancel;
  decltype(&::g_object_unref) object_unref;
};

Result<const SecretLib*> Open() {
  auto opened = OpenSharedLibrary(kLibraryName);
  if (!opened) return Fail(opened.error());
  // Never closed: GLib cannot be unloaded safely once its threads run.
  static SecretLib lib;
  SymbolBinder symbols(*opened);
  symbols.Bind("secret_password_store_sync", lib.store_sync);
  symbols.Bind("secret_password_lookup_sync", lib.lookup_sync);
  symbols.Bind("secret_password_clear_sync", lib.clear_sync);
  symbols.Bind("secret_password_free", lib.password_free);
  symbols.Bind("g_error_free", lib.error_free);
  symbols.Bind("g_cancellable_new", lib.cancellable_new);
  symbols.Bind("g_cancellable_cancel", lib.cancellable_cancel);
  symbols.Bind("g_object_unref", lib.object_unref);
  // When Complete reports a failure, its error is returned and the partly filled table is not
  // handed out.
  if (auto complete = symbols.Complete(kLibraryName); !complete) return Fail(complete.error());
  return &lib;
}

Result<const SecretLib*> Load() {
  static OnceValue<Result<const SecretLib*>> loaded;
  return loaded.Get(Open);
}

// Items are matched by their two attributes alone, not by the schema name
// recorded with them, so that entries made by other programs (secret-tool
// records none) serve as well.
const SecretSchema kSchema = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

constexpr const char* kEnd = nullptr;  // ends the attribute lists

// Shared between the caller and a worker that may outlive it.
class Cancellable {
 public:
  // Owns one reference to a new GCancellable and drops it in the destructor; copying is deleted so
  // that the reference is dropped only once. Ask holds it in a shared_ptr captured by both the
  // call and give_up, so it lives until whichever of the two is released last.
  explicit Cancellable(const SecretLib* lib) : lib_(lib), c_(lib->cancellable_new()) {}
  ~Cancellable() { lib_->object_unref(c_); }
  Cancellable(const Cancellable&) = delete;
  Cancellable& operator=(const Cancellable&) = delete;

  GCancellable* get() const { return c_; }
  void Cancel() const { lib_->cancellable_cancel(c_); }

 private:
  const SecretLib* lib_;
  GCancellable* c_;
};

// Builds the failure text from the GError's message, or "unknown error" when there is none (as
// when Set sees a false result with no error), and frees the GError, which the caller must not
// touch afterwards.
std::unexpected<Error> Refused(const SecretLib* lib, GError* error) {
  std::string text = "secret service: ";
  text += error && error->message ? error->message : "unknown error";
  if (error) lib->error_free(error);
  return Fail(std::move(text));
}

// Loads the library and runs `call` with a cancellable within `limit`.
template <class T, class Call>
Result<T> Ask(std::chrono::milliseconds limit, Call call) {
  // Checked before Load, so that without a bus libsecret is never mapped at all.
  if (!SessionBusAvailable()) return Fail("secret service: no session bus");
  auto lib = Load();
  if (!lib) return Fail(lib.error());
  auto cancellable = std::make_shared<Cancellable>(*lib);
  return RunWithin<T>(
      limit, [lib = *lib, cancellable, call = std::move(call)] { return call(lib, cancellable->get()); },
      [cancellable] { cancellable->Cancel(); }, "secret service");
}

}  // namespace

bool SessionBusAvailable() {
  // A set, non-empty bus address is enough; otherwise the bus counts only when
  // "$XDG_RUNTIME_DIR/bus" exists and is a socket.
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st;
  std::string socket = std::string(runtime) + "/bus";
  return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

Result<std::string> SecretServiceKeyring::Get(std::string_view service, std::string_view account) {
  // service and account are copied into the lambda because the worker may outlive this call and
  // the strings the views point into.
  return Ask<std::string>(limit_, [service = std::string(service), account = std::string(account)](
                                      const SecretLib* lib, GCancellable* c) -> Result<std::string> {
    GError* error = nullptr;
    gchar* secret = lib->lookup_sync(&kSchema, c, &error, "service", service.c_str(), "account",
                                     account.c_str(), kEnd);
    // An error is a refusal; no error and no secret means that no item matched, which callers tell
    // apart through ErrNoEntry.
    if (error) return Refused(lib, error);
    if (!secret) return Fail(Wrap("secret service: " + account, ErrNoEntry()));
    std::string out(secret);
    lib->password_free(secret);
    return out;
  });
}

Status SecretServiceKeyring::Set(std::string_view service, std::string_view account, std::string_view secret) {
  return Ask<void>(limit_, [service = std::string(service), account = std::string(account),
                            secret = std::string(secret)](const SecretLib* lib, GCancellable* c) -> Status {
    GError* error = nullptr;
    // The label is what a keyring viewer shows, e.g. service "tavro" and account "srv#ws" give
    // "tavro token for srv#ws".
    const std::string label = service + " token for " + account;
    // NULL: the default collection, normally the "login" keyring.
    gboolean ok = lib->store_sync(&kSchema, nullptr, label.c_str(), secret.c_str(), c, &error, "service",
                                  service.c_str(), "account", account.c_str(), kEnd);
    if (!ok || error) return Refused(lib, error);
    return {};
  });
}

Status SecretServiceKeyring::Delete(std::string_view service, std::string_view account) {
  return Ask<void>(limit_, [service = std::string(service), account = std::string(account)](
                               const SecretLib* lib, GCancellable* c) -> Status {
    GError* error = nullptr;
    // clear_sync's return value is ignored, so an account without an item counts as deleted; only
    // a GError fails the call.
    lib->clear_sync(&kSchema, c, &error, "service", service.c_str(), "account", account.c_str(), kEnd);
    if (error) return Refused(lib, error);
    return {};
  });
}

const Error& ErrNoEntry() {
  static const Error e("no entry");
  return e;
}

// Each call makes a new keyring with the default three-second limit.
std::shared_ptr<Keyring> SystemKeyring() { return std::make_shared<SecretServiceKeyring>(); }

}  // namespace tavro::creds

/*
 * Looks up, stores and deletes passwords through libsecret while bounding how long a caller waits
 * for a silent keyring. Each blocking call goes through mitFrist, which runs it on a detached
 * thread and gives up after a deadline. The session keyring checks once whether a secrets service
 * answers on the session bus and keeps that result; its three requests return early when none
 * does. One process-wide instance, guarded by bundMutex, is made on first use or installed from
 * outside, and callers hold it by shared pointer.
 */
#include "platform/secrets.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace zelvarin::platform {
namespace {

// With SECRET_SCHEMA_NONE the schema name takes part in matching, so changing it or the attribute
// would leave earlier passwords unfound. The null name ends the attribute list. The object is
// static because worker threads may still use it after their caller has returned.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "org.zelvarin.Zugang",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Runs `arbeit` in a thread of its own and waits at most `frist` for it.
// When time is up, the work is cancelled and left to end by itself; the
// caller goes on as if the keyring were missing.
template <class T>
std::optional<T> mitFrist(std::chrono::milliseconds frist, std::function<T(GCancellable*)> arbeit) {
  // Caller and worker own this jointly, since either may finish first: after a timeout the caller
  // leaves while the worker still uses the cancellable and stores its result. The last owner
  // releases the cancellable.
  struct Zustand {
    std::mutex m;
    std::condition_variable cv;
    std::optional<T> ergebnis;
    GCancellable* abbruch = g_cancellable_new();
    ~Zustand() { g_object_unref(abbruch); }
  };
  auto z = std::make_shared<Zustand>();
  std::thread([z, arbeit = std::move(arbeit)] {
    // The work runs outside the lock because wait_for must retake the mutex before it can return
    // at its deadline.
    T r = arbeit(z->abbruch);
    std::lock_guard lock(z->m);
    z->ergebnis = std::move(r);
    z->cv.notify_all();
  }).detach();
  std::unique_lock lock(z->m);
  // The predicate covers spurious wake-ups and a result that arrived before the wait began. A
  // result that comes after the deadline is dropped together with Zustand.
  if (!z->cv.wait_for(lock, frist, [&] { return z->ergebnis.has_value(); })) {
    g_cancellable_cancel(z->abbruch);
    return std::nullopt;
  }
  return z->ergebnis;
}

// Calls a method of the bus daemon itself and reduces the reply to a number; a boolean becomes 0
// or 1. GIO turns a reply of another type than antwortTyp into an error, and antwort is written
// only when true is returned.
bool rufeBus(GDBusConnection* bus, const char* methode, GVariant* argumente, const char* antwortTyp,
             GCancellable* abbruch, guint32* antwort) {
  GError* fehler = nullptr;
  GVariant* r = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", methode, argumente,
      G_VARIANT_TYPE(antwortTyp), G_DBUS_CALL_FLAGS_NONE,
      static_cast<int>(kSchluesselbundPruefen.count()), abbruch, &fehler);
  if (!r) {
    g_clear_error(&fehler);
    return false;
  }
  if (g_variant_is_of_type(r, G_VARIANT_TYPE("(b)"))) {
    gboolean b = FALSE;
    g_variant_get(r, "(b)", &b);
    *antwort = b;
  } else {
    g_variant_get(r, "(u)", antwort);
  }
  g_variant_unref(r);
  return true;
}

// A keyring is there when its name has an owner on the session bus, or the
// bus can start one.
bool keyringAntwortet(GCancellable* abbruch) {
  const char* adresse = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!adresse || !*adresse) {
    // GLib would then try the user's bus socket; without one there is no bus.
    const char* laufzeit = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (!laufzeit || !std::filesystem::exists(std::filesystem::path(laufzeit) / "bus", ec)) return false;
  }
  GError* fehler = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, abbruch, &fehler);
  if (!bus) {
    g_clear_error(&fehler);
    return false;
  }
  // The session bus lives as long as the program; it must not end it.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  guint32 antwort = 0;
  bool da = rufeBus(bus, "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), "(b)", abbruch, &antwort) &&
            antwort != 0;
  if (!da) {
    // 1 = started, 2 = was running already.
    da = rufeBus(bus, "StartServiceByName", g_variant_new("(su)", "org.freedesktop.secrets", 0u), "(u)", abbruch,
                 &antwort) &&
         (antwort == 1 || antwort == 2);
  }
  // This gives back one reference to the shared connection and does not close it for other users.
  g_object_unref(bus);
  return da;
}

class SessionSchluesselbund final : public Schluesselbund {
 public:
  bool verfuegbar() override {
    // The lock is held during the check, so threads arriving meanwhile wait for the one result
    // instead of starting their own. A negative result is kept too: this object does not notice a
    // keyring that appears later.
    std::lock_guard lock(mutex_);
    if (!geprueft_) {
      verfuegbar_ = mitFrist<bool>(kSchluesselbundPruefen, keyringAntwortet).value_or(false);
      geprueft_ = true;
    }
    return verfuegbar_;
  }

  std::optional<std::string> lesen(const std::string& name) override {
    if (!verfuegbar()) return std::nullopt;
    // The name is captured by copy because the thread may outlive this call. The outer optional is
    // empty when time ran out, the inner one when nothing was found or the lookup failed; both
    // reach the caller as nullopt.
    auto r = mitFrist<std::optional<std::string>>(kSchluesselbundAnfrage, [name](GCancellable* abbruch) {
      GError* fehler = nullptr;
      gchar* wert = secret_password_lookup_sync(schema(), abbruch, &fehler, "name", name.c_str(), nullptr);
      g_clear_error(&fehler);
      if (!wert) return std::optional<std::string>{};
      std::string text(wert);
      secret_password_free(wert);
      return std::optional<std::string>(std::move(text));
    });
    return r ? *r : std::nullopt;
  }

  bool speichern(const std::string& name, const std::string& passwort) override {
    if (!verfuegbar()) return false;
    // An item already stored under the same name is updated, not doubled. After a timeout, false
    // leaves open whether the password was stored, as cancelling cannot take back a finished
    // store.
    return mitFrist<bool>(kSchluesselbundAnfrage, [name, passwort](GCancellable* abbruch) {
             GError* fehler = nullptr;
             const std::string bezeichnung = "Zelvarin: " + name;
             const bool ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, bezeichnung.c_str(),
                                                        passwort.c_str(), abbruch, &fehler, "name", name.c_str(),
                                                        nullptr);
             g_clear_error(&fehler);
             return ok;
           })
        .value_or(false);
  }

  bool loeschen(const std::string& name) override {
    if (!verfuegbar()) return false;
    return mitFrist<bool>(kSchluesselbundAnfrage, [name](GCancellable* abbruch) {
             GError* fehler = nullptr;
             secret_password_clear_sync(schema(), abbruch, &fehler, "name", name.c_str(), nullptr);
             const bool ok = fehler == nullptr;  // false alone means "nothing was stored"
             g_clear_error(&fehler);
             return ok;
           })
        .value_or(false);
  }

 private:
  std::mutex mutex_;
  bool geprueft_ = false, verfuegbar_ = false;
};

std::mutex bundMutex;
std::shared_ptr<Schluesselbund>& installiert() {
  static std::shared_ptr<Schluesselbund> bund;
  return bund;
}

}  // namespace

// After a nullptr was installed, the next call builds a new session keyring, which checks
// availability afresh. Callers still holding the earlier pointer go on using the earlier object.
std::shared_ptr<Schluesselbund> schluesselbund() {
  std::lock_guard lock(bundMutex);
  auto& bund = installiert();
  if (!bund) bund = std::make_shared<SessionSchluesselbund>();
  return bund;
}

void setzeSchluesselbund(std::shared_ptr<Schluesselbund> bund) {
  std::lock_guard lock(bundMutex);
  installiert() = std::move(bund);
}

}  // namespace zelvarin::platform

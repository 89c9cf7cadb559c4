/*
 * Answers PowerOff on a private bus in place of the login manager. The constructor connects,
 * registers the object, takes the well-known name, starts the thread that serves the calls and
 * only then points the platform code at this bus. Each call travels from that thread's loop into
 * methodeAufgerufen(), which records it under the mutex for aufrufe() to copy. Teardown runs the
 * other way: address first, then thread, connection and bus.
 */
#include "support/FakeLogind.h"

#include <gio/gio.h>

#include <stdexcept>
#include <thread>

#include "platform/system.h"

namespace zelvarin::test {

struct FakeLogind::Dienst {
  bool ablehnen = false;
  mutable std::mutex mutex;
  std::vector<bool> aufrufe;
  // A context of its own keeps the calls off the test's default main loop, so they are answered
  // even while the test thread blocks in a synchronous call.
  GMainContext* kontext = g_main_context_new();
  GMainLoop* schleife = g_main_loop_new(kontext, FALSE);
  GDBusConnection* bus = nullptr;
  // 0 means not registered; GDBus hands out ids above 0.
  guint objekt = 0;
  std::thread thread;

  ~Dienst() {
    // Quit from inside the loop: a quit that comes before the thread has
    // entered g_main_loop_run would be lost, and the join would wait for ever.
    GSource* ende = g_idle_source_new();
    g_source_set_callback(
        ende,
        [](gpointer schleife) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(schleife));
          return G_SOURCE_REMOVE;
        },
        schleife, nullptr);
    g_source_attach(ende, kontext);
    g_source_unref(ende);
    // Not joinable if the constructor failed before starting it. The join precedes the
    // unregistering, so no handler is still using this object when it goes.
    if (thread.joinable()) thread.join();
    if (bus) {
      if (objekt) g_dbus_connection_unregister_object(bus, objekt);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_loop_unref(schleife);
    g_main_context_unref(kontext);
  }
};

namespace {

// GDBus checks incoming calls against this description before the handler sees them, so the
// argument tuple there is "(b)".
constexpr const char* kSchnittstelle = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="PowerOff"><arg type="b" name="interactive" direction="in"/></method>
  </interface>
</node>)";

void methodeAufgerufen(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* methode,
                       GVariant* parameter, GDBusMethodInvocation* aufruf, gpointer daten) {
  auto* dienst = static_cast<FakeLogind::Dienst*>(daten);
  gboolean interaktiv = TRUE;
  g_variant_get(parameter, "(b)", &interaktiv);
  {
    std::lock_guard lock(dienst->mutex);
    // Recorded before the reply is sent, so a caller that has its answer finds the call in
    // aufrufe(). Refused calls are recorded too.
    dienst->aufrufe.push_back(interaktiv);
  }
  if (dienst->ablehnen || g_strcmp0(methode, "PowerOff") != 0)
    g_dbus_method_invocation_return_dbus_error(aufruf, "org.freedesktop.login1.Denied", "abgelehnt");
  else
    g_dbus_method_invocation_return_value(aufruf, nullptr);
}

// Copies the message before freeing the error, then throws; does nothing when the GLib call left
// the error null.
void pruefen(GError* fehler, const char* was) {
  if (!fehler) return;
  const std::string text = std::string(was) + ": " + fehler->message;
  g_error_free(fehler);
  throw std::runtime_error(text);
}

}  // namespace

FakeLogind::FakeLogind(Optionen optionen) : dienst_(std::make_unique<Dienst>()) {
  try {
    // Read by the handler without the mutex, which works because it is set before the thread
    // starts and not changed afterwards.
    dienst_->ablehnen = optionen.ablehnen;
    GError* fehler = nullptr;
    dienst_->bus = g_dbus_connection_new_for_address_sync(
        bus_.adresse().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &fehler);
    pruefen(fehler, "connect");
    if (optionen.dienstAnmelden) {
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kSchnittstelle, &fehler);
      pruefen(fehler, "introspection");
      static const GDBusInterfaceVTable vtable{methodeAufgerufen, nullptr, nullptr, {}};
      // The handler runs in the fixture's own main context, served by its thread.
      g_main_context_push_thread_default(dienst_->kontext);
      dienst_->objekt = g_dbus_connection_register_object(dienst_->bus, "/org/freedesktop/login1",
                                                          info->interfaces[0], &vtable, dienst_.get(), nullptr,
                                                          &fehler);
      // Pushing also acquired the context for this thread; it has to be given back before the
      // service thread can run its loop on it.
      g_main_context_pop_thread_default(dienst_->kontext);
      // Released before the check, so a failed registration does not leak it.
      g_dbus_node_info_unref(info);
      pruefen(fehler, "register");
      // The name is requested after the object is registered, so whoever sees the name on the bus
      // also finds the object behind it.
      GVariant* r = g_dbus_connection_call_sync(
          dienst_->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.login1", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
          &fehler);
      pruefen(fehler, "RequestName");
      g_variant_unref(r);
    }
    dienst_->thread = std::thread([d = dienst_.get()] {
      g_main_context_push_thread_default(d->kontext);
      g_main_loop_run(d->schleife);
      g_main_context_pop_thread_default(d->kontext);
    });
  } catch (...) {
    dienst_.reset();
    throw;
  }
  // Last, so a constructor that throws leaves the platform code's address unchanged.
  platform::setzeSystembusAdresse(bus_.adresse());
}

FakeLogind::~FakeLogind() {
  // Withdrawn before the service ends, so the platform code is not left with the address of a bus
  // that is going away.
  platform::setzeSystembusAdresse({});
  dienst_.reset();
}

std::vector<bool> FakeLogind::aufrufe() const {
  std::lock_guard lock(dienst_->mutex);
  return dienst_->aufrufe;
}

}  // namespace zelvarin::test

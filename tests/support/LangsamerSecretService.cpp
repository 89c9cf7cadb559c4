/*
 * Holds back method calls on a bus connection and fails each one after a fixed delay. The filter
 * queues a call with its due time, and antworten, on its own thread, takes the calls in order of
 * arrival and sends the error replies. m_ guards the queue, the call counter and the end flag
 * shared by the two.
 */
#include "support/LangsamerSecretService.h"

#include <gio/gio.h>

namespace zelvarin::test {

LangsamerSecretService::LangsamerSecretService(const std::string& busAdresse, std::chrono::milliseconds verzoegerung)
    : verzoegerung_(verzoegerung) {
  GError* fehler = nullptr;
  bus_ = g_dbus_connection_new_for_address_sync(
      busAdresse.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &fehler);
  if (!bus_) {
    g_clear_error(&fehler);
    return;
  }
  g_dbus_connection_set_exit_on_close(bus_, FALSE);
  // The answering thread and the filter are in place before the name is requested, so even the
  // first call sent to the name is held.
  antworter_ = std::thread([this] { antworten(); });
  filter_ = g_dbus_connection_add_filter(
      bus_,
      [](GDBusConnection* c, GDBusMessage* n, gboolean ein, gpointer selbst) { return filter(c, n, ein, selbst); },
      this, nullptr);
  // 4: do not queue; 1: now the owner.
  GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u),
                                            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &fehler);
  if (!r) {
    g_clear_error(&fehler);
    return;
  }
  guint32 antwort = 0;
  g_variant_get(r, "(u)", &antwort);
  g_variant_unref(r);
  // Stays false when another connection owns the name; the thread and filter run on until the
  // destructor.
  bereit_ = antwort == 1;
}

LangsamerSecretService::~LangsamerSecretService() {
  if (!bus_) return;
  g_dbus_connection_remove_filter(bus_, filter_);
  {
    std::lock_guard lock(m_);
    ende_ = true;
  }
  neu_.notify_all();
  antworter_.join();
  // Calls never answered still hold the reference the filter took over; the thread is joined by
  // now, so nobody else touches the queue.
  for (auto& o : offen_) g_object_unref(o.anfrage);
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

int LangsamerSecretService::anfragen() {
  std::lock_guard lock(m_);
  return anfragen_;
}

// On GDBus's own thread: a call to the service is kept (the filter owns the
// message) and answered later; everything else passes.
GDBusMessage* LangsamerSecretService::filter(GDBusConnection*, GDBusMessage* nachricht, int eingehend, void* selbst) {
  // Outgoing messages pass as well, among them the error replies sent by antworten.
  if (!eingehend || g_dbus_message_get_message_type(nachricht) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return nachricht;
  auto* s = static_cast<LangsamerSecretService*>(selbst);
  {
    std::lock_guard lock(s->m_);
    ++s->anfragen_;
    s->offen_.push_back({nachricht, std::chrono::steady_clock::now() + s->verzoegerung_});
  }
  s->neu_.notify_all();
  return nullptr;
}

void LangsamerSecretService::antworten() {
  std::unique_lock lock(m_);
  for (;;) {
    if (ende_) return;
    if (offen_.empty()) {
      neu_.wait(lock);
      continue;
    }
    // The delay is the same for every call, so the front is due first: at 200 ms, calls arriving
    // at 0 and 50 fall due at 200 and 250.
    const auto faellig = offen_.front().faellig;
    // True only at the end of the object; a newly queued call wakes the wait without shortening
    // it.
    if (neu_.wait_until(lock, faellig, [this] { return ende_; })) return;
    if (std::chrono::steady_clock::now() < faellig) continue;
    GDBusMessage* anfrage = offen_.front().anfrage;
    offen_.pop_front();
    // Sending happens without the lock, so the filter can queue further calls meanwhile.
    lock.unlock();
    GDBusMessage* fehler =
        g_dbus_message_new_method_error(anfrage, "org.freedesktop.DBus.Error.Failed", "%s", "Der Schlüsselbund ist gesperrt");
    g_dbus_connection_send_message(bus_, fehler, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(fehler);
    g_object_unref(anfrage);
    lock.lock();
  }
}

}  // namespace zelvarin::test

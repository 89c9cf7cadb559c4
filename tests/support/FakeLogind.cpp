#include "support/FakeLogind.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/system.h"

extern char** environ;

namespace zelvarin::test {

struct FakeLogind::Dienst {
  bool ablehnen = false;
  mutable std::mutex mutex;
  std::vector<bool> aufrufe;
  GMainContext* kontext = g_main_context_new();
  GMainLoop* schleife = g_main_loop_new(kontext, FALSE);
  GDBusConnection* bus = nullptr;
  guint objekt = 0;
  std::thread thread;

  ~Dienst() {
    g_main_loop_quit(schleife);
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
    dienst->aufrufe.push_back(interaktiv);
  }
  if (dienst->ablehnen || g_strcmp0(methode, "PowerOff") != 0)
    g_dbus_method_invocation_return_dbus_error(aufruf, "org.freedesktop.login1.Denied", "abgelehnt");
  else
    g_dbus_method_invocation_return_value(aufruf, nullptr);
}

// Starts dbus-daemon on a socket in `ordner` and reads the address it prints.
std::string daemonStarten(const std::filesystem::path& ordner, pid_t& pid) {
  const auto config = ordner / "bus.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type>\n"
                           "<listen>unix:path="
                        << (ordner / "bus").string()
                        << "</listen><auth>EXTERNAL</auth>\n"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  int rohr[2];
  if (pipe2(rohr, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], STDOUT_FILENO);
  const std::string configArg = "--config-file=" + config.string();
  std::vector<char*> argv{const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.c_str()),
                          const_cast<char*>("--nofork"), const_cast<char*>("--print-address"), nullptr};
  const int rc = posix_spawnp(&pid, "dbus-daemon", &aktionen, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  close(rohr[1]);
  if (rc != 0) {
    close(rohr[0]);
    pid = -1;
    throw std::runtime_error("dbus-daemon cannot be started");
  }
  std::string adresse;
  char c;
  pollfd p{rohr[0], POLLIN, 0};
  while (poll(&p, 1, 10000) == 1 && read(rohr[0], &c, 1) == 1 && c != '\n') adresse += c;
  close(rohr[0]);
  if (adresse.empty()) throw std::runtime_error("dbus-daemon printed no address");
  return adresse;
}

void pruefen(GError* fehler, const char* was) {
  if (!fehler) return;
  const std::string text = std::string(was) + ": " + fehler->message;
  g_error_free(fehler);
  throw std::runtime_error(text);
}

}  // namespace

FakeLogind::FakeLogind(Optionen optionen) : dienst_(std::make_unique<Dienst>()) {
  try {
    adresse_ = daemonStarten(ordner_.path(), daemon_);
    dienst_->ablehnen = optionen.ablehnen;
    GError* fehler = nullptr;
    dienst_->bus = g_dbus_connection_new_for_address_sync(
        adresse_.c_str(),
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
      g_main_context_pop_thread_default(dienst_->kontext);
      g_dbus_node_info_unref(info);
      pruefen(fehler, "register");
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
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
    throw;
  }
  platform::setzeSystembusAdresse(adresse_);
}

FakeLogind::~FakeLogind() {
  platform::setzeSystembusAdresse({});
  dienst_.reset();
  kill(daemon_, SIGTERM);
  waitpid(daemon_, nullptr, 0);
}

std::vector<bool> FakeLogind::aufrufe() const {
  std::lock_guard lock(dienst_->mutex);
  return dienst_->aufrufe;
}

}  // namespace zelvarin::test

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// GLib and GIO synchronise their threads with their own futex code, which the
// thread sanitizer cannot see; what it reports inside them is noise.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libglib-2.0.so\n"
         "called_from_lib:libgio-2.0.so\n"
         "called_from_lib:libgobject-2.0.so\n"
         "race:libglib-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libgobject-2.0.so\n";
}
#endif
#endif

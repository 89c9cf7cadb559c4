/*
 * Runs a private dbus-daemon, starts further programs on it and waits until a name appears there.
 * The constructor reads the bus address from the daemon's standard output; `starten` hands it to
 * each child through the environment, and `warteAufName` connects to it directly. Children are
 * started by `spawnen` and ended by `beenden`. `ScopedEnv` changes one variable of the test
 * process itself and puts the old state back at the end of its scope.
 */
#include "support/PrivaterBus.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gio/gio.h>

extern char** environ;

namespace zelvarin::test {
namespace {

// Spawns `argv` with `umgebung`; `stdinFd`/`stdoutFd` (when not -1) become
// its standard input and output.
pid_t spawnen(const std::vector<std::string>& argv, const std::vector<std::string>& umgebung, int stdinFd,
              int stdoutFd) {
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  // The copy made by dup2 does not inherit close-on-exec. The child therefore keeps descriptor 0
  // or 1, while the O_CLOEXEC pipe ends made by the callers vanish at exec.
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&aktionen, stdinFd, 0);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&aktionen, stdoutFd, 1);
  // Both lists hold bare pointers into the caller's strings and must end with a null pointer. The
  // strings only need to live until the spawn call returns.
  std::vector<char*> args, env;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : umgebung) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  pid_t pid = -1;
  // Returns the error number instead of -1, and looks up a name without a slash in PATH, so
  // `dbus-daemon` needs no folder.
  const int rc = posix_spawnp(&pid, args[0], &aktionen, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&aktionen);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

// Asks with SIGTERM first and then reaps the process, so no zombie stays. Nobody else may have
// waited for the pid before, or the signal could reach a process that has since been given the
// same number.
void beenden(pid_t pid) {
  // To kill, 0 and -1 mean whole groups of processes, so an unset pid must not get that far.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {  // 2 s, then for certain
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Leaves out the inherited entry before adding the new one, so the variable appears only once. The
// `=` in the prefix lets longer names with the same beginning pass.
std::vector<std::string> umgebungMit(const std::string& adresse) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("DBUS_SESSION_BUS_ADDRESS=")) env.emplace_back(*e);
  env.push_back("DBUS_SESSION_BUS_ADDRESS=" + adresse);
  return env;
}

}  // namespace

PrivaterBus::PrivaterBus() {
  const auto config = ordner() / "bus.conf";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the daemon reads it.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:path="
                        << (ordner() / "bus").string()
                        << "</listen><auth>EXTERNAL</auth>\n"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // `--nofork` keeps the daemon under the spawned pid, the one `beenden` needs. The parent then
  // closes its own write end; otherwise a daemon that dies early would not show as end of file.
  daemon_ = spawnen({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address"},
                    umgebungMit(""), -1, rohr[1]);
  ::close(rohr[1]);
  char c;
  // Reads byte by byte up to the newline. The 10 seconds apply to each byte; a timeout or end of
  // file also ends the loop.
  pollfd p{rohr[0], POLLIN, 0};
  while (::poll(&p, 1, 10000) == 1 && ::read(rohr[0], &c, 1) == 1 && c != '\n') adresse_ += c;
  ::close(rohr[0]);
  // When a constructor throws, the destructor does not run, so the daemon has to be ended here.
  if (adresse_.empty()) {
    beenden(daemon_);
    throw std::runtime_error("dbus-daemon printed no address");
  }
}

// The programs go first, while their bus still runs. The folder with the socket is a member and is
// removed only after this body.
PrivaterBus::~PrivaterBus() {
  for (pid_t pid : prozesse_) beenden(pid);
  beenden(daemon_);
}

pid_t PrivaterBus::starten(const std::vector<std::string>& argv, const std::string& eingabe) {
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Because the write end is close-on-exec, the child holds no copy of it and sees end of file
  // once the parent closes its own, even when `eingabe` is empty.
  const pid_t pid = spawnen(argv, umgebungMit(adresse_), rohr[0], -1);
  prozesse_.push_back(pid);
  ::close(rohr[0]);
  if (!eingabe.empty() && ::write(rohr[1], eingabe.data(), eingabe.size()) < 0) {
    // The process reads no input; it will show in what it does.
  }
  ::close(rohr[1]);
  return pid;
}

bool PrivaterBus::warteAufName(const std::string& name, std::chrono::milliseconds frist) const {
  GError* fehler = nullptr;
  // Opens a connection of its own to this address rather than GLib's shared session bus
  // connection. The message bus flag makes GDBus send the Hello that a bus expects first.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      adresse_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &fehler);
  if (!bus) {
    g_clear_error(&fehler);
    return false;
  }
  bool da = false;
  const auto ende = std::chrono::steady_clock::now() + frist;
  // The deadline is checked between calls, and one call may take up to a second, so the wait can
  // last longer than `frist`. With a `frist` of 0 nothing is asked and the result is false.
  while (!da && std::chrono::steady_clock::now() < ende) {
    GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                              G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    // A failed call yields null and counts as "not there yet"; the loop tries again.
    if (r) {
      gboolean b = FALSE;
      g_variant_get(r, "(b)", &b);
      g_variant_unref(r);
      da = b;
    }
    if (!da) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return da;
}

std::shared_ptr<platform::Schluesselbund> neuerSitzungsSchluesselbund() {
  platform::setzeSchluesselbund(nullptr);
  return platform::schluesselbund();
}

ScopedEnv::ScopedEnv(const char* name, const char* wert) : name_(name) {
  // The value is copied before the change, as setenv may invalidate the pointer from getenv.
  // `hatte_` tells a variable that was set but empty from one that was not set.
  if (const char* v = std::getenv(name)) {
    alt_ = v;
    hatte_ = true;
  }
  if (wert) setenv(name, wert, 1);
  else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (hatte_) setenv(name_.c_str(), alt_.c_str(), 1);
  else unsetenv(name_.c_str());
}

}  // namespace zelvarin::test

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// GLib and GIO synchronise their threads with their own futex code, which the
// thread sanitizer cannot see; what it reports inside them is noise. Every
// test that talks D-Bus links this file through its bus.
extern "C" const char* __tsan_default_suppressions() {
  // One suppression per line: `called_from_lib` ignores intercepted calls made from that library,
  // and `race` drops race reports with it in the stack.
  return "called_from_lib:libglib-2.0.so\n"
         "called_from_lib:libgio-2.0.so\n"
         "called_from_lib:libgobject-2.0.so\n"
         "called_from_lib:libsecret-1.so\n"
         "race:libglib-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libgobject-2.0.so\n"
         "race:libsecret-1.so\n";
}
#endif
#endif

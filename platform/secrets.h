#pragma once
// Passwords in the desktop's keyring (the Secret Service on the session bus).
// Without a session bus, or when no keyring answers within a short time, the
// keyring counts as missing and the caller keeps the password elsewhere.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace zelvarin::platform {

class Schluesselbund {
 public:
  virtual ~Schluesselbund() = default;
  // True when a keyring answers; decided once and then kept.
  virtual bool verfuegbar() = 0;
  // The password stored under `name`; nullopt when there is none or the
  // keyring cannot be asked.
  virtual std::optional<std::string> lesen(const std::string& name) = 0;
  virtual bool speichern(const std::string& name, const std::string& passwort) = 0;
  virtual bool loeschen(const std::string& name) = 0;
};

// How long the keyring may take to show that it is there, and to answer a
// request (which may wait for the user to unlock it).
inline constexpr std::chrono::milliseconds kSchluesselbundPruefen{2000};
inline constexpr std::chrono::milliseconds kSchluesselbundAnfrage{30000};

// The keyring of the session (libsecret), unless a test installed another.
std::shared_ptr<Schluesselbund> schluesselbund();
// Installs a keyring for the whole program; nullptr restores the session's.
void setzeSchluesselbund(std::shared_ptr<Schluesselbund> bund);

}  // namespace zelvarin::platform

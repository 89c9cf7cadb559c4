#pragma once
// The news account's password in the keyring (the Secret Service), for the
// settings store. Every call of the keyring runs on one worker thread of
// this unit, one after the other, so no caller (the GUI thread above all)
// ever waits on the keyring, however long it takes to answer (a locked
// keyring, an unlock prompt). What the keyring answered comes back as a
// change of the settings (a password read at the load) or as a rewrite of
// the store's password field and one line in the main log (no keyring).
//
// Any thread may call these functions; the worker lives as long as the
// process.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zelvarin::core {

// Where the store keeps `passwort`, as far as this process knows without
// asking the keyring: in the keyring (the store's field stays empty; also
// for an empty password), scrambled in the store, or not known yet.
enum class PasswortPlatz { Schluesselbund, Store, Unbekannt };
PasswortPlatz bekannterPasswortPlatz(const std::string& passwort);

// The password the keyring is known to hold, from an earlier read or store
// of this process; none when nothing is known.
std::optional<std::string> bekanntesPasswort();

// Queues reading the password: when the keyring holds one and the settings'
// `Password` is still empty then, it becomes their `Password` (a password
// typed meanwhile wins).
void PasswortLesenLassen();

// Queues putting `passwort` (the settings' `Password` of a write-back) into
// the keyring (removing it from there when empty), with the store's field
// empty; or, without a keyring, scrambled into the store with one warning in
// the main log. `feldSchreiben` writes the store's field for the password
// and where it went. A request still waiting is replaced by a newer one, and
// one whose password the settings no longer hold when the worker gets to it
// is dropped (a password read meanwhile, or a later change, wins).
using PasswortFeld = std::function<void(const std::string& passwort, bool imSchluesselbund)>;
void PasswortAblegenLassen(std::string passwort, PasswortFeld feldSchreiben);

// Waits until the queued keyring work is done; false when `frist` passed
// first. For a run's start (it needs the password) and the program's end.
bool PasswortAbwarten(std::chrono::milliseconds frist);

}  // namespace zelvarin::core

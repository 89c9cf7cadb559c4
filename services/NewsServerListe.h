#pragma once
// The newsreader's server table "NewsServer.lst" (a ';' table file, one row
// per server: host, user name, password, e-mail, poster's name) and the
// settings dialog's edits of it. The file never holds a password: each lives
// in the keyring under "NewsServer <host>", or, when no keyring answers,
// scrambled in the settings store (one warning in the main log). A password
// that an older file holds in the clear is moved out of it when the table is
// loaded.
//
// Not thread-safe: one thread at a time, and since the keyring may take long
// to answer, never the GUI thread (the settings dialog calls it on its
// server list's worker). Every edit rewrites the file at once (atomically).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Struckturdaten.h"
#include "platform/secrets.h"

namespace zelvarin::services {

struct NewsServer {
  std::string server;    // column 0, the row's key (letter case counts)
  std::string username;  // column 1
  std::string passwort;  // column 2 in the file: always empty there
  std::string email;     // column 3
  std::string name;      // column 4, the poster's name
};

struct NewsServerErgebnis {
  bool ok = false;
  std::string meldung;  // the German message the dialog shows (error or information)
};

class NewsServerListe {
 public:
  explicit NewsServerListe(std::filesystem::path datei,
                           std::shared_ptr<platform::Schluesselbund> bund = platform::schluesselbund());

  // Reads the file (a missing one is an empty table). False when a password
  // it held in the clear could not be moved out (the file is then left).
  bool Laden();

  // Column 0 of every row, in row order (the list box).
  std::vector<std::string> ServerNamen() const;
  // The row at `index` with its password; makes it the current row.
  std::optional<NewsServer> Auswaehlen(int index);
  int NewsServerIndex() const { return index_; }

  // Save: refuses an empty server or e-mail; else removes every row of the
  // same server, appends the new row as the current one and stores its
  // password. "News Server wurde hinzugefügt." on success.
  NewsServerErgebnis Speichern(const NewsServer& s);
  // Removes every row of the server and its password; "News Server wurde
  // gelöscht." also when none matched.
  NewsServerErgebnis Loeschen(const std::string& server);

 private:
  std::optional<std::string> passwortLesen(const std::string& server);
  bool passwortSpeichern(const std::string& server, const std::string& passwort);
  void passwortLoeschen(const std::string& server);
  void zeilenEntfernen(const std::string& server);

  core::TStruckturdaten tabelle_;
  std::filesystem::path datei_;
  std::shared_ptr<platform::Schluesselbund> bund_;
  int index_ = -1;
};

}  // namespace zelvarin::services

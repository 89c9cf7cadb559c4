#pragma once
// A small blocking FTP client over libcurl (passive mode always). One client
// is one logged-in control connection that libcurl keeps between calls; it
// serves one call at a time (a mutex makes callers on several threads take
// turns). Only `abbrechen` may be called from another thread while a call
// runs. Every call is bounded by a connect time-out and an inactivity
// time-out (no byte and no reply for that long ends it).
//
// Folders are followed on the client: the client keeps the path below the
// login folder and names every file by it, so a dropped and re-opened
// connection still lands in the right folder. Names given to any call are
// refused when they hold CR, LF or NUL (they could smuggle a second command).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::platform {

struct FtpKonto {
  std::string host;
  int port = 21;
  std::string benutzer;
  std::string passwort;
  bool tls = false;     // explicit TLS (AUTH TLS) for control and data; refused when the server can't
  std::string caDatei;  // optional CA file for the server's certificate (else the system's CAs)
};

struct FtpZeitlimits {
  std::chrono::milliseconds verbinden{30000};  // name lookup, TCP connect, TLS and login
  std::chrono::milliseconds inaktiv{60000};    // no reply and no data for this long (whole seconds)
};

enum class FtpArt { Ascii, Binaer };

struct FtpEintrag {
  std::string name;  // as the server lists it; a local path only through `ftpLokalerPfad`
  std::int64_t groesse = -1;
  std::optional<std::chrono::sys_seconds> datum;  // as listed (the server's clock), minutes at best
  bool ordner = false;
  bool operator==(const FtpEintrag&) const = default;
};

struct FtpErgebnis {
  bool ok = false;
  bool abgebrochen = false;  // ended by `abbrechen`
  bool fehltAufServer = false;  // the server said the file or folder is not there
  std::string fehler;  // German, empty when ok
  explicit operator bool() const { return ok; }
};

// Bytes so far and the whole size (-1 when unknown). Runs on the calling thread.
using FtpFortschritt = std::function<void(std::int64_t bisher, std::int64_t gesamt)>;

class FtpKlient {
 public:
  explicit FtpKlient(FtpKonto konto, FtpZeitlimits limits = {});
  ~FtpKlient();
  FtpKlient(const FtpKlient&) = delete;
  FtpKlient& operator=(const FtpKlient&) = delete;

  // Logs in (USER/PASS, with AUTH TLS first when the account asks for it) and
  // goes to the login folder. Clears an earlier `abbrechen`.
  FtpErgebnis verbinden();
  // Closes the control connection (QUIT). Harmless when not connected.
  void trennen();
  bool verbunden() const { return verbunden_; }

  // Changes into `name` (one folder below, ".." for the parent, or a path
  // of folders separated by "/"); the folder must exist on the server.
  FtpErgebnis ordnerWechseln(std::string_view name);
  FtpErgebnis ordnerAnlegen(std::string_view name);
  // The current folder as the server names it ("/" + path below login folder
  // joined to the login folder).
  std::string aktuellerOrdner() const;

  // LIST of the current folder, parsed; lines neither form understands are skipped.
  FtpErgebnis liste(std::vector<FtpEintrag>& eintraege);

  // Fetches `name` of the current folder into `ziel` (created or truncated).
  // A transfer that ends early (dropped connection, time-out, cancel) fails;
  // `ziel` then holds what came and the caller removes it.
  FtpErgebnis holen(std::string_view name, const std::filesystem::path& ziel, FtpArt art,
                    const FtpFortschritt& fortschritt = {});
  // Fetches a small file into memory; more than `hoechstens` bytes fail.
  FtpErgebnis holenText(std::string_view name, std::string& inhalt, FtpArt art,
                        std::size_t hoechstens = 1 << 20);
  // Stores the local file `quelle` as `name` in the current folder.
  FtpErgebnis ablegen(const std::filesystem::path& quelle, std::string_view name, FtpArt art,
                      const FtpFortschritt& fortschritt = {});
  // Replaces `name` of the current folder with the local file `quelle`: the
  // file is stored under a temporary name beside it and renamed over `name`,
  // so readers see the old file or the new one whole and a failed store
  // leaves the old one in place. Where the server's rename won't overwrite,
  // the old file is deleted just before a second rename. The temporary file
  // is removed again on failure.
  FtpErgebnis ersetzen(const std::filesystem::path& quelle, std::string_view name, FtpArt art);
  FtpErgebnis loeschen(std::string_view name);
  FtpErgebnis umbenennen(std::string_view alt, std::string_view neu);
  // SIZE of `name`; nullopt when the server gives none (missing file, folder).
  std::optional<std::int64_t> groesse(std::string_view name);

  // Ends the running call as soon as libcurl looks at its progress (well under
  // a second) and every later call until `verbinden`. Any thread.
  void abbrechen() { abbrechen_.store(true); }

 private:
  struct Anfrage;
  FtpErgebnis ausfuehren(Anfrage& a);
  std::string url(std::string_view datei, bool ordner) const;
  std::string absolut(std::string_view name) const;
  FtpErgebnis befehle(const std::vector<std::string>& kommandos);

  mutable std::mutex mutex_;
  FtpKonto konto_;
  FtpZeitlimits limits_;
  void* curl_ = nullptr;  // CURL*, kept so the control connection stays open
  std::vector<std::string> pfad_;  // folders below the login folder
  std::string einstieg_ = "/";     // the login folder as PWD named it
  std::atomic<bool> abbrechen_{false};
  std::atomic<bool> verbunden_{false};
};

// One line of a LIST reply in the Unix form ("-rw-r--r-- 1 u g 123 Jan 02 10:30 a b")
// or the DOS form ("01-02-24  10:30AM  <DIR>  a b"). `heute` places a Unix
// date without a year: in this year, or the last one when that would lie
// more than a day ahead. nullopt for a line of neither form, ".", "..".
std::optional<FtpEintrag> ftpListenzeileLesen(std::string_view zeile, std::chrono::sys_days heute);

// The local path of a listed name inside `ordner`, through the one name
// sanitiser; nullopt when the name can't be a path component.
std::optional<std::filesystem::path> ftpLokalerPfad(const std::filesystem::path& ordner, std::string_view name);

// True when `name` may be sent in a command (no CR, LF or NUL, not empty).
bool ftpNameErlaubt(std::string_view name);

}  // namespace zelvarin::platform

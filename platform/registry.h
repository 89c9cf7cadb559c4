#pragma once
// The settings store: the registry's key paths (the "Settings\" key of
// "Software\Usenet\Zelvarn\" and its siblings) and string values, kept in one file of the
// current user. Key paths and value names match without regard to case; a
// value holds any text. Several processes share the file: every change is
// made under an advisory lock on the newest content and renamed into place,
// so no process loses another's values.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace zelvarin::platform {

// The key paths of the program (a trailing backslash is optional everywhere).
inline constexpr std::string_view kSchluesselSettings = "Software\\Usenet\\Zelvarn\\Settings\\";
inline constexpr std::string_view kSchluesselSilentDownload = "Software\\Usenet\\Zelvarn\\SilentDownload\\";
inline constexpr std::string_view kSchluesselUpdate = "Software\\Usenet\\Zelvarn\\Update\\";
inline constexpr std::string_view kSchluesselVerzeichnis = "Software\\Usenet\\Zelvarn\\Verzeichnis\\";

// The values of all keys as they stand in the store. Edited inside
// `Registry::aendern`, which writes it back as one commit.
class RegistryInhalt {
 public:
  std::optional<std::string> lesen(std::string_view schluessel, std::string_view name) const;
  void schreiben(std::string_view schluessel, std::string_view name, std::string_view wert);
  // The value, or `standard` after writing it as the value (the registry
  // read of the program: a missing value is created with its default).
  std::string lesenOderAnlegen(std::string_view schluessel, std::string_view name, std::string_view standard);
  bool geaendert() const { return geaendert_; }

  // The store file's text, and back; nullopt when the text is not a store.
  std::string alsText() const;
  static std::optional<RegistryInhalt> ausText(std::string_view text);

 private:
  struct Wert {
    std::string name, wert;
  };
  struct Schluessel {
    std::string pfad;  // as first written, without trailing backslash
    std::vector<Wert> werte;  // in the order first written
  };
  Schluessel* finde(std::string_view pfad);
  const Schluessel* finde(std::string_view pfad) const;

  std::vector<Schluessel> schluessel_;
  bool geaendert_ = false;
};

// One store file with its lock file in one folder.
class Registry {
 public:
  // Notices for the main log (a store moved aside, a write that failed).
  using Meldung = std::function<void(const std::string&)>;

  explicit Registry(std::filesystem::path ordner);

  // nullopt when the value is missing or the store cannot be read.
  std::optional<std::string> lesen(std::string_view schluessel, std::string_view name);
  // Runs `aenderung` on the newest content under the lock and commits it
  // when it changed anything (so a read-modify-write of several values is one
  // commit that no other process can split). `aenderung` must not use this
  // store itself. False when the store could not be read or written (the
  // change is then lost and reported).
  bool aendern(const std::function<void(RegistryInhalt&)>& aenderung);
  // A copy of the newest content (for reading many values at once).
  std::optional<RegistryInhalt> inhalt();

  const std::filesystem::path& ordner() const { return ordner_; }
  std::filesystem::path datei() const { return ordner_ / "Einstellungen.txt"; }

  static void setzeMeldung(Meldung meldung);

 private:
  struct Kennung {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{}, ctime{};
    bool operator==(const Kennung&) const;
  };
  static Kennung kennungVon(const struct stat& st);
  bool ordnerAnlegen(std::vector<std::string>& meldungen);
  bool neuLesen(std::vector<std::string>& meldungen);
  bool festschreiben(const RegistryInhalt& neu, std::vector<std::string>& meldungen);

  std::mutex mutex_;
  std::filesystem::path ordner_;
  RegistryInhalt inhalt_;
  std::optional<Kennung> gelesen_;  // the file the cache holds; none when absent
  bool geladen_ = false;
};

// The store folder of the current user: $XDG_CONFIG_HOME/Zelvarin (an
// absolute XDG_CONFIG_HOME only; else ~/.config/Zelvarin).
std::filesystem::path registryOrdner();
// The store of the current user (follows a change of XDG_CONFIG_HOME).
std::shared_ptr<Registry> benutzerRegistry();

// The registry read of the program: the value's text; a missing value is
// first written with `standard`, which is then returned. When the store can
// neither be read nor created, the empty text, and nothing is written.
std::string RegLesen(std::string_view schluessel, std::string_view name, std::string_view standard);
// Writes the value; does nothing when the store cannot be written.
void RegSchreiben(std::string_view schluessel, std::string_view name, std::string_view wert);

}  // namespace zelvarin::platform

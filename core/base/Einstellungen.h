#pragma once
// The settings of the program, one field per stored value. Threads read a
// snapshot; a change replaces the whole snapshot, so a reader never sees a
// half-written text.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace zelvarin::core {

// The choices among the settings. Their stored texts live only in the
// store's field table (Einstellungen.cpp).
enum class Sprachwahl { Deutsch, Englisch, Lettisch, Italienisch, Polnisch };
// The priority list's entries, in the list's order.
enum class Prioritaetsstufe { UeberNormal, Normal, UnterNormal, Niedrig, Leerlauf };
// Beginner or full mode, or the store holds neither (then the first showing
// applies no mode).
enum class Benutzermodus { Beginner, Voll, Unbestimmt };
// The outside par/rar tool runs, is stopped, or the store holds neither
// (then the starter leaves it as it is).
enum class ParRarPause { Laeuft, Angehalten, Unbestimmt };
// The terms of use: declined (or not yet shown), accepted, or the store holds
// neither (then the start does not show them and the close asks nothing).
enum class Zustimmung { Nein, Ja, Unbestimmt };

struct Einstellungen {
  // "Settings\"
  std::string Username;  // held in plain text
  std::string Password;  // held in plain text
  std::string Email;     // held in plain text
  int Port = 563;
  std::string HostName;
  bool PortSSL = true;  // the configured port is kept on reconnection
  Sprachwahl Sprache = Sprachwahl::Deutsch;
  bool Kurzhilfe = true;  // the short help (hints) is shown
  bool DownloadCenter = true;  // finished rows leave the transfer list
  Zustimmung Disclaimer = Zustimmung::Nein;
  std::string Page = "0-------";
  Prioritaetsstufe Prioritaet = Prioritaetsstufe::Normal;
  Benutzermodus Modus = Benutzermodus::Voll;
  bool Logs = false;  // every line's log lines are shown in its memo too
  bool DebugModus = false;
  std::string Style = "Windows 10 (internal)";
  std::string Automatic = "20000";
  bool ParNRar = false;  // par/rar post-processing enabled
  ParRarPause ParNRarPause = ParRarPause::Laeuft;
  bool ParDownloadPause = false;  // par2 entries enter the list as "Download deaktiviert"
  bool Tray = true;  // minimising hides the window to the tray
  bool Maximiert = false;
  std::string TarifAuswahl = "Automatisch";
  int TarifLeitungen = 1;
  int FormLeft = 194;
  int FormTop = 107;
  int FormHeight = 842;
  int FormWidth = 1043;
  // "SilentDownload\"
  bool SilentDownloadAktiviert = false;
  std::string SilentDownloadVerzeichnis;
  std::string AutomaticZeit = "30000";
  platform::Uhrzeit SilentDownloadVon{};
  platform::Uhrzeit SilentDownloadBis{};
  // "Update\"
  std::string VersionHilfe = "0000";
  std::string VersionUpdater = "0000";
  std::string VersionSkins = "0000";
  std::string VersionProgramm = "0000";
  // "Verzeichnis\"; the defaults come from the user's folders when loaded.
  std::string DownloadVerzeichnis;
  std::string CacheVerzeichnis;
  std::string ZVRPfad;
  std::string NZBPfad;
  // The provider's own news hosts, separated by blanks: on them a 502 reply
  // is a passing refusal, not an exhausted download limit. Each is compared
  // exactly with `HostName`.
  std::string EigeneNewsHosts =
      "news.brova.example news2.brova.example news3.brova.example news4.brova.example "
      "news5.brova.example news6.brova.example ssl.brova.example ssl2.brova.example";
  // The host families of `HostName` (compared without regard to case): the
  // six hosts of the main family in their order, separated by blanks, and
  // the one host of each brand.
  std::string HostsHauptfamilie =
      "news.brova.example news2.brova.example news3.brova.example news4.brova.example "
      "news5.brova.example news6.brova.example";
  std::string HostMarkeA = "news.markea.example";
  std::string HostMarkeB = "news.markeb.example";
  std::string HostMarkeC = "news.markec.example";
  // The provider's tariff and volume services: the web hosts (a port may
  // follow after ":"), the three IPv4 addresses of the volume hosts
  // (blank-separated), and the reseller names of the volume query (brand A's
  // and the provider's own).
  std::string TarifWebHost = "tarif.brova.example";
  std::string VolumenWebHost = "volumen.brova.example";
  std::string VolumenAdressen = "192.0.2.10 192.0.2.11 192.0.2.12";
  std::string ResellerMarkeA = "markea";
  std::string ResellerEigen = "brova";

  // Texts of the store that none of a switch's or choice's own texts are,
  // by value name: the value is held as the field table says, and written
  // back as it was read while the program leaves it unchanged.
  std::map<std::string, std::string, std::less<>> Fremdtexte;
};

// Reads every stored value into a new snapshot, in the order of the table in
// Einstellungen.cpp; a missing value is created with its default. Ends with
// EinstellungenSpeichern, so that after the first start every value exists
// and the credentials are stored scrambled. A password the store does not
// hold is asked of the keyring on its worker (PasswortAblage) and arrives
// later as a change of the settings; neither routine waits on the keyring.
void EinstellungenLaden();
// Writes every held value back, as one commit of the store. The stored help
// and skin versions are never lowered. The password goes to the keyring when
// one answers, else scrambled into the store (with one warning in the main
// log); the keyring's worker does that and then writes the store's field.
void EinstellungenSpeichern();

// The key of the scrambling of the stored user name, password and e-mail.
inline constexpr int kVerwuerfelnSchluessel = 19;
// Combines every UTF-16 code of 32 or more with `schluessel` (1..31) by
// exclusive-or and keeps the codes below 32; applied twice it gives the text
// back, and printable characters stay printable.
std::string TextVerwuerfeln(std::string_view text, int schluessel = kVerwuerfelnSchluessel);

// The name of the news account's password in the keyring.
inline constexpr const char* kPasswortImSchluesselbund = "Nachrichtenserver";

// The current snapshot; never null (defaults until loaded).
std::shared_ptr<const Einstellungen> einstellungen();
// Replaces the snapshot with a changed copy of the current one.
void aendereEinstellungen(const std::function<void(Einstellungen&)>& aenderung);
void setzeEinstellungen(Einstellungen neu);

// Each replacement of the snapshot (a change, a load, a password that the
// keyring answered) is told once to every observer, with the new snapshot,
// on the thread that made it and after it is in place. An observer must not
// change the settings itself (the app's observer posts to the GUI thread).
// `EinstellungenBeobachtung` ends its observation when destroyed, after a
// call still running has returned.
using EinstellungenBeobachter = std::function<void(const std::shared_ptr<const Einstellungen>&)>;
class EinstellungenBeobachtung {
 public:
  explicit EinstellungenBeobachtung(EinstellungenBeobachter beobachter);
  ~EinstellungenBeobachtung();
  EinstellungenBeobachtung(const EinstellungenBeobachtung&) = delete;
  EinstellungenBeobachtung& operator=(const EinstellungenBeobachtung&) = delete;

 private:
  int nummer_;
};

}  // namespace zelvarin::core

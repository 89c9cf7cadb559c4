#include "services/OnlineUpdate.h"

#include <exception>

#include "services/Bereitstellung.h"
#include "services/UpdateServer.h"

namespace zelvarin::services {
namespace {

using namespace std::chrono_literals;

bool neuer(const std::string& installiert, const std::string& online) {
  return versionVergleich(installiert, online) == "<";
}

void gescheitert(OnlineUpdateDialog& dialog) {
  dialog.status(kPruefenFehlgeschlagen);
  dialog.status("");
}

}  // namespace

std::vector<std::string> updaterArgumente(const std::string& versionProgramm, const InstallierteVersionen& i,
                                          const OnlineVersionen& o) {
  return {versionProgramm, i.hilfe, o.programm, o.hilfe, i.skins, o.skins};
}

std::optional<OnlineVersionen> OnlineUpdatePruefen(const OnlineUpdateUmgebung& umgebung,
                                                   const InstallierteVersionen& installiert,
                                                   OnlineUpdateDialog& dialog) {
  dialog.status("Prüfen ob ein Update vorliegt...");
  UpdateServer server(umgebung.konto, umgebung.limits);
  if (!server.verbinden()) {
    gescheitert(dialog);
    return std::nullopt;
  }
  dialog.status("");
  const auto online = server.versionenLesen();
  server.trennen();
  // The comparison needs four numbers on each side.
  for (const auto* v : {&installiert.updater, &umgebung.versionProgramm, &installiert.hilfe, &installiert.skins})
    if (!versionZahl(*v)) {
      gescheitert(dialog);
      return std::nullopt;
    }
  if (!online) {
    gescheitert(dialog);
    return std::nullopt;
  }
  if (neuer(installiert.updater, online->updater) || neuer(umgebung.versionProgramm, online->programm) ||
      neuer(installiert.hilfe, online->hilfe) || neuer(installiert.skins, online->skins))
    return online;
  return std::nullopt;
}

bool UpdaterAktualisieren(const OnlineUpdateUmgebung& umgebung, const std::string& onlineVersion,
                          OnlineUpdateDialog& dialog) {
  const auto fehler = [&](const char* grund) {
    dialog.meldung(OnlineUpdateDialog::Art::Fehler, "",
                   std::string("Fehler beim Update des Zelvarin Updateprogramms (") + grund + ") !");
    dialog.status("");
    return false;
  };
  dialog.status("Update des Zelvarin Updateprogramms wird heruntergeladen. Bitte haben Sie ein wenig Geduld !");
  UpdateServer server(umgebung.konto, umgebung.limits);
  if (!server.verbinden()) return fehler("Verbindung zum Server fehlgeschlagen");
  Bereitstellung neu;
  if (!server.holen(kUpdaterServerName, umgebung.updaterPfad, true, neu)) {
    server.trennen();
    return fehler("Herunterladen der Updater.exe fehlgeschlagen");
  }
  server.trennen();
  if (!neu.einsetzen()) return fehler("Die alte Updater.exe kann nicht gelöscht werden");
  umgebung.updaterVersionSpeichern(onlineVersion);
  dialog.status("");
  dialog.meldung(OnlineUpdateDialog::Art::Information, "", "Download des Zelvarin Updateprogramms war erfolgreich !");
  return true;
}

OnlineUpdateErgebnis OnlineUpdate(const OnlineUpdateUmgebung& umgebung, OnlineUpdateDialog& dialog) {
  OnlineUpdateErgebnis ergebnis;
  ergebnis.text = kKeinUpdate;
  std::optional<OnlineVersionen> online;
  InstallierteVersionen installiert;
  try {
    installiert = umgebung.versionenLaden();
    online = OnlineUpdatePruefen(umgebung, installiert, dialog);
  } catch (const std::exception&) {
    // A client that cannot even be set up is a failed check, never the end
    // of the program.
    gescheitert(dialog);
    return ergebnis;
  }
  if (!online) return ergebnis;
  dialog.splashVerbergen();

  if (neuer(installiert.updater, online->updater)) {
    dialog.meldung(OnlineUpdateDialog::Art::Information, kUpdateTitel,
                   "Es liegt ein Update des Zelvarin Updateprogramms vor. Dieses wird nun heruntergeladen !");
    ergebnis.text.clear();
    try {
      UpdaterAktualisieren(umgebung, online->updater, dialog);
    } catch (const std::exception&) {
      dialog.meldung(OnlineUpdateDialog::Art::Fehler, "",
                     "Fehler beim Update des Zelvarin Updateprogramms (Verbindung zum Server fehlgeschlagen) !");
      dialog.status("");
    }
  }

  const auto argumente = updaterArgumente(umgebung.versionProgramm, installiert, *online);
  if (neuer(umgebung.versionProgramm, online->programm) &&
      dialog.frage(kUpdateTitel, "Es liegt ein Update des Zelvarins vor. Möchten Sie es jetzt herunterladen ?")) {
    dialog.meldung(OnlineUpdateDialog::Art::Information, "",
                   "Anwendung muss beendet werden um das Update herunterzuladen !");
    umgebung.starten(umgebung.updaterPfad, argumente);
    umgebung.warten(2000ms);
    ergebnis.updaterGestartet = true;
    ergebnis.text.clear();
    return ergebnis;
  }
  if (neuer(installiert.skins, online->skins) &&
      dialog.frage(kUpdateTitel, "Es liegt ein Update des Skinsystems vor. Möchten Sie es jetzt herunterladen ?")) {
    umgebung.starten(umgebung.updaterPfad, argumente);
    umgebung.warten(2000ms);
    ergebnis.updaterGestartet = true;
    ergebnis.text.clear();
    return ergebnis;
  }
  if (neuer(installiert.hilfe, online->hilfe) &&
      dialog.frage(kUpdateTitel, "Es liegt ein Update der Hilfe vor. Möchten Sie es jetzt herunterladen ?")) {
    umgebung.starten(umgebung.updaterPfad, argumente);
    ergebnis.text.clear();
  }
  return ergebnis;
}

}  // namespace zelvarin::services

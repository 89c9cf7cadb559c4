#include "app/settings/EinstellungenEingaben.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>

#include "app/settings/EinstellungenAnzeigen.h"
#include "app/settings/OrdnerEdit.h"
#include "core/base/Hilfsfunktionen.h"
#include "services/Einstellungsdialog.h"

namespace zelvarin::app::settings {
namespace {

namespace fs = std::filesystem;

std::string st(const QString& s) { return s.toStdString(); }
platform::Uhrzeit uhrzeit(const QTime& t) { return {t.hour(), t.minute(), t.second()}; }

}  // namespace

std::optional<std::string> EingabenPruefen(const EinstellungenSeiten& s, const fs::path& parRarDatei) {
  if (s.txtUserName->text().isEmpty()) return "Bitte einen Usernamen eingeben !";
  if (s.txtUserPassword->text().isEmpty()) return "Bitte ein Passwort eingeben !";
  if (s.txtHostName->currentText().isEmpty()) return "Bitte einen NNTP Host auswählen oder eingeben !";
  // The download folder's tests, and a cache folder the close may empty
  // safely.
  if (auto f = services::OrdnerPruefen(st(s.txtDownVerz->text()), st(s.txtCacheVerz->text()))) return f;

  if (s.txtParAktivieren->isChecked()) {
    const std::string pruef = st(s.txtParDownloadVerzeichnis->text());
    if (pruef.empty() || !core::VerzeichnisVorhanden(pruef))
      return "Bitte gültiges Par und Rar Verzeichnis, für die Überprüfung, angeben.";
    const auto r = services::ParRarEinstellungenSchreiben(ParRarWerteLesen(s), parRarDatei);
    if (!r.ok) return r.fehler;
  }

  if (s.chkSilentDownloadAktivieren->isChecked()) {
    const std::string ordner = st(s.txtSilentDownloadVerzeichnis->text());
    if (ordner.empty() || !core::VerzeichnisVorhanden(ordner))
      return "Bitte gültiges Silent Download Verzeichnis, für die Überprüfung, angeben.";
    const fs::path erledigt = fs::path(ordner) / "erledigt";
    std::error_code ec;
    if (!fs::is_directory(erledigt, ec)) {
      fs::create_directories(erledigt, ec);
      if (!fs::is_directory(erledigt, ec)) return "Ein Verzeichnis für den Silent Download konnte nicht angelegt werden !";
    }
  }
  return std::nullopt;
}

void KontoUebernehmen(const EinstellungenSeiten& s, core::Einstellungen& e) {
  e.Username = st(s.txtUserName->text());
  e.HostName = st(s.txtHostName->currentText());
}

void EingabenUebernehmen(const EinstellungenSeiten& s, core::Einstellungen& e) {
  e.DownloadVerzeichnis = st(s.txtDownVerz->text());
  e.CacheVerzeichnis = st(s.txtCacheVerz->text());
  e.Email = st(s.txtUserEMail->text());
  KontoUebernehmen(s, e);
  e.Password = st(s.txtUserPassword->text());
  e.Style = st(s.cboStyle->currentText());
  e.TarifAuswahl = s.txtTarifAuswahl->currentIndex() < 0 ? std::string() : st(s.txtTarifAuswahl->currentText());
  e.TarifLeitungen = s.txtLeitungen->value();

  if (s.chkSilentDownloadAktivieren->isChecked()) {
    e.SilentDownloadVerzeichnis = st(s.txtSilentDownloadVerzeichnis->text());
    e.AutomaticZeit = std::to_string(s.scbSilentDownloadZeit->value() * 1000);
    e.SilentDownloadVon = uhrzeit(s.tmpSilentDownloadZeitAngabeVon->time());
    e.SilentDownloadBis = uhrzeit(s.tmpSilentDownloadZeitAngabeBis->time());
    e.SilentDownloadAktiviert = true;
  } else {
    e.SilentDownloadVerzeichnis.clear();
    e.AutomaticZeit = "30000";
    e.SilentDownloadVon = {};
    e.SilentDownloadBis = {};
    e.SilentDownloadAktiviert = false;
  }
  e.Modus = s.chkBeginner->isChecked() ? core::Benutzermodus::Beginner : core::Benutzermodus::Voll;
  e.Logs = s.chkLogsAn->isChecked();
  e.DebugModus = s.chkDebugModus->isChecked();
  if (s.ports->checkedId() > 0) e.Port = s.ports->checkedId();
  e.PortSSL = s.chkSSLPortErzwingen->isChecked();
  if (s.sprachen->checkedId() >= 0) e.Sprache = static_cast<core::Sprachwahl>(s.sprachen->checkedId());
  // The list holds the levels in their order.
  if (s.cboPrioritaet->currentIndex() >= 0) e.Prioritaet = static_cast<core::Prioritaetsstufe>(s.cboPrioritaet->currentIndex());
  e.Kurzhilfe = s.chkSchnellhilfeAn->isChecked();
  e.DownloadCenter = s.chkDownloadCenterLoeschen->isChecked();
  e.ParNRar = s.txtParAktivieren->isChecked();
  e.ParDownloadPause = s.chkParDownloadPause->isChecked();
  e.Tray = s.chkTrayMinimieren->isChecked();
  e.Maximiert = s.chkMaximieren->isChecked();
}

}  // namespace zelvarin::app::settings

// OK: the tests in their order, the line check on the worker, then taking
// every value over and storing it.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

#include "app/settings/OrdnerEdit.h"
#include "app/settings/TfrmEinstellungen.h"
#include "core/base/Einstellungen.h"
#include "core/base/Hilfsfunktionen.h"
#include "services/Einstellungsdialog.h"

namespace zelvarin::app::settings {
namespace {

namespace fs = std::filesystem;

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string st(const QString& s) { return s.toStdString(); }
// For settings where "1" means on. Modus, Logs and Kurzhilfe are stored the other way round and
// must not go through here.
std::string jaNein(bool an) { return std::string(1, an ? '1' : '0'); }
platform::Uhrzeit uhrzeit(const QTime& t) { return {t.hour(), t.minute(), t.second()}; }

}  // namespace

// Steps 1 to 6; the first failure's message. Step 5 writes the par/rar
// settings file before the later tests, as the tool reads it at once.
std::optional<QString> TfrmEinstellungen::eingabenPruefen() {
  // Steps 1 to 4 have to pass before step 5 writes a file. Step 6 can still fail after that, so
  // settings.dat may already be new although the dialog stays open.
  if (txtUserName_->text().isEmpty()) return "Bitte einen Usernamen eingeben !";
  if (txtUserPassword_->text().isEmpty()) return "Bitte ein Passwort eingeben !";
  if (txtHostName_->currentText().isEmpty()) return "Bitte einen NNTP Host auswählen oder eingeben !";
  // The download folder's tests, and a cache folder the close may empty
  // safely.
  if (const auto f = services::OrdnerPruefen(st(txtDownVerz_->text()), st(txtCacheVerz_->text()))) return qs(*f);

  // With par/rar off, its folder is not tested and its file not written, so a stale path in a
  // disabled field cannot block OK.
  if (txtParAktivieren_->isChecked()) {
    const std::string pruef = st(txtParDownloadVerzeichnis_->text());
    if (pruef.empty() || !core::VerzeichnisVorhanden(pruef))
      return "Bitte gültiges Par und Rar Verzeichnis, für die Überprüfung, angeben.";
    const auto r = services::ParRarEinstellungenSchreiben(parRarWerte(), toolsDatei("settings.dat"));
    if (!r.ok) return qs(r.fehler);
  }

  if (chkSilentDownloadAktivieren_->isChecked()) {
    const std::string ordner = st(txtSilentDownloadVerzeichnis_->text());
    if (ordner.empty() || !core::VerzeichnisVorhanden(ordner))
      return "Bitte gültiges Silent Download Verzeichnis, für die Überprüfung, angeben.";
    // Finished items get a subfolder: for "/daten/ein" this is "/daten/ein/erledigt", created if
    // needed.
    const fs::path erledigt = fs::path(ordner) / "erledigt";
    std::error_code ec;
    if (!fs::is_directory(erledigt, ec)) {
      fs::create_directories(erledigt, ec);
      // Asks for the directory itself rather than trusting the error code: one created by somebody
      // else in the meantime is fine, a plain file of that name is not.
      if (!fs::is_directory(erledigt, ec)) return "Ein Verzeichnis für den Silent Download konnte nicht angelegt werden !";
    }
  }
  return std::nullopt;
}

// Only the first half of OK. It returns while the check is running; okNachPruefung() continues on
// the GUI thread when the result arrives.
void TfrmEinstellungen::cmdOKClick() {
  if (const auto fehler = eingabenPruefen()) {
    melden(QMessageBox::Critical, *fehler);
    return;
  }
  // 7. and 8. A new account or host is taken into memory now; its tariff
  // display is refreshed with the line check below.
  const auto e = core::einstellungen();
  const std::string user = st(txtUserName_->text()), host = st(txtHostName_->currentText());
  // Compared with the settings fetched before the takeover below. Against settings read afterwards
  // user and host would match, and the tariff display would not be refreshed.
  const bool neu = !platform::gleichOhneGross(user, e->Username) || !platform::gleichOhneGross(host, e->HostName);
  // Must precede the check, which is to run for the new account. A failed check or Abbruch does
  // not restore the old names in memory.
  core::aendereEinstellungen([&](core::Einstellungen& x) {
    x.Username = user;
    x.HostName = host;
  });
  // 9. The check asks the provider: on the worker, with the pages locked.
  warten(true);
  leitungenPruefenImHintergrund(neu, [this](const services::LeitungsErgebnis& r) {
    // Unlocked before the result is judged, because with too many lines the dialog stays open and
    // the user needs the pages again.
    warten(false);
    okNachPruefung(r);
  });
}

// With too many lines the returned number is already in the spin when the warning appears, and
// nothing further is stored; the next OK checks that number.
void TfrmEinstellungen::okNachPruefung(const services::LeitungsErgebnis& r) {
  leitungenAnwenden(r);
  if (!r.ok) {
    melden(QMessageBox::Warning, qs(std::string(services::kZuVieleLeitungen)));
    return;
  }
  uebernehmen();
  accept();
}

// Steps 10 to 14.
void TfrmEinstellungen::uebernehmen() {
  core::aendereEinstellungen([&](core::Einstellungen& e) {
    e.DownloadVerzeichnis = st(txtDownVerz_->text());
    e.CacheVerzeichnis = st(txtCacheVerz_->text());
    e.Email = st(txtUserEMail_->text());
    e.Username = st(txtUserName_->text());
    e.Password = st(txtUserPassword_->text());
    e.HostName = st(txtHostName_->currentText());
    e.Style = st(cboStyle_->currentText());
    // An index below 0 means no entry is selected, so an empty text is stored.
    e.TarifAuswahl = txtTarifAuswahl_->currentIndex() < 0 ? std::string() : st(txtTarifAuswahl_->currentText());
    e.TarifLeitungen = txtLeitungen_->value();
  });
  // Sent after the account values are in the settings but before the second block: a directly
  // connected receiver that reads the port or language there still finds the old ones.
  emit BenutzerdatenUebernommen(txtUserName_->text(), txtUserPassword_->text(), txtHostName_->currentText());

  if (!txtParAktivieren_->isChecked()) {
    // The outside tool's own state file; it starts afresh when enabled again.
    std::error_code ec;
    // A missing file is no error for remove, and any real failure is ignored on purpose of the
    // error code: OK goes on regardless.
    fs::remove(toolsDatei("rarslave.ini"), ec);
  }

  core::aendereEinstellungen([&](core::Einstellungen& e) {
    if (chkSilentDownloadAktivieren_->isChecked()) {
      e.SilentDownloadVerzeichnis = st(txtSilentDownloadVerzeichnis_->text());
      e.AutomaticZeit = std::to_string(scbSilentDownloadZeit_->value() * 1000);
      e.SilentDownloadVon = uhrzeit(tmpSilentDownloadZeitAngabeVon_->time());
      e.SilentDownloadBis = uhrzeit(tmpSilentDownloadZeitAngabeBis_->time());
      e.SilentDownloadAktiviert = "1";
    } else {
      // Switched off, the values go back to fixed defaults instead of keeping what the fields
      // show. "30000" is 30 seconds, the lowest value EinstellungenAnzeigen() lets the slider
      // take.
      e.SilentDownloadVerzeichnis.clear();
      e.AutomaticZeit = "30000";
      e.SilentDownloadVon = {};
      e.SilentDownloadBis = {};
      e.SilentDownloadAktiviert = "0";
    }
    e.Modus = chkBeginner_->isChecked() ? "0" : "1";
    e.Logs = chkLogsAn_->isChecked() ? "0" : "1";
    e.DebugModus = jaNein(chkDebugModus_->isChecked());
    // checkedId() is -1 when no button is ticked, so a stored port that has no button survives OK.
    // Language and priority are guarded in the same way.
    if (ports_->checkedId() > 0) e.Port = ports_->checkedId();
    e.PortSSL = jaNein(chkSSLPortErzwingen_->isChecked());
    if (sprachen_->checkedId() >= 0) e.Sprache = std::to_string(sprachen_->checkedId());
    if (cboPrioritaet_->currentIndex() >= 0) e.Prioritaet = st(cboPrioritaet_->currentText());
    e.Kurzhilfe = chkSchnellhilfeAn_->isChecked() ? "0" : "1";
    e.DownloadCenter = jaNein(chkDownloadCenterLoeschen_->isChecked());
    e.ParNRar = jaNein(txtParAktivieren_->isChecked());
    e.ParDownloadPause = jaNein(chkParDownloadPause_->isChecked());
    e.Tray = jaNein(chkTrayMinimieren_->isChecked());
    e.Maximiert = jaNein(chkMaximieren_->isChecked());
  });
  // Comes once, after both blocks, so the stored state holds all values of this OK together.
  core::EinstellungenSpeichern();
}

void TfrmEinstellungen::cmdAbbruchClick() { reject(); }

// Escape and the window's close button end up here too, since QDialog routes both through this
// virtual method.
void TfrmEinstellungen::reject() {
  // A check still running is dropped: its result must not close the dialog
  // or move the spin once the user has left.
  ++pruefung_;
  // Needed here because a dropped check returns before its callback, which would otherwise have
  // unlocked the pages.
  warten(false);
  QDialog::reject();
}

// Locks the pages and OK but not Abbruch, so the user can leave during a slow check.
void TfrmEinstellungen::warten(bool an) {
  PageControl1_->setEnabled(!an);
  cmdOK_->setEnabled(!an);
  if (an) setCursor(Qt::BusyCursor);
  else unsetCursor();
}

void TfrmEinstellungen::leitungenAnwenden(const services::LeitungsErgebnis& r) {
  txtLeitungen_->setValue(r.leitungen);  // the spin keeps 1 to 20
  // An empty `aktiv` leaves the spin enabled or disabled as it was.
  if (r.aktiv) txtLeitungen_->setEnabled(*r.aktiv);
}

// Runs the line check on the worker and `fertig` on the GUI thread, but only for the newest check
// and only if it did not throw. Callers must not count on `fertig` being called.
void TfrmEinstellungen::leitungenPruefenImHintergrund(bool tarifAnzeigen,
                                                      std::function<void(const services::LeitungsErgebnis&)> fertig) {
  // The number decides whose result counts: if a tariff change starts check 4 and OK then starts
  // check 5, result 4 finds 5 in pruefung_ and is dropped.
  const int nummer = ++pruefung_;
  ++pruefungen_;
  // Copied on the GUI thread, since widgets must not be read from the worker.
  const services::LeitungsEingabe eingabe{familie_, txtTarifAuswahl_->currentIndex(), txtLeitungen_->value()};
  arbeiter_.auftrag([this, tarif = umgebung_.Tarif, eingabe, tarifAnzeigen, nummer, fertig = std::move(fertig)] {
    services::LeitungsErgebnis r;
    std::string fehler;
    // An exception must not leave the worker's task; it travels to the GUI thread as text.
    try {
      if (tarifAnzeigen) tarif->TarifAnzeigen();
      r = services::LeitungenPruefen(*tarif, eingabe);
    } catch (const std::exception& e) {
      fehler = std::string("Die Anzahl der Leitungen konnte nicht geprüft werden: ") + e.what();
    }
    QMetaObject::invokeMethod(
        this,
        [this, r, nummer, fertig, fehler = qs(fehler)] {
          // Counted down before the test of the number, so dropped checks leave the count of
          // running ones as well.
          --pruefungen_;
          if (nummer != pruefung_) return;  // a later check or Abbruch
          if (!fehler.isEmpty()) {
            // `fertig` is skipped on this path, so the lock set by cmdOKClick() has to be lifted
            // here. The dialog stays open and uebernehmen() does not run.
            warten(false);
            melden(QMessageBox::Critical, fehler);
            return;
          }
          fertig(r);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace zelvarin::app::settings

// The controls that act at once, and the newsreader's server list.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>

#include "app/settings/OrdnerEdit.h"
#include "app/settings/TfrmEinstellungen.h"
#include "core/base/Einstellungen.h"
#include "services/Einstellungsdialog.h"

namespace zelvarin::app::settings {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string st(const QString& s) { return s.toStdString(); }

}  // namespace

// Takes effect without OK, and reject() does not bring the former skin back. The setting changes
// before the signal, so a receiver that reads the settings finds the new name.
void TfrmEinstellungen::cboStyleChange() {
  const QString style = cboStyle_->currentText();
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.Style = st(style); });
  emit SkinGewechselt(style);
}

void TfrmEinstellungen::cboPrioritaetChange() {
  // The download work's threads, not this one; `Prioritaet` follows only with OK.
  const auto r = services::PrioritaetSetzen(st(cboPrioritaet_->currentText()));
  // The combo box keeps the refused choice; nothing is put back here.
  if (!r.ok) melden(QMessageBox::Warning, qs(r.fehler));
}

// The slider counts seconds, the setting and the signal milliseconds: position 45 stores "45000"
// and emits 45000. Like the skin, the value is changed at once and not undone by Abbruch.
void TfrmEinstellungen::scbAutomaticChange() {
  const int position = scbAutomatic_->value();
  lblAutomatic_->setText(QString::number(position) + " Sekunden");
  prbAutomatic_->setValue(position);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.Automatic = std::to_string(position * 1000); });
  emit AutomaticGeaendert(position * 1000);
}

// Unlike the autosave slider this one only updates the display; uebernehmen() stores its value
// with OK.
void TfrmEinstellungen::scbSilentDownloadZeitChange() {
  const int position = scbSilentDownloadZeit_->value();
  lblSilentDownloadZeit_->setText(QString::number(position) + " Sekunden");
  prbSilentDownloadAnzeige_->setValue(position);
}

void TfrmEinstellungen::chkSilentDownloadAktivierenClick() {
  const bool an = chkSilentDownloadAktivieren_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{txtSilentDownloadVerzeichnis_, scbSilentDownloadZeit_,
                                                    tmpSilentDownloadZeitAngabeVon_, tmpSilentDownloadZeitAngabeBis_})
    w->setEnabled(an);
}

// Ticking is allowed only when the component test reports nothing missing. The state reaches the
// settings and the ParNRarGeschaltet receivers at once, not with OK.
void TfrmEinstellungen::txtParAktivierenClick() {
  if (txtParAktivieren_->isChecked()) {
    if (const auto fehlt = services::ParKomponentenPruefen(umgebung_.AppVerzeichnis)) {
      melden(QMessageBox::Critical, qs(*fehlt));
      txtParAktivieren_->setChecked(false);  // runs the unticked half
      // Has to follow the untick: the run started by it hides this button, so showing it earlier
      // would have no effect.
      cmdParUpdate_->show();
      return;
    }
  }
  const bool an = txtParAktivieren_->isChecked();
  cmdParUpdate_->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{txtParDownloadVerzeichnis_, txtParEntpackVerzeichnis_,
                                                    txtParLoeschenRAR_, txtLoeschenPapierkorb_,
                                                    txtParRestlicheDatenKopieren_})
    w->setEnabled(an);
  // One character built as such: GCC 12 warns falsely on assigning the literal.
  core::aendereEinstellungen([an](core::Einstellungen& e) { e.ParNRar = std::string(1, an ? '1' : '0'); });
  emit ParNRarGeschaltet(an);
}

// Passes false because a different tariff changes neither account nor host, so the tariff display
// needs no refresh. The result is applied even when it is not ok; the spin then shows the number
// the check returned, and the warning follows.
void TfrmEinstellungen::txtTarifAuswahlChange() {
  leitungenPruefenImHintergrund(false, [this](const services::LeitungsErgebnis& r) {
    leitungenAnwenden(r);
    if (!r.ok) melden(QMessageBox::Warning, qs(std::string(services::kZuVieleLeitungen)));
  });
}

// Starts the updater detached, so it lives on when this program ends. The button is hidden in
// either case; the next failed tick in txtParAktivierenClick() shows it again.
void TfrmEinstellungen::cmdParUpdateClick() {
  const QFileInfo updater(qs(umgebung_.UpdaterPfad.string()));
  if (updater.isFile() && updater.isExecutable()) {
    QProcess::startDetached(updater.absoluteFilePath(), {"ParundRar"});  // a failure is not the dialog's concern
  } else {
    melden(QMessageBox::Information,
           "Das Update Programm ist in dieser Version noch nicht vorhanden. Die Par und Rar Komponenten können "
           "deshalb noch nicht nachgeladen werden.");
  }
  cmdParUpdate_->hide();
}

// With `auchName` false the poster's name is kept, which deleting a server relies on.
void TfrmEinstellungen::newsServerFelderLeeren(bool auchName) {
  for (auto* f : {txtNewsServer_, txtNewsUsername_, txtNewsUserPasswort_, txtNewsUserEMail_}) f->clear();
  if (auchName) txtNewsUserPostName_->clear();
}

void TfrmEinstellungen::cmdNewsServerNeuClick() { newsServerFelderLeeren(true); }

void TfrmEinstellungen::lsbNewsServerClick() {
  const int zeile = lsbNewsServer_->currentRow();
  // No row is selected, for example after the list was refilled; the fields stay as they are.
  if (zeile < 0) return;
  // Emptied before the lookup, so an entry that the store does not return leaves blank fields and
  // not the data of the server chosen before.
  newsServerFelderLeeren(true);
  const auto s = umgebung_.NewsServer->Auswaehlen(zeile);
  if (!s) return;
  txtNewsServer_->setText(qs(s->server));
  txtNewsUsername_->setText(qs(s->username));
  txtNewsUserPasswort_->setText(qs(s->passwort));
  txtNewsUserEMail_->setText(qs(s->email));
  txtNewsUserPostName_->setText(qs(s->name));
}

void TfrmEinstellungen::cmdNewsServerSpeichernClick() {
  // Filled by position: server, user name, password, e-mail, poster's name. The order must match
  // the members of NewsServer; swapped strings would still compile.
  const services::NewsServer s{st(txtNewsServer_->text()), st(txtNewsUsername_->text()),
                               st(txtNewsUserPasswort_->text()), st(txtNewsUserEMail_->text()),
                               st(txtNewsUserPostName_->text())};
  const auto r = umgebung_.NewsServer->Speichern(s);
  // On failure the fields keep their text, so the user can correct it and save again.
  if (!r.ok) {
    melden(QMessageBox::Critical, qs(r.meldung));
    return;
  }
  newsServerFelderLeeren(true);
  newsServerListeFuellen();
  txtNewsServer_->setFocus();
  melden(QMessageBox::Information, qs(r.meldung));
}

// Deletes by the name in the server field, not by the selected row; editing the field after a
// click changes what is deleted.
void TfrmEinstellungen::cmdNewsServerLoeschenClick() {
  const auto r = umgebung_.NewsServer->Loeschen(st(txtNewsServer_->text()));
  // Refilled before the result is looked at, so the list shows what the store holds after a
  // failure too.
  newsServerListeFuellen();
  if (!r.ok) {
    melden(QMessageBox::Critical, qs(r.meldung));
    return;
  }
  newsServerFelderLeeren(false);  // the poster's name stays
  melden(QMessageBox::Information, qs(r.meldung));
}

}  // namespace zelvarin::app::settings

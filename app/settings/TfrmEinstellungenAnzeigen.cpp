// Filling the dialog from the settings, once, at its creation.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

#include "app/settings/OrdnerEdit.h"
#include "app/settings/SkinNamen.h"
#include "app/settings/TfrmEinstellungen.h"
#include "core/base/Einstellungen.h"

namespace zelvarin::app::settings {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Ticks the button of `id`, or none when no button has it.
void waehleKnopf(QButtonGroup* gruppe, int id) {
  // An exclusive group refuses to untick its checked button, so exclusivity is lifted for the
  // loop. Otherwise an id without a button would leave the old choice standing.
  gruppe->setExclusive(false);
  for (auto* k : gruppe->buttons()) k->setChecked(gruppe->id(k) == id);
  gruppe->setExclusive(true);
}

// Values out of range, such as hour 24, give an invalid QTime, which QTimeEdit::setTime ignores;
// the edit then keeps the time it had.
QTime zeit(const platform::Uhrzeit& u) { return QTime(u.stunde, u.minute, u.sekunde); }

}  // namespace

// Refills both lists for the family and locks or frees the account fields. It selects no tariff
// entry, so the caller has to do that afterwards, as step 3 of EinstellungenAnzeigen does.
void TfrmEinstellungen::hostFamilieAnzeigen(services::HostFamilie familie) {
  const auto e = core::einstellungen();
  const QSignalBlocker sperreTarif(txtTarifAuswahl_);
  // Kept because clear() also empties the edit text, and the first addItem to an empty combo box
  // makes that item current. Line by line the typed host would be lost; setCurrentText puts it
  // back after the refill.
  const QString host = txtHostName_->currentText();
  txtHostName_->clear();
  txtTarifAuswahl_->clear();
  for (const auto& h : services::HostEintraege(familie, *e)) txtHostName_->addItem(qs(h));
  for (const auto& t : services::TarifEintraege(familie)) txtTarifAuswahl_->addItem(qs(t));
  txtHostName_->setCurrentText(host);

  // Brand C's accounts are set up by the brand: shown masked, not editable.
  const bool markeC = familie == services::HostFamilie::MarkeC;
  for (auto* f : {txtUserName_, txtUserEMail_}) f->setEchoMode(markeC ? QLineEdit::Password : QLineEdit::Normal);
  if (markeC) {
    txtUserName_->setStyleSheet(txtUserPassword_->styleSheet());
    txtUserEMail_->setStyleSheet(txtUserPassword_->styleSheet());
  }
  for (QWidget* w : std::initializer_list<QWidget*>{txtUserName_, txtUserPassword_, txtUserEMail_, txtHostName_})
    w->setEnabled(!markeC);
  PageControl1_->setTabVisible(kSeiteParRar, !markeC);
  PageControl1_->setTabVisible(kSeiteSilentDownload, !markeC);
}

void TfrmEinstellungen::EinstellungenAnzeigen() {
  const auto e = core::einstellungen();
  // 1. Host family: the two lists, the account fields and the pages.
  familie_ = services::HostFamilieVon(e->HostName, *e);
  // Has to run before the texts and the tariff entry are set: findText below can only find entries
  // that are already in the list.
  hostFamilieAnzeigen(familie_);

  // 2. Texts.
  txtUserName_->setText(qs(e->Username));
  txtUserPassword_->setText(qs(e->Password));
  txtHostName_->setCurrentText(qs(e->HostName));
  // Shows the beginning of a long host name rather than its end.
  txtHostName_->lineEdit()->setCursorPosition(0);
  txtUserEMail_->setText(qs(e->Email));
  txtDownVerz_->setzeOrdner(qs(e->DownloadVerzeichnis));
  txtCacheVerz_->setzeOrdner(qs(e->CacheVerzeichnis));

  // 3. and 4. The tariff entry and the lines.
  {
    const QSignalBlocker sperre(txtTarifAuswahl_);
    // Without an exact match findText gives -1 and nothing is selected. uebernehmen() turns that
    // state into an empty TarifAuswahl.
    txtTarifAuswahl_->setCurrentIndex(
        txtTarifAuswahl_->findText(qs(e->TarifAuswahl), Qt::MatchExactly | Qt::MatchCaseSensitive));
  }
  txtLeitungen_->setValue(e->TarifLeitungen);
  txtLeitungen_->setEnabled(e->TarifAuswahl == services::kTarifBenutzerdefiniert);

  // 5. and 6. Switches, port and language.
  chkBeginner_->setChecked(e->Modus == "0");
  chkLogsAn_->setChecked(e->Logs == "0");
  chkDebugModus_->setChecked(e->DebugModus != "0");
  waehleKnopf(ports_, e->Port);
  chkSSLPortErzwingen_->setChecked(e->PortSSL != "0");
  const auto sprache = platform::parseInt(e->Sprache);
  // Just a single character counts: "2" ticks the button with id 2, while "12" or a text that is
  // no number gives -1. No button has that id, so all are unticked, and uebernehmen() then leaves
  // the stored language alone.
  waehleKnopf(sprachen_, sprache && e->Sprache.size() == 1 ? static_cast<int>(*sprache) : -1);

  // 7. and 8.
  {
    // Showing the stored value must not act like a choice by the user, which sets the thread's
    // priority in cboPrioritaetChange().
    const QSignalBlocker sperre(cboPrioritaet_);
    cboPrioritaet_->setCurrentIndex(
        cboPrioritaet_->findText(qs(e->Prioritaet), Qt::MatchExactly | Qt::MatchCaseSensitive));
  }
  chkSchnellhilfeAn_->setChecked(e->Kurzhilfe == "0");
  chkDownloadCenterLoeschen_->setChecked(e->DownloadCenter == "1");

  // 9. The autosave slider; a text that is no number leaves it.
  if (const auto ms = platform::parseInt(e->Automatic)) {
    // Milliseconds become whole seconds within 0 to 300: "45500" shows 45, "900000" shows 300.
    // Clamping comes before the cast, so a huge stored number cannot overflow the int.
    scbAutomatic_->setValue(static_cast<int>(std::clamp<std::int64_t>(*ms / 1000, 0, 300)));
    // Set here as well, since setValue emits no signal when the slider already stands at that
    // value.
    lblAutomatic_->setText(QString::number(scbAutomatic_->value()) + " Sekunden");
  }

  // 10. The skin list.
  {
    const QSignalBlocker sperre(cboStyle_);
    cboStyle_->clear();
    for (const auto& n : SkinNamen(umgebung_.AppVerzeichnis)) cboStyle_->addItem(qs(n));
    const int i = cboStyle_->findText(qs(e->Style), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored skin that is not in the list falls back to the first entry; OK then stores that
    // entry's name.
    cboStyle_->setCurrentIndex(i < 0 ? 0 : i);
  }

  // 11. Par/rar: ticking runs the switch's handling as a click would.
  txtParAktivieren_->setChecked(core::einstellungen()->ParNRar != "0");
  chkParDownloadPause_->setChecked(e->ParDownloadPause != "0");
  // The download folder is the check folder's starting value; a settings.dat read below may
  // replace it.
  txtParDownloadVerzeichnis_->setzeOrdner(qs(e->DownloadVerzeichnis));
  const auto parDatei = toolsDatei("settings.dat");
  std::error_code ec;
  // With the error code a path that cannot be examined counts as absent instead of throwing out of
  // the dialog's setup.
  if (std::filesystem::exists(parDatei, ec)) {
    // Starts from what the widgets show, including the check folder set just above, before the
    // file is read into it.
    services::ParRarWerte w = parRarWerte();
    services::ParRarEinstellungenLesen(w, parDatei);
    parRarWerteZeigen(w);
  }

  // 12. and 13.
  chkTrayMinimieren_->setChecked(e->Tray == "1");
  chkMaximieren_->setChecked(e->Maximiert != "0");
  newsServerListeFuellen();

  // 14. Silent download, only when it is on.
  if (e->SilentDownloadAktiviert == "1") {
    chkSilentDownloadAktivieren_->setChecked(true);
    txtSilentDownloadVerzeichnis_->setzeOrdner(qs(e->SilentDownloadVerzeichnis));
    if (const auto ms = platform::parseInt(e->AutomaticZeit)) {
      // Here the range is 30 to 600 seconds, so a stored "10000" shows 30.
      scbSilentDownloadZeit_->setValue(static_cast<int>(std::clamp<std::int64_t>(*ms / 1000, 30, 600)));
      lblSilentDownloadZeit_->setText(QString::number(scbSilentDownloadZeit_->value()) + " Sekunden");
    }
    tmpSilentDownloadZeitAngabeVon_->setTime(zeit(e->SilentDownloadVon));
    tmpSilentDownloadZeitAngabeBis_->setTime(zeit(e->SilentDownloadBis));
  }
}

// Collects the widgets as they stand, without testing them; eingabenPruefen() tests the check
// folder before it writes the result to the tool's file.
services::ParRarWerte TfrmEinstellungen::parRarWerte() const {
  services::ParRarWerte w;
  w.entpackVerzeichnis = txtParEntpackVerzeichnis_->text().toStdString();
  w.pruefVerzeichnis = txtParDownloadVerzeichnis_->text().toStdString();
  w.loeschen = txtParLoeschenRAR_->isChecked();
  w.papierkorb = txtLoeschenPapierkorb_->isChecked();
  w.restlicheKopieren = txtParRestlicheDatenKopieren_->isChecked();
  return w;
}

// Counterpart of parRarWerte(): a new field has to be added to both, or it is lost between file
// and dialog.
void TfrmEinstellungen::parRarWerteZeigen(const services::ParRarWerte& w) {
  txtParEntpackVerzeichnis_->setzeOrdner(qs(w.entpackVerzeichnis));
  txtParDownloadVerzeichnis_->setzeOrdner(qs(w.pruefVerzeichnis));
  txtParLoeschenRAR_->setChecked(w.loeschen);
  txtParRestlicheDatenKopieren_->setChecked(w.restlicheKopieren);
  txtLoeschenPapierkorb_->setChecked(w.papierkorb);
}

// Rows must stay in the order of ServerNamen(), because lsbNewsServerClick() hands the row number
// to the store as the index.
void TfrmEinstellungen::newsServerListeFuellen() {
  lsbNewsServer_->clear();
  for (const auto& n : umgebung_.NewsServer->ServerNamen()) lsbNewsServer_->addItem(qs(n));
}

}  // namespace zelvarin::app::settings

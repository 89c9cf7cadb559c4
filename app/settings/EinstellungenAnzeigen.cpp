#include "app/settings/EinstellungenAnzeigen.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

#include <algorithm>
#include <cstdint>

#include "app/settings/OrdnerEdit.h"
#include "app/settings/SkinNamen.h"
#include "core/base/Einstellungen.h"

namespace zelvarin::app::settings {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Ticks the button of `id`, or none when no button has it.
void waehleKnopf(QButtonGroup* gruppe, int id) {
  gruppe->setExclusive(false);
  for (auto* k : gruppe->buttons()) k->setChecked(gruppe->id(k) == id);
  gruppe->setExclusive(true);
}

QTime zeit(const platform::Uhrzeit& u) { return QTime(u.stunde, u.minute, u.sekunde); }

}  // namespace

void HostFamilieAnzeigen(EinstellungenSeiten& s, services::HostFamilie familie, const core::Einstellungen& e) {
  const QSignalBlocker sperreTarif(s.txtTarifAuswahl);
  const QString host = s.txtHostName->currentText();
  s.txtHostName->clear();
  s.txtTarifAuswahl->clear();
  for (const auto& h : services::HostEintraege(familie, e)) s.txtHostName->addItem(qs(h));
  for (const auto& t : services::TarifEintraege(familie)) s.txtTarifAuswahl->addItem(qs(t));
  s.txtHostName->setCurrentText(host);

  // Brand C's accounts are set up by the brand: shown masked, not editable.
  const bool markeC = familie == services::HostFamilie::MarkeC;
  for (auto* f : {s.txtUserName, s.txtUserEMail}) f->setEchoMode(markeC ? QLineEdit::Password : QLineEdit::Normal);
  if (markeC) {
    s.txtUserName->setStyleSheet(s.txtUserPassword->styleSheet());
    s.txtUserEMail->setStyleSheet(s.txtUserPassword->styleSheet());
  }
  for (QWidget* w : std::initializer_list<QWidget*>{s.txtUserName, s.txtUserPassword, s.txtUserEMail, s.txtHostName})
    w->setEnabled(!markeC);
  s.PageControl1->setTabVisible(EinstellungenSeiten::kSeiteParRar, !markeC);
  s.PageControl1->setTabVisible(EinstellungenSeiten::kSeiteSilentDownload, !markeC);
}

services::HostFamilie EinstellungenAnzeigen(EinstellungenSeiten& s, const core::Einstellungen& e,
                                            const std::filesystem::path& appVerzeichnis,
                                            const std::filesystem::path& parDatei) {
  // 1. Host family: the two lists, the account fields and the pages.
  const services::HostFamilie familie = services::HostFamilieVon(e.HostName, e);
  HostFamilieAnzeigen(s, familie, e);

  // 2. Texts.
  s.txtUserName->setText(qs(e.Username));
  s.txtUserPassword->setText(qs(e.Password));
  s.txtHostName->setCurrentText(qs(e.HostName));
  s.txtHostName->lineEdit()->setCursorPosition(0);
  s.txtUserEMail->setText(qs(e.Email));
  s.txtDownVerz->setzeOrdner(qs(e.DownloadVerzeichnis));
  s.txtCacheVerz->setzeOrdner(qs(e.CacheVerzeichnis));

  // 3. and 4. The tariff entry and the lines.
  {
    const QSignalBlocker sperre(s.txtTarifAuswahl);
    s.txtTarifAuswahl->setCurrentIndex(
        s.txtTarifAuswahl->findText(qs(e.TarifAuswahl), Qt::MatchExactly | Qt::MatchCaseSensitive));
  }
  s.txtLeitungen->setValue(e.TarifLeitungen);
  s.txtLeitungen->setEnabled(e.TarifAuswahl == services::kTarifBenutzerdefiniert);

  // 5. and 6. Switches, port and language.
  s.chkBeginner->setChecked(e.Modus == core::Benutzermodus::Beginner);
  s.chkLogsAn->setChecked(e.Logs);
  s.chkDebugModus->setChecked(e.DebugModus);
  waehleKnopf(s.ports, e.Port);
  s.chkSSLPortErzwingen->setChecked(e.PortSSL);
  waehleKnopf(s.sprachen, static_cast<int>(e.Sprache));

  // 7. and 8.
  {
    const QSignalBlocker sperre(s.cboPrioritaet);
    s.cboPrioritaet->setCurrentIndex(static_cast<int>(e.Prioritaet));  // the levels in the list's order
  }
  s.chkSchnellhilfeAn->setChecked(e.Kurzhilfe);
  s.chkDownloadCenterLoeschen->setChecked(e.DownloadCenter);

  // 9. The autosave slider; a text that is no number leaves it.
  if (const auto ms = platform::parseInt(e.Automatic)) {
    s.scbAutomatic->setValue(static_cast<int>(std::clamp<std::int64_t>(*ms / 1000, 0, 300)));
    s.lblAutomatic->setText(QString::number(s.scbAutomatic->value()) + " Sekunden");
  }

  // 10. The skin list.
  {
    const QSignalBlocker sperre(s.cboStyle);
    s.cboStyle->clear();
    for (const auto& n : SkinNamen(appVerzeichnis)) s.cboStyle->addItem(qs(n));
    const int i = s.cboStyle->findText(qs(e.Style), Qt::MatchExactly | Qt::MatchCaseSensitive);
    s.cboStyle->setCurrentIndex(i < 0 ? 0 : i);
  }

  // 11. Par/rar: ticking runs the switch's handling as a click would.
  s.txtParAktivieren->setChecked(e.ParNRar);
  s.chkParDownloadPause->setChecked(e.ParDownloadPause);
  services::ParRarWerte par;  // a new dialog's options
  par.pruefVerzeichnis = e.DownloadVerzeichnis;
  std::error_code ec;
  if (std::filesystem::exists(parDatei, ec)) services::ParRarEinstellungenLesen(par, parDatei);
  ParRarWerteZeigen(s, par);

  // 12. (13., the server list, is the list's own.)
  s.chkTrayMinimieren->setChecked(e.Tray);
  s.chkMaximieren->setChecked(e.Maximiert);

  // 14. Silent download, only when it is on; else as a new dialog shows it.
  s.chkSilentDownloadAktivieren->setChecked(false);
  s.txtSilentDownloadVerzeichnis->setzeOrdner(QString());
  s.scbSilentDownloadZeit->setValue(s.scbSilentDownloadZeit->minimum());
  s.tmpSilentDownloadZeitAngabeVon->setTime(QTime(0, 0, 0));
  s.tmpSilentDownloadZeitAngabeBis->setTime(QTime(0, 0, 0));
  if (e.SilentDownloadAktiviert) {
    s.chkSilentDownloadAktivieren->setChecked(true);
    s.txtSilentDownloadVerzeichnis->setzeOrdner(qs(e.SilentDownloadVerzeichnis));
    if (const auto ms = platform::parseInt(e.AutomaticZeit)) {
      s.scbSilentDownloadZeit->setValue(static_cast<int>(std::clamp<std::int64_t>(*ms / 1000, 30, 600)));
      s.lblSilentDownloadZeit->setText(QString::number(s.scbSilentDownloadZeit->value()) + " Sekunden");
    }
    s.tmpSilentDownloadZeitAngabeVon->setTime(zeit(e.SilentDownloadVon));
    s.tmpSilentDownloadZeitAngabeBis->setTime(zeit(e.SilentDownloadBis));
  }
  return familie;
}

services::ParRarWerte ParRarWerteLesen(const EinstellungenSeiten& s) {
  services::ParRarWerte w;
  w.entpackVerzeichnis = s.txtParEntpackVerzeichnis->text().toStdString();
  w.pruefVerzeichnis = s.txtParDownloadVerzeichnis->text().toStdString();
  w.loeschen = s.txtParLoeschenRAR->isChecked();
  w.papierkorb = s.txtLoeschenPapierkorb->isChecked();
  w.restlicheKopieren = s.txtParRestlicheDatenKopieren->isChecked();
  return w;
}

void ParRarWerteZeigen(EinstellungenSeiten& s, const services::ParRarWerte& w) {
  s.txtParEntpackVerzeichnis->setzeOrdner(qs(w.entpackVerzeichnis));
  s.txtParDownloadVerzeichnis->setzeOrdner(qs(w.pruefVerzeichnis));
  s.txtParLoeschenRAR->setChecked(w.loeschen);
  s.txtParRestlicheDatenKopieren->setChecked(w.restlicheKopieren);
  s.txtLoeschenPapierkorb->setChecked(w.papierkorb);
}

}  // namespace zelvarin::app::settings

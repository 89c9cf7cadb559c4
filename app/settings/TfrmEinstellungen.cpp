#include "app/settings/TfrmEinstellungen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

#include "app/settings/EinstellungenAnzeigen.h"
#include "app/settings/EinstellungenEingaben.h"
#include "app/settings/NewsServerBereich.h"
#include "app/settings/OrdnerEdit.h"
#include "services/Einstellungsdialog.h"

namespace zelvarin::app::settings {
namespace {

namespace fs = std::filesystem;

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string st(const QString& s) { return s.toStdString(); }

}  // namespace

TfrmEinstellungen::TfrmEinstellungen(EinstellungenUmgebung umgebung, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), umgebung_(std::move(umgebung)) {
  if (!umgebung_.Tarif) {
    // The panel text comes on the worker; the signal leaves on the GUI thread.
    umgebung_.Tarif = std::make_shared<services::Tarifabfragen>([this](const std::string& text) {
      QMetaObject::invokeMethod(this, [this, t = QString::fromStdString(text)] { emit TarifPanel(t); },
                                Qt::QueuedConnection);
    });
  }
  // A table of the dialog's own is read on the server list's worker.
  const bool laden = !umgebung_.NewsServer;
  if (laden)
    umgebung_.NewsServer =
        std::make_shared<services::NewsServerListe>(umgebung_.NewsreaderVerzeichnis / "NewsServer.lst");
  newsServer_ = new NewsServerBereich(umgebung_.NewsServer, laden,
                                      [this](QMessageBox::Icon art, const QString& text) { melden(art, text); });
  s_.aufbauen(*this, newsServer_);
  verbinden();
  anzeigen();
}

// The worker is joined first (a query still running ends within its
// time-outs); a result it posted to this object is dropped with it.
TfrmEinstellungen::~TfrmEinstellungen() = default;

void TfrmEinstellungen::verbinden() {
  connect(s_.cmdOK, &QPushButton::clicked, this, &TfrmEinstellungen::cmdOKClick);
  connect(s_.cmdAbbruch, &QPushButton::clicked, this, &TfrmEinstellungen::reject);
  connect(s_.cboPrioritaet, &QComboBox::currentIndexChanged, this, &TfrmEinstellungen::cboPrioritaetChange);
  connect(s_.scbAutomatic, &QScrollBar::valueChanged, this, &TfrmEinstellungen::scbAutomaticChange);
  connect(s_.txtTarifAuswahl, &QComboBox::currentIndexChanged, this, &TfrmEinstellungen::txtTarifAuswahlChange);
  connect(s_.cboStyle, &QComboBox::currentIndexChanged, this, &TfrmEinstellungen::cboStyleChange);
  connect(s_.txtParAktivieren, &QCheckBox::toggled, this, &TfrmEinstellungen::txtParAktivierenClick);
  connect(s_.cmdParUpdate, &QPushButton::clicked, this, &TfrmEinstellungen::cmdParUpdateClick);
  connect(s_.chkSilentDownloadAktivieren, &QCheckBox::toggled, this,
          &TfrmEinstellungen::chkSilentDownloadAktivierenClick);
  connect(s_.scbSilentDownloadZeit, &QScrollBar::valueChanged, this,
          &TfrmEinstellungen::scbSilentDownloadZeitChange);
}

void TfrmEinstellungen::anzeigen() {
  familie_ = EinstellungenAnzeigen(s_, *core::einstellungen(), umgebung_.AppVerzeichnis, toolsDatei("settings.dat"));
  newsServer_->listeFuellen();
}

int TfrmEinstellungen::Zeigen(int einstellungenSeite) {
  anzeigen();
  SeiteWaehlen(einstellungenSeite);
  if (parentWidget()) move(parentWidget()->window()->frameGeometry().center() - rect().center());
  return exec();
}

bool TfrmEinstellungen::ServerlisteArbeitet() const { return newsServer_->arbeitet(); }

void TfrmEinstellungen::SeiteWaehlen(int einstellungenSeite) {
  if (einstellungenSeite == 0) s_.PageControl1->setCurrentIndex(kSeiteProgramm);
  else if (einstellungenSeite == 2) s_.PageControl1->setCurrentIndex(kSeiteParRar);
}

// --- OK ------------------------------------------------------------------------

void TfrmEinstellungen::cmdOKClick() {
  if (const auto fehler = EingabenPruefen(s_, toolsDatei("settings.dat"))) {
    melden(QMessageBox::Critical, qs(*fehler));
    return;
  }
  // The check asks about the account the fields name, in a copy: the
  // settings keep the old account until every check has passed. A new
  // account's tariff display is refreshed with it.
  core::Einstellungen konto = *core::einstellungen();
  const bool neu = !platform::gleichOhneGross(st(s_.txtUserName->text()), konto.Username) ||
                   !platform::gleichOhneGross(st(s_.txtHostName->currentText()), konto.HostName);
  KontoUebernehmen(s_, konto);
  warten(true);
  leitungenPruefenImHintergrund(std::move(konto), neu, [this](const services::LeitungsErgebnis& r) {
    warten(false);
    okNachPruefung(r);
  });
}

void TfrmEinstellungen::okNachPruefung(const services::LeitungsErgebnis& r) {
  leitungenAnwenden(r);
  if (!r.ok) {
    melden(QMessageBox::Warning, qs(std::string(services::kZuVieleLeitungen)));
    return;
  }
  uebernehmen();
  accept();
}

void TfrmEinstellungen::uebernehmen() {
  core::aendereEinstellungen([this](core::Einstellungen& e) { EingabenUebernehmen(s_, e); });
  emit BenutzerdatenUebernommen(s_.txtUserName->text(), s_.txtUserPassword->text(), s_.txtHostName->currentText());
  if (!s_.txtParAktivieren->isChecked()) {
    // The outside tool's own state file; it starts afresh when enabled again.
    std::error_code ec;
    fs::remove(toolsDatei("rarslave.ini"), ec);
  }
  core::EinstellungenSpeichern();
}

void TfrmEinstellungen::reject() {
  // A check still running is dropped: its result must not close the dialog
  // or move the spin once the user has left.
  ++pruefung_;
  warten(false);
  QDialog::reject();
}

void TfrmEinstellungen::warten(bool an) {
  s_.PageControl1->setEnabled(!an);
  s_.cmdOK->setEnabled(!an);
  if (an) setCursor(Qt::BusyCursor);
  else unsetCursor();
}

void TfrmEinstellungen::leitungenAnwenden(const services::LeitungsErgebnis& r) {
  s_.txtLeitungen->setValue(r.leitungen);  // the spin keeps 1 to 20
  if (r.aktiv) s_.txtLeitungen->setEnabled(*r.aktiv);
}

void TfrmEinstellungen::leitungenPruefenImHintergrund(core::Einstellungen konto, bool tarifAnzeigen,
                                                      std::function<void(const services::LeitungsErgebnis&)> fertig) {
  const int nummer = ++pruefung_;
  ++pruefungen_;
  const services::LeitungsEingabe eingabe{familie_, s_.txtTarifAuswahl->currentIndex(), s_.txtLeitungen->value()};
  arbeiter_.auftrag([this, tarif = umgebung_.Tarif, eingabe, konto = std::move(konto), tarifAnzeigen, nummer,
                     fertig = std::move(fertig)] {
    services::LeitungsErgebnis r;
    std::string fehler;
    try {
      if (tarifAnzeigen) tarif->TarifAnzeigen(konto);
      r = services::LeitungenPruefen(*tarif, eingabe, konto);
    } catch (const std::exception& e) {
      fehler = std::string("Die Anzahl der Leitungen konnte nicht geprüft werden: ") + e.what();
    }
    QMetaObject::invokeMethod(
        this,
        [this, r, nummer, fertig, fehler = qs(fehler)] {
          --pruefungen_;
          if (nummer != pruefung_) return;  // a later check or Abbruch
          if (!fehler.isEmpty()) {
            warten(false);
            melden(QMessageBox::Critical, fehler);
            return;
          }
          fertig(r);
        },
        Qt::QueuedConnection);
  });
}

// --- the controls that act at once ------------------------------------------

void TfrmEinstellungen::cboStyleChange() {
  const QString style = s_.cboStyle->currentText();
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.Style = st(style); });
  emit SkinGewechselt(style);
}

void TfrmEinstellungen::cboPrioritaetChange() {
  // The download work's threads, not this one; `Prioritaet` follows only with OK.
  const auto r = services::PrioritaetSetzen(st(s_.cboPrioritaet->currentText()));
  if (!r.ok) melden(QMessageBox::Warning, qs(r.fehler));
}

void TfrmEinstellungen::scbAutomaticChange() {
  const int position = s_.scbAutomatic->value();
  s_.lblAutomatic->setText(QString::number(position) + " Sekunden");
  s_.prbAutomatic->setValue(position);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.Automatic = std::to_string(position * 1000); });
  emit AutomaticGeaendert(position * 1000);
}

void TfrmEinstellungen::scbSilentDownloadZeitChange() {
  const int position = s_.scbSilentDownloadZeit->value();
  s_.lblSilentDownloadZeit->setText(QString::number(position) + " Sekunden");
  s_.prbSilentDownloadAnzeige->setValue(position);
}

void TfrmEinstellungen::chkSilentDownloadAktivierenClick() {
  const bool an = s_.chkSilentDownloadAktivieren->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{s_.txtSilentDownloadVerzeichnis, s_.scbSilentDownloadZeit,
                                                    s_.tmpSilentDownloadZeitAngabeVon,
                                                    s_.tmpSilentDownloadZeitAngabeBis})
    w->setEnabled(an);
}

void TfrmEinstellungen::txtParAktivierenClick() {
  if (s_.txtParAktivieren->isChecked()) {
    if (const auto fehlt = services::ParKomponentenPruefen(umgebung_.AppVerzeichnis)) {
      melden(QMessageBox::Critical, qs(*fehlt));
      s_.txtParAktivieren->setChecked(false);  // runs the unticked half
      s_.cmdParUpdate->show();
      return;
    }
  }
  const bool an = s_.txtParAktivieren->isChecked();
  s_.cmdParUpdate->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{s_.txtParDownloadVerzeichnis, s_.txtParEntpackVerzeichnis,
                                                    s_.txtParLoeschenRAR, s_.txtLoeschenPapierkorb,
                                                    s_.txtParRestlicheDatenKopieren})
    w->setEnabled(an);
  core::aendereEinstellungen([an](core::Einstellungen& e) { e.ParNRar = an; });
  emit ParNRarGeschaltet(an);
}

void TfrmEinstellungen::txtTarifAuswahlChange() {
  core::Einstellungen konto = *core::einstellungen();
  KontoUebernehmen(s_, konto);
  leitungenPruefenImHintergrund(std::move(konto), false, [this](const services::LeitungsErgebnis& r) {
    leitungenAnwenden(r);
    if (!r.ok) melden(QMessageBox::Warning, qs(std::string(services::kZuVieleLeitungen)));
  });
}

void TfrmEinstellungen::cmdParUpdateClick() {
  const QFileInfo updater(qs(umgebung_.UpdaterPfad.string()));
  if (updater.isFile() && updater.isExecutable()) {
    QProcess::startDetached(updater.absoluteFilePath(), {"ParundRar"});  // a failure is not the dialog's concern
  } else {
    melden(QMessageBox::Information,
           "Das Update Programm ist in dieser Version noch nicht vorhanden. Die Par und Rar Komponenten können "
           "deshalb noch nicht nachgeladen werden.");
  }
  s_.cmdParUpdate->hide();
}

// A `Melden` function in the environment replaces the message box entirely. Otherwise the box is
// modal: the call returns once the user has closed it, while other GUI events are still handled.
void TfrmEinstellungen::melden(QMessageBox::Icon art, const QString& text) {
  if (umgebung_.Melden) {
    umgebung_.Melden(art, text);
    return;
  }
  // While the dialog is not on screen, for instance during its construction, the box is attached
  // to the dialog's parent instead, which may be null.
  QMessageBox box(art, "Zelvarin", text, QMessageBox::Ok, isVisible() ? this : parentWidget());
  box.exec();
}

fs::path TfrmEinstellungen::toolsDatei(const char* name) const { return umgebung_.ParRarOrdner / name; }

}  // namespace zelvarin::app::settings

#include "app/settings/NewsServerBereich.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings/Steuerelement.h"

namespace zelvarin::app::settings {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string st(const QString& s) { return s.toStdString(); }

}  // namespace

NewsServerBereich::NewsServerBereich(std::shared_ptr<services::NewsServerListe> liste, bool laden, Melden melden,
                                     QWidget* parent)
    : QGroupBox("Newsreader Einstellungen :", parent), liste_(std::move(liste)), melden_(std::move(melden)) {
  if (laden) arbeiter_.auftrag([liste = liste_] { liste->Laden(); });
  benannt(static_cast<QGroupBox*>(this), "grpNewsreader", "Newsreader Einstellungen");
  lsbNewsServer_ = benannt(new QListWidget, "lsbNewsServer", "Verfügbare Server");
  connect(lsbNewsServer_, &QListWidget::itemClicked, this, &NewsServerBereich::lsbNewsServerClick);

  auto* leiste = benannt(new QToolBar, "tbrNewsServer", "News Server bearbeiten");
  auto knopf = [&](QToolButton*& k, const char* name, QStyle::StandardPixmap bild, const QString& text) {
    k = benannt(new QToolButton, name, text);
    k->setIcon(style()->standardIcon(bild));
    k->setToolTip(text);
    leiste->addWidget(k);
  };
  knopf(cmdNewsServerNeu_, "cmdNewsServerNeu", QStyle::SP_FileIcon, "Neuer News Server");
  knopf(cmdNewsServerSpeichern_, "cmdNewsServerSpeichern", QStyle::SP_DialogSaveButton, "News Server speichern");
  knopf(cmdNewsServerLoeschen_, "cmdNewsServerLoeschen", QStyle::SP_TrashIcon, "News Server löschen");
  connect(cmdNewsServerNeu_, &QToolButton::clicked, this, &NewsServerBereich::cmdNewsServerNeuClick);
  connect(cmdNewsServerSpeichern_, &QToolButton::clicked, this, &NewsServerBereich::cmdNewsServerSpeichernClick);
  connect(cmdNewsServerLoeschen_, &QToolButton::clicked, this, &NewsServerBereich::cmdNewsServerLoeschenClick);

  auto* server = benannt(new QGroupBox("Server Einstellungen"), "grpNewsServer", "Server Einstellungen");
  txtNewsServer_ = feld("txtNewsServer", "News Server");
  txtNewsUsername_ = feld("txtNewsUsername", "Username des News Servers");
  txtNewsUserPasswort_ = feld("txtNewsUserPasswort", "Passwort des News Servers", true);
  sternchen(txtNewsUserPasswort_);
  auto* fs = new QFormLayout(server);
  fs->addRow("Server :", txtNewsServer_);
  fs->addRow("Username :", txtNewsUsername_);
  fs->addRow("Passwort :", txtNewsUserPasswort_);
  auto* benutzer = benannt(new QGroupBox("Benutzer Einstellungen"), "grpNewsBenutzer", "Benutzer Einstellungen");
  txtNewsUserPostName_ = feld("txtNewsUserPostName", "Name des Posters");
  txtNewsUserEMail_ = feld("txtNewsUserEMail", "E-Mail des Posters");
  auto* fb = new QFormLayout(benutzer);
  fb->addRow("Name :", txtNewsUserPostName_);
  fb->addRow("E-Mail :", txtNewsUserEMail_);

  auto* kopf = new QHBoxLayout;
  kopf->addWidget(new QLabel("Verfügbare Server"));
  kopf->addStretch();
  kopf->addWidget(leiste);
  auto* spalte = new QVBoxLayout;
  spalte->addLayout(kopf);
  spalte->addWidget(lsbNewsServer_);
  auto* felder = new QVBoxLayout;
  felder->addWidget(server);
  felder->addWidget(benutzer);
  felder->addStretch();
  auto* zeile = new QHBoxLayout(this);
  zeile->addLayout(spalte, 1);
  zeile->addLayout(felder, 1);
}

// The worker is joined first; what it posted to this object is dropped.
NewsServerBereich::~NewsServerBereich() = default;

template <class T>
void NewsServerBereich::imHintergrund(std::function<T(services::NewsServerListe&)> arbeit,
                                      std::function<void(const T&)> danach) {
  ++offen_;
  arbeiter_.auftrag([this, liste = liste_, arbeit = std::move(arbeit), danach = std::move(danach)] {
    T ergebnis = arbeit(*liste);
    QMetaObject::invokeMethod(
        this,
        [this, ergebnis = std::move(ergebnis), danach] {
          --offen_;
          danach(ergebnis);
        },
        Qt::QueuedConnection);
  });
}

void NewsServerBereich::namenZeigen(const std::vector<std::string>& namen) {
  lsbNewsServer_->clear();
  for (const auto& n : namen) lsbNewsServer_->addItem(qs(n));
}

void NewsServerBereich::listeFuellen() {
  imHintergrund<std::vector<std::string>>([](services::NewsServerListe& l) { return l.ServerNamen(); },
                                          [this](const std::vector<std::string>& namen) { namenZeigen(namen); });
}

void NewsServerBereich::felderLeeren(bool auchName) {
  for (auto* f : {txtNewsServer_, txtNewsUsername_, txtNewsUserPasswort_, txtNewsUserEMail_}) f->clear();
  if (auchName) txtNewsUserPostName_->clear();
}

void NewsServerBereich::cmdNewsServerNeuClick() { felderLeeren(true); }

void NewsServerBereich::lsbNewsServerClick() {
  const int zeile = lsbNewsServer_->currentRow();
  if (zeile < 0) return;
  felderLeeren(true);
  const int nummer = ++auswahl_;
  imHintergrund<std::optional<services::NewsServer>>(
      [zeile](services::NewsServerListe& l) { return l.Auswaehlen(zeile); },
      [this, nummer](const std::optional<services::NewsServer>& s) {
        if (!s || nummer != auswahl_) return;
        txtNewsServer_->setText(qs(s->server));
        txtNewsUsername_->setText(qs(s->username));
        txtNewsUserPasswort_->setText(qs(s->passwort));
        txtNewsUserEMail_->setText(qs(s->email));
        txtNewsUserPostName_->setText(qs(s->name));
      });
}

namespace {
struct Bearbeitet {
  services::NewsServerErgebnis ergebnis;
  std::vector<std::string> namen;
};
}  // namespace

void NewsServerBereich::cmdNewsServerSpeichernClick() {
  ++auswahl_;  // a row choice still on its way must not fill the fields again
  const services::NewsServer s{st(txtNewsServer_->text()), st(txtNewsUsername_->text()),
                               st(txtNewsUserPasswort_->text()), st(txtNewsUserEMail_->text()),
                               st(txtNewsUserPostName_->text())};
  imHintergrund<Bearbeitet>(
      [s](services::NewsServerListe& l) { return Bearbeitet{l.Speichern(s), l.ServerNamen()}; },
      [this](const Bearbeitet& b) {
        if (!b.ergebnis.ok) {
          melden_(QMessageBox::Critical, qs(b.ergebnis.meldung));
          return;
        }
        felderLeeren(true);
        namenZeigen(b.namen);
        txtNewsServer_->setFocus();
        melden_(QMessageBox::Information, qs(b.ergebnis.meldung));
      });
}

void NewsServerBereich::cmdNewsServerLoeschenClick() {
  ++auswahl_;
  const std::string server = st(txtNewsServer_->text());
  imHintergrund<Bearbeitet>(
      [server](services::NewsServerListe& l) { return Bearbeitet{l.Loeschen(server), l.ServerNamen()}; },
      [this](const Bearbeitet& b) {
        namenZeigen(b.namen);
        if (!b.ergebnis.ok) {
          melden_(QMessageBox::Critical, qs(b.ergebnis.meldung));
          return;
        }
        felderLeeren(false);  // the poster's name stays
        melden_(QMessageBox::Information, qs(b.ergebnis.meldung));
      });
}

}  // namespace zelvarin::app::settings

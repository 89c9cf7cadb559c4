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

NewsServerBereich::NewsServerBereich(std::shared_ptr<services::NewsServerListe> liste, Melden melden,
                                     QWidget* parent)
    : QGroupBox("Newsreader Einstellungen :", parent), liste_(std::move(liste)), melden_(std::move(melden)) {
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

void NewsServerBereich::listeFuellen() {
  lsbNewsServer_->clear();
  for (const auto& n : liste_->ServerNamen()) lsbNewsServer_->addItem(qs(n));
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
  const auto s = liste_->Auswaehlen(zeile);
  if (!s) return;
  txtNewsServer_->setText(qs(s->server));
  txtNewsUsername_->setText(qs(s->username));
  txtNewsUserPasswort_->setText(qs(s->passwort));
  txtNewsUserEMail_->setText(qs(s->email));
  txtNewsUserPostName_->setText(qs(s->name));
}

void NewsServerBereich::cmdNewsServerSpeichernClick() {
  const services::NewsServer s{st(txtNewsServer_->text()), st(txtNewsUsername_->text()),
                               st(txtNewsUserPasswort_->text()), st(txtNewsUserEMail_->text()),
                               st(txtNewsUserPostName_->text())};
  const auto r = liste_->Speichern(s);
  if (!r.ok) {
    melden_(QMessageBox::Critical, qs(r.meldung));
    return;
  }
  felderLeeren(true);
  listeFuellen();
  txtNewsServer_->setFocus();
  melden_(QMessageBox::Information, qs(r.meldung));
}

void NewsServerBereich::cmdNewsServerLoeschenClick() {
  const auto r = liste_->Loeschen(st(txtNewsServer_->text()));
  listeFuellen();
  if (!r.ok) {
    melden_(QMessageBox::Critical, qs(r.meldung));
    return;
  }
  felderLeeren(false);  // the poster's name stays
  melden_(QMessageBox::Information, qs(r.meldung));
}

}  // namespace zelvarin::app::settings

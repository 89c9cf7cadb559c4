#include "app/settings/EinstellungenSeiten.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/settings/OrdnerEdit.h"
#include "app/settings/Steuerelement.h"

namespace zelvarin::app::settings {
namespace {

// The flag beside "Deutsch": three bands, drawn so no picture file is needed.
QPixmap flagge() {
  QPixmap p(24, 15);
  QPainter m(&p);
  m.fillRect(0, 0, 24, 5, QColor(0, 0, 0));
  m.fillRect(0, 5, 24, 5, QColor(221, 0, 0));
  m.fillRect(0, 10, 24, 5, QColor(255, 206, 0));
  return p;
}

struct ReglerNamen {
  const char* regler;
  const char* balken;
  const char* anzeige;
  QString beschreibung;
  int von, bis;
};

// A slider of seconds with its progress bar below and its label beside it.
QLayout* regler(const ReglerNamen& n, QScrollBar*& regler, QProgressBar*& balken, QLabel*& anzeige) {
  regler = benannt(new QScrollBar(Qt::Horizontal), n.regler, n.beschreibung);
  regler->setRange(n.von, n.bis);
  balken = benannt(new QProgressBar, n.balken, n.beschreibung);
  balken->setRange(n.von, n.bis);
  balken->setValue(n.von);
  balken->setTextVisible(false);
  balken->setMaximumHeight(10);
  anzeige = benannt(new QLabel(QString::number(n.von) + " Sekunden"), n.anzeige, n.beschreibung);
  auto* zeile = new QHBoxLayout;
  zeile->addWidget(regler, 1);
  zeile->addWidget(anzeige);
  auto* block = new QVBoxLayout;
  block->addLayout(zeile);
  block->addWidget(balken);
  return block;
}

}  // namespace

void EinstellungenSeiten::aufbauen(QDialog& dialog, QWidget* newsServer) {
  dialog.setObjectName("frmEinstellungen");
  dialog.setWindowTitle("Einstellungen");
  dialog.setAccessibleName("Einstellungen");
  dialog.setFixedSize(631, 543);

  PageControl1 = benannt(new QTabWidget, "PageControl1", "Seiten der Einstellungen");
  PageControl1->addTab(seiteProgramm(), "Programm");
  PageControl1->addTab(seiteParRar(newsServer), "Par und Rar / Newsreader");
  PageControl1->addTab(seiteSilentDownload(), "Silent Download");

  cmdOK = benannt(new QPushButton("&OK"), "cmdOK", "OK");
  cmdAbbruch = benannt(new QPushButton("&Abbruch"), "cmdAbbruch", "Abbruch");
  cmdOK->setDefault(true);

  auto* fuss = new QHBoxLayout;
  fuss->addStretch();
  fuss->addWidget(cmdOK);
  fuss->addWidget(cmdAbbruch);
  auto* haupt = new QVBoxLayout(&dialog);
  haupt->setContentsMargins(6, 6, 6, 6);
  haupt->addWidget(PageControl1);
  haupt->addLayout(fuss);
}

QWidget* EinstellungenSeiten::seiteProgramm() {
  auto* seite = benannt(new QWidget, "tabProgramm", "Programm");
  auto* links = new QVBoxLayout;
  links->addWidget(gruppeBenutzer());
  links->addWidget(gruppeHost());
  auto* prioritaet = benannt(new QLabel("In welcher Priorität soll das Programm laufen :"), "lblPrioritaet",
                             "Priorität");
  prioritaet->setWordWrap(true);
  links->addWidget(prioritaet);
  cboPrioritaet = benannt(new QComboBox, "cboPrioritaet", "In welcher Priorität soll das Programm laufen");
  cboPrioritaet->addItems({"über Normal", "Normal", "unter Normal", "niedrig", "Leerlauf"});
  links->addWidget(cboPrioritaet);

  auto* automatik = benannt(new QLabel("automatische Speicherung des Downloadauftrags :"), "lblAutomaticText",
                            "automatische Speicherung");
  automatik->setWordWrap(true);
  links->addWidget(automatik);
  links->addLayout(regler({"scbAutomatic", "prbAutomatic", "lblAutomatic",
                           "automatische Speicherung des Downloadauftrags in Sekunden", 0, 300},
                          scbAutomatic, prbAutomatic, lblAutomatic));
  links->addStretch();

  // The switches have long captions: one column on the wider side.
  auto* rechts = new QVBoxLayout;
  rechts->addWidget(gruppeSprache());
  rechts->addWidget(gruppeOrdner());
  auto* schalter = bereichSchalter();
  schalter->setMinimumWidth(schalter->sizeHint().width());
  rechts->addWidget(schalter);
  rechts->addStretch();

  // Combo boxes may be narrower than their longest entry; the switches may not.
  for (auto* c : {txtHostName, txtTarifAuswahl, cboPrioritaet}) {
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(8);
  }
  auto* spalten = new QHBoxLayout(seite);
  spalten->setContentsMargins(6, 6, 6, 6);
  spalten->addLayout(links, 1);
  spalten->addLayout(rechts, 0);
  return seite;
}

QGroupBox* EinstellungenSeiten::gruppeBenutzer() {
  auto* g = benannt(new QGroupBox("Benutzer Einstellungen :"), "grpBenutzer", "Benutzer Einstellungen");
  txtUserName = feld("txtUserName", "Username");
  txtUserPassword = feld("txtUserPassword", "Passwort", true);
  sternchen(txtUserPassword);
  txtUserEMail = feld("txtUserEMail", "E-Mail");
  auto* f = new QFormLayout(g);
  f->addRow("Username :", txtUserName);
  f->addRow("Passwort :", txtUserPassword);
  f->addRow("E-Mail :", txtUserEMail);
  return g;
}

QGroupBox* EinstellungenSeiten::gruppeHost() {
  auto* g = benannt(new QGroupBox("Host / Server Einstellungen :"), "grpHost", "Host / Server Einstellungen");
  txtHostName = benannt(new QComboBox, "txtHostName", "Host/Server");
  txtHostName->setEditable(true);
  txtHostName->setInsertPolicy(QComboBox::NoInsert);
  txtTarifAuswahl = benannt(new QComboBox, "txtTarifAuswahl", "Tarifauswahl");
  txtLeitungen = benannt(new QSpinBox, "txtLeitungen", "Leitungen");
  txtLeitungen->setRange(1, 20);

  rdb119 = benannt(new QRadioButton("119"), "rdb119", "Port 119");
  rdb80 = benannt(new QRadioButton("80"), "rdb80", "Port 80");
  rdb443 = benannt(new QRadioButton("443 SSL"), "rdb443", "Port 443 SSL");
  rdb563 = benannt(new QRadioButton("563 SSL"), "rdb563", "Port 563 SSL");
  ports = new QButtonGroup(g);
  ports->addButton(rdb119, 119);
  ports->addButton(rdb80, 80);
  ports->addButton(rdb443, 443);
  ports->addButton(rdb563, 563);
  auto* portZeile = new QGridLayout;
  portZeile->addWidget(rdb119, 0, 0);
  portZeile->addWidget(rdb80, 0, 1);
  portZeile->addWidget(rdb443, 1, 0);
  portZeile->addWidget(rdb563, 1, 1);
  chkSSLPortErzwingen = kasten("chkSSLPortErzwingen", "Port erzwingen :");

  auto* f = new QFormLayout(g);
  f->addRow("Host/Server :", txtHostName);
  f->addRow("Tarifauswahl :", txtTarifAuswahl);
  f->addRow("Leitungen :", txtLeitungen);
  f->addRow(new QLabel("Port :"));
  f->addRow(portZeile);
  f->addRow(chkSSLPortErzwingen);
  return g;
}

QGroupBox* EinstellungenSeiten::gruppeSprache() {
  auto* g = benannt(new QGroupBox, "grpSpracheStyle", "Sprache und Style");
  auto* sprache = new QHBoxLayout;
  sprachen = new QButtonGroup(g);
  const char* namen[][2] = {{"rdbDeutsch", "Deutsch"},
                            {"rdbEnglisch", "Englisch"},
                            {"rdbLettisch", "Lettisch"},
                            {"rdbItalienisch", "Italienisch"},
                            {"rdbPolnisch", "Polnisch"}};
  for (int i = 0; i < 5; ++i) {
    auto* r = benannt(new QRadioButton(namen[i][1]), namen[i][0], namen[i][1]);
    sprachen->addButton(r, i);
    if (i == 0) {
      auto* bild = benannt(new QLabel, "imgDeutsch", "Flagge Deutsch");
      bild->setPixmap(flagge());
      sprache->addWidget(bild);
    } else {
      r->hide();  // only German is offered
    }
    sprache->addWidget(r);
  }
  sprache->addStretch();
  cboStyle = benannt(new QComboBox, "cboStyle", "Zelvarin Style");

  auto* f = new QFormLayout(g);
  f->addRow(new QLabel("Zelvarin Sprache :"));
  f->addRow(sprache);
  f->addRow("Zelvarin Style :", cboStyle);
  return g;
}

QGroupBox* EinstellungenSeiten::gruppeOrdner() {
  auto* g = benannt(new QGroupBox("Download- / Cacheverzeichnis :"), "grpVerzeichnisse", "Download- / Cacheverzeichnis");
  txtDownVerz = new OrdnerEdit("txtDownVerz", "Downloadverzeichnis");
  txtCacheVerz = new OrdnerEdit("txtCacheVerz", "Cacheverzeichnis");
  auto* f = new QFormLayout(g);
  f->addRow("Download :", txtDownVerz);
  f->addRow("Cache :", txtCacheVerz);
  return g;
}

QWidget* EinstellungenSeiten::bereichSchalter() {
  auto* w = new QWidget;
  chkBeginner = kasten("chkBeginner", "Zelvarin im Beginner Modus starten :");
  chkLogsAn = kasten("chkLogsAn", "Im Protokoll alle Leitungsvorgänge anzeigen :");
  chkDebugModus = kasten("chkDebugModus", "Debug Modus aktivieren :");
  chkDownloadCenterLoeschen = kasten("chkDownloadCenterLoeschen", "erledigte Downloads in der Transferliste löschen :");
  chkTrayMinimieren = kasten("chkTrayMinimieren", "Zelvarin in die Tray minimieren :");
  chkMaximieren = kasten("chkMaximieren", "Zelvarin immer maximiert starten :");
  chkParDownloadPause =
      kasten("chkParDownloadPause", "Par2 Dateien in Transferliste automatisch deaktivieren :");
  chkSchnellhilfeAn = kasten("chkSchnellhilfeAn", "Die Kurzhilfe zum Zelvarin anzeigen :");
  auto* raster = new QGridLayout(w);
  raster->setContentsMargins(0, 0, 0, 0);
  QCheckBox* const reihe[] = {chkBeginner,       chkLogsAn,     chkDebugModus,       chkDownloadCenterLoeschen,
                              chkTrayMinimieren, chkMaximieren, chkParDownloadPause, chkSchnellhilfeAn};
  raster->setVerticalSpacing(2);
  for (int i = 0; i < 8; ++i) raster->addWidget(reihe[i], i, 0);
  return w;
}

QWidget* EinstellungenSeiten::seiteParRar(QWidget* newsServer) {
  auto* seite = benannt(new QWidget, "tabParRar", "Par und Rar / Newsreader");
  auto* par = benannt(new QGroupBox("Par und Rar Einstellungen"), "grpParRar", "Par und Rar Einstellungen");
  txtParAktivieren = kasten("txtParAktivieren", "Par und Rar aktivieren");
  cmdParUpdate = benannt(new QPushButton("Update"), "cmdParUpdate", "Par und Rar Komponenten nachladen");
  cmdParUpdate->hide();
  txtParDownloadVerzeichnis = new OrdnerEdit("txtParDownloadVerzeichnis", "Par und Rar Prüfverzeichnis");
  txtParEntpackVerzeichnis = new OrdnerEdit("txtParEntpackVerzeichnis", "Par und Rar Entpackungsverzeichnis");
  txtParLoeschenRAR =
      kasten("txtParLoeschenRAR", "Löschen der Par/Rar Files nach erfolgtem Reparieren und Entpacken");
  txtLoeschenPapierkorb = kasten("txtLoeschenPapierkorb", "Die gelöschten Dateien in den Papierkorb legen");
  txtParRestlicheDatenKopieren = kasten("txtParRestlicheDatenKopieren",
                                         "Alle noch zusätzliche Daten in das Entpackungsverzeichnis kopieren");
  for (QWidget* w : std::initializer_list<QWidget*>{txtParDownloadVerzeichnis, txtParEntpackVerzeichnis,
                                                    txtParLoeschenRAR, txtLoeschenPapierkorb,
                                                    txtParRestlicheDatenKopieren})
    w->setEnabled(false);
  for (auto* k : {txtParLoeschenRAR, txtLoeschenPapierkorb, txtParRestlicheDatenKopieren}) k->setChecked(true);

  auto* kopf = new QHBoxLayout;
  kopf->addWidget(txtParAktivieren);
  kopf->addStretch();
  kopf->addWidget(cmdParUpdate);
  auto* f = new QFormLayout(par);
  f->addRow(kopf);
  f->addRow("Prüfverzeichnis :", txtParDownloadVerzeichnis);
  f->addRow("Entpackungsverzeichnis :", txtParEntpackVerzeichnis);
  f->addRow(txtParLoeschenRAR);
  f->addRow(txtLoeschenPapierkorb);
  f->addRow(txtParRestlicheDatenKopieren);

  auto* aussen = new QVBoxLayout(seite);
  aussen->setContentsMargins(6, 6, 6, 6);
  aussen->addWidget(par);
  aussen->addWidget(newsServer, 1);
  return seite;
}

QWidget* EinstellungenSeiten::seiteSilentDownload() {
  auto* seite = benannt(new QWidget, "tabSilentDownload", "Silent Download");
  auto* g = benannt(new QGroupBox("Silent Download Einstellungen"), "grpSilentDownload",
                    "Silent Download Einstellungen");
  chkSilentDownloadAktivieren = kasten("chkSilentDownloadAktivieren", "Silent Download aktivieren");
  txtSilentDownloadVerzeichnis = new OrdnerEdit("txtSilentDownloadVerzeichnis", "Silent Download Verzeichnis");
  auto* zeitRegler = regler({"scbSilentDownloadZeit", "prbSilentDownloadAnzeige", "lblSilentDownloadZeit",
                             "Zeitabstand in dem das Verzeichnis geprüft wird, in Sekunden", 30, 600},
                            scbSilentDownloadZeit, prbSilentDownloadAnzeige, lblSilentDownloadZeit);
  tmpSilentDownloadZeitAngabeVon = benannt(new QTimeEdit, "tmpSilentDownloadZeitAngabeVon", "Download ab");
  tmpSilentDownloadZeitAngabeBis = benannt(new QTimeEdit, "tmpSilentDownloadZeitAngabeBis", "Download bis");
  for (auto* t : {tmpSilentDownloadZeitAngabeVon, tmpSilentDownloadZeitAngabeBis}) {
    t->setDisplayFormat("HH:mm:ss");
    t->setTime(QTime(0, 0, 0));
  }
  for (QWidget* w : std::initializer_list<QWidget*>{txtSilentDownloadVerzeichnis, scbSilentDownloadZeit,
                                                    tmpSilentDownloadZeitAngabeVon, tmpSilentDownloadZeitAngabeBis})
    w->setEnabled(false);

  auto* zeiten = new QHBoxLayout;
  zeiten->addWidget(tmpSilentDownloadZeitAngabeVon);
  zeiten->addWidget(new QLabel("und"));
  zeiten->addWidget(tmpSilentDownloadZeitAngabeBis);
  zeiten->addStretch();
  auto* f = new QVBoxLayout(g);
  f->addWidget(chkSilentDownloadAktivieren);
  auto* ordner = new QFormLayout;
  ordner->addRow("Verzeichnis :", txtSilentDownloadVerzeichnis);
  f->addLayout(ordner);
  f->addWidget(new QLabel("Zeitabstand in dem das Verzeichnis geprüft wird :"));
  f->addLayout(zeitRegler);
  f->addWidget(new QLabel("Download soll gestartet werden zwischen :"));
  f->addLayout(zeiten);
  auto* aussen = new QVBoxLayout(seite);
  aussen->addWidget(g);
  aussen->addStretch();
  return seite;
}

}  // namespace zelvarin::app::settings

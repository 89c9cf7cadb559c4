/*
 * Builds the settings dialog in code: the constructor completes the environment, creates the three
 * pages, connects their controls to the handlers and then has the controls filled from the
 * settings. Page functions return parentless widgets put together from group functions; the tab
 * widget and the layouts bring them into the dialog's object tree, which deletes them. The control
 * pointers stay null until aufbauen has run, so nothing may use them earlier. Zeigen then selects
 * a page and runs the dialog modally, as often as it is called.
 */
#include "app/settings/TfrmEinstellungen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings/OrdnerEdit.h"

namespace zelvarin::app::settings {
namespace {

// Object name = control name; the accessible name says what it edits.
template <class W>
W* benannt(W* w, const char* name, const QString& zugang) {
  // Returns the concrete type, so a control can be created, named and stored in one expression.
  // The widget needs no parent here; the layout or tab widget that takes it later sets one.
  w->setObjectName(name);
  w->setAccessibleName(zugang);
  return w;
}

// A caption without its trailing " :", as screen readers should say it.
QString ohneDoppelpunkt(QString s) {
  // The mnemonic marker goes too. "Port erzwingen :" becomes "Port erzwingen"; a text without the
  // ending " :" keeps its full length.
  s.remove('&');
  if (s.endsWith(" :")) s.chop(2);
  return s;
}

// The caption also serves as the accessible name, so a changed caption changes what screen readers
// say without a second edit.
QCheckBox* kasten(const char* name, const QString& text) {
  return benannt(new QCheckBox(text), name, ohneDoppelpunkt(text));
}

// With `passwort` the edit masks its input; the mask character itself is set separately by
// sternchen.
QLineEdit* feld(const char* name, const QString& zugang, bool passwort = false) {
  auto* e = benannt(new QLineEdit, name, zugang);
  if (passwort) e->setEchoMode(QLineEdit::Password);
  return e;
}

// Password edits show "*" whatever the style's own mask character is.
void sternchen(QLineEdit* e) { e->setStyleSheet("QLineEdit { lineedit-password-character: 42; }"); }

// The flag beside "Deutsch": three bands, drawn so no picture file is needed.
QPixmap flagge() {
  // A new pixmap has undefined content. The three bands of 5 pixels cover the height of 15
  // completely, so no pixel is left unpainted.
  QPixmap p(24, 15);
  QPainter m(&p);
  m.fillRect(0, 0, 24, 5, QColor(0, 0, 0));
  m.fillRect(0, 5, 24, 5, QColor(221, 0, 0));
  m.fillRect(0, 10, 24, 5, QColor(255, 206, 0));
  return p;
}

// Names and range for one call of regler. The slider and its bar share von and bis, in seconds, so
// a slider value can be given to the bar unchanged.
struct ReglerNamen {
  const char* regler;
  const char* balken;
  const char* anzeige;
  QString beschreibung;
  int von, bis;
};

// A slider of seconds with its progress bar below and its label beside it.
QLayout* regler(const ReglerNamen& n, QScrollBar*& regler, QProgressBar*& balken, QLabel*& anzeige) {
  // The three reference parameters are the dialog's member pointers, which are set here. A scroll
  // bar starts at 0, so a range of 30 to 600 lifts it to 30 and emits valueChanged; callers
  // connect their handler only after this function returns, so it does not run during the
  // building.
  regler = benannt(new QScrollBar(Qt::Horizontal), n.regler, n.beschreibung);
  regler->setRange(n.von, n.bis);
  balken = benannt(new QProgressBar, n.balken, n.beschreibung);
  balken->setRange(n.von, n.bis);
  // Starts the bar at its minimum, so it is empty while the slider stands at its lowest value.
  balken->setValue(n.von);
  balken->setTextVisible(false);
  balken->setMaximumHeight(10);
  // Matches the slider's initial value, for example "30 Sekunden". Later values do not reach the
  // label by themselves; the handler connected to valueChanged has to see to that.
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

// The window flags ask for a title bar but no close button, which leaves OK, Abbruch and Escape as
// the ways out. The body must use umgebung_, because the parameter has been moved from.
TfrmEinstellungen::TfrmEinstellungen(EinstellungenUmgebung umgebung, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), umgebung_(std::move(umgebung)) {
  // Only a dialog without tariff queries in its environment creates its own. With shared queries
  // this callback does not exist, so TarifPanel is not emitted from here.
  if (!umgebung_.Tarif) {
    // The panel text comes on the worker; the signal leaves on the GUI thread.
    umgebung_.Tarif = std::make_shared<services::Tarifabfragen>([this](const std::string& text) {
      // The text is copied into the queued call, since the reference may no longer be valid when
      // the GUI thread gets to run it.
      QMetaObject::invokeMethod(this, [this, t = QString::fromStdString(text)] { emit TarifPanel(t); },
                                Qt::QueuedConnection);
    });
  }
  // A table from the environment is used as it is and not loaded again; only one created here is
  // read from its file.
  if (!umgebung_.NewsServer) {
    umgebung_.NewsServer =
        std::make_shared<services::NewsServerListe>(umgebung_.NewsreaderVerzeichnis / "NewsServer.lst");
    umgebung_.NewsServer->Laden();
  }
  // The order is fixed: filling needs the controls that aufbauen creates. The handlers are already
  // connected by then, so a value that changes during the filling reaches its handler unless
  // signals are blocked.
  aufbauen();
  EinstellungenAnzeigen();
}

// The worker is joined first (a query still running ends within its
// time-outs); a result it posted to this object is dropped with it.
TfrmEinstellungen::~TfrmEinstellungen() = default;

int TfrmEinstellungen::Zeigen(int einstellungenSeite) {
  SeiteWaehlen(einstellungenSeite);
  // Centres the dialog over the parent's window. With the fixed size of 631 x 543, rect().center()
  // is (315, 271); a parent frame centred at (960, 540) therefore puts the dialog at (645, 269).
  // Without a parent the position is left to Qt and the window system.
  if (parentWidget()) move(parentWidget()->window()->frameGeometry().center() - rect().center());
  return exec();
}

// The argument is not a tab index: 2 selects tab 1, although tab 2 is "Silent Download". Passing
// it straight to setCurrentIndex would open the wrong page.
void TfrmEinstellungen::SeiteWaehlen(int einstellungenSeite) {
  if (einstellungenSeite == 0) PageControl1_->setCurrentIndex(kSeiteProgramm);
  else if (einstellungenSeite == 2) PageControl1_->setCurrentIndex(kSeiteParRar);
}

void TfrmEinstellungen::aufbauen() {
  setObjectName("frmEinstellungen");
  setWindowTitle("Einstellungen");
  setAccessibleName("Einstellungen");
  setFixedSize(631, 543);

  PageControl1_ = benannt(new QTabWidget, "PageControl1", "Seiten der Einstellungen");
  // The order of these calls gives the tab indexes and must agree with kSeiteProgramm,
  // kSeiteParRar and kSeiteSilentDownload, which SeiteWaehlen relies on.
  PageControl1_->addTab(seiteProgramm(), "Programm");
  PageControl1_->addTab(seiteParRar(), "Par und Rar / Newsreader");
  PageControl1_->addTab(seiteSilentDownload(), "Silent Download");

  cmdOK_ = benannt(new QPushButton("&OK"), "cmdOK", "OK");
  cmdAbbruch_ = benannt(new QPushButton("&Abbruch"), "cmdAbbruch", "Abbruch");
  // Enter triggers OK from controls that do not handle the key themselves.
  cmdOK_->setDefault(true);
  connect(cmdOK_, &QPushButton::clicked, this, &TfrmEinstellungen::cmdOKClick);
  connect(cmdAbbruch_, &QPushButton::clicked, this, &TfrmEinstellungen::cmdAbbruchClick);

  auto* fuss = new QHBoxLayout;
  fuss->addStretch();
  fuss->addWidget(cmdOK_);
  fuss->addWidget(cmdAbbruch_);
  // Installing the layout on the dialog makes it the parent of the tab widget and the buttons,
  // which were created without one.
  auto* haupt = new QVBoxLayout(this);
  haupt->setContentsMargins(6, 6, 6, 6);
  haupt->addWidget(PageControl1_);
  haupt->addLayout(fuss);
}

QWidget* TfrmEinstellungen::seiteProgramm() {
  auto* seite = benannt(new QWidget, "tabProgramm", "Programm");
  auto* links = new QVBoxLayout;
  links->addWidget(gruppeBenutzer());
  links->addWidget(gruppeHost());
  auto* prioritaet = benannt(new QLabel("In welcher Priorität soll das Programm laufen :"), "lblPrioritaet",
                             "Priorität");
  prioritaet->setWordWrap(true);
  links->addWidget(prioritaet);
  cboPrioritaet_ = benannt(new QComboBox, "cboPrioritaet", "In welcher Priorität soll das Programm laufen");
  // The position in this list is what currentIndex reports, from 0 for "über Normal" to 4 for
  // "Leerlauf", so a new order changes the meaning of each index. Adding to the empty box selects
  // entry 0 and emits currentIndexChanged; because the connection follows afterwards, the priority
  // handler does not run here.
  cboPrioritaet_->addItems({"über Normal", "Normal", "unter Normal", "niedrig", "Leerlauf"});
  connect(cboPrioritaet_, &QComboBox::currentIndexChanged, this, &TfrmEinstellungen::cboPrioritaetChange);
  links->addWidget(cboPrioritaet_);

  auto* automatik = benannt(new QLabel("automatische Speicherung des Downloadauftrags :"), "lblAutomaticText",
                            "automatische Speicherung");
  automatik->setWordWrap(true);
  links->addWidget(automatik);
  // The scale is in seconds, from 0 to 300, while the setting `Automatic` is in milliseconds: 300
  // here corresponds to 300000 there.
  links->addLayout(regler({"scbAutomatic", "prbAutomatic", "lblAutomatic",
                           "automatische Speicherung des Downloadauftrags in Sekunden", 0, 300},
                          scbAutomatic_, prbAutomatic_, lblAutomatic_));
  connect(scbAutomatic_, &QScrollBar::valueChanged, this, &TfrmEinstellungen::scbAutomaticChange);
  links->addStretch();

  // The switches have long captions: one column on the wider side.
  auto* rechts = new QVBoxLayout;
  rechts->addWidget(gruppeSprache());
  rechts->addWidget(gruppeOrdner());
  auto* schalter = bereichSchalter();
  // Holds the block at the width its captions ask for, so the left column cannot squeeze it and
  // cut them off.
  schalter->setMinimumWidth(schalter->sizeHint().width());
  rechts->addWidget(schalter);
  rechts->addStretch();

  // Combo boxes may be narrower than their longest entry; the switches may not.
  for (auto* c : {txtHostName_, txtTarifAuswahl_, cboPrioritaet_}) {
    // The host and tariff boxes come from gruppeHost and the priority box from above, so this loop
    // must stay behind their creation; before it the pointers are null. Eight characters are now
    // the basis for the width, however long the entries are.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(8);
  }
  auto* spalten = new QHBoxLayout(seite);
  spalten->setContentsMargins(6, 6, 6, 6);
  // The left column takes all the spare width; the right one, with stretch 0, stays at the width
  // it needs.
  spalten->addLayout(links, 1);
  spalten->addLayout(rechts, 0);
  return seite;
}

QGroupBox* TfrmEinstellungen::gruppeBenutzer() {
  auto* g = benannt(new QGroupBox("Benutzer Einstellungen :"), "grpBenutzer", "Benutzer Einstellungen");
  txtUserName_ = feld("txtUserName", "Username");
  txtUserPassword_ = feld("txtUserPassword", "Passwort", true);
  // This changes only the character shown. The masking itself comes from the echo mode that feld
  // has set.
  sternchen(txtUserPassword_);
  txtUserEMail_ = feld("txtUserEMail", "E-Mail");
  auto* f = new QFormLayout(g);
  f->addRow("Username :", txtUserName_);
  f->addRow("Passwort :", txtUserPassword_);
  f->addRow("E-Mail :", txtUserEMail_);
  return g;
}

QGroupBox* TfrmEinstellungen::gruppeHost() {
  auto* g = benannt(new QGroupBox("Host / Server Einstellungen :"), "grpHost", "Host / Server Einstellungen");
  txtHostName_ = benannt(new QComboBox, "txtHostName", "Host/Server");
  txtHostName_->setEditable(true);
  // A host typed by hand stays in the edit line and is not added to the list when Enter is
  // pressed.
  txtHostName_->setInsertPolicy(QComboBox::NoInsert);
  txtTarifAuswahl_ = benannt(new QComboBox, "txtTarifAuswahl", "Tarifauswahl");
  // The box is still empty here. Filling it later moves the index from -1 to 0 and calls the
  // handler, unless signals are blocked meanwhile.
  connect(txtTarifAuswahl_, &QComboBox::currentIndexChanged, this, &TfrmEinstellungen::txtTarifAuswahlChange);
  txtLeitungen_ = benannt(new QSpinBox, "txtLeitungen", "Leitungen");
  // The spin box keeps its value within 1 to 20, so 0 lines cannot be entered.
  txtLeitungen_->setRange(1, 20);

  rdb119_ = benannt(new QRadioButton("119"), "rdb119", "Port 119");
  rdb80_ = benannt(new QRadioButton("80"), "rdb80", "Port 80");
  rdb443_ = benannt(new QRadioButton("443 SSL"), "rdb443", "Port 443 SSL");
  rdb563_ = benannt(new QRadioButton("563 SSL"), "rdb563", "Port 563 SSL");
  // The group makes the four buttons exclusive, and each id is the port number itself: with "563
  // SSL" checked, checkedId() returns 563. With no button checked it returns -1, which must not be
  // taken for a port.
  ports_ = new QButtonGroup(g);
  ports_->addButton(rdb119_, 119);
  ports_->addButton(rdb80_, 80);
  ports_->addButton(rdb443_, 443);
  ports_->addButton(rdb563_, 563);
  auto* portZeile = new QGridLayout;
  portZeile->addWidget(rdb119_, 0, 0);
  portZeile->addWidget(rdb80_, 0, 1);
  portZeile->addWidget(rdb443_, 1, 0);
  portZeile->addWidget(rdb563_, 1, 1);
  chkSSLPortErzwingen_ = kasten("chkSSLPortErzwingen", "Port erzwingen :");

  auto* f = new QFormLayout(g);
  f->addRow("Host/Server :", txtHostName_);
  f->addRow("Tarifauswahl :", txtTarifAuswahl_);
  f->addRow("Leitungen :", txtLeitungen_);
  f->addRow(new QLabel("Port :"));
  f->addRow(portZeile);
  f->addRow(chkSSLPortErzwingen_);
  return g;
}

QGroupBox* TfrmEinstellungen::gruppeSprache() {
  auto* g = benannt(new QGroupBox, "grpSpracheStyle", "Sprache und Style");
  auto* sprache = new QHBoxLayout;
  sprachen_ = new QButtonGroup(g);
  // The row number becomes the button id and follows the same order as the entries in
  // SpracheMenueSetzen, 0 for German to 4 for Polish. A language inserted in between would shift
  // the ids behind it.
  const char* namen[][2] = {{"rdbDeutsch", "Deutsch"},
                            {"rdbEnglisch", "Englisch"},
                            {"rdbLettisch", "Lettisch"},
                            {"rdbItalienisch", "Italienisch"},
                            {"rdbPolnisch", "Polnisch"}};
  for (int i = 0; i < 5; ++i) {
    auto* r = benannt(new QRadioButton(namen[i][1]), namen[i][0], namen[i][1]);
    sprachen_->addButton(r, i);
    if (i == 0) {
      auto* bild = benannt(new QLabel, "imgDeutsch", "Flagge Deutsch");
      bild->setPixmap(flagge());
      sprache->addWidget(bild);
    } else {
      r->hide();  // only German is offered
    }
    // Hidden buttons go into the layout as well but take up no room. They remain members of the
    // group, so they can still be checked by id.
    sprache->addWidget(r);
  }
  sprache->addStretch();
  cboStyle_ = benannt(new QComboBox, "cboStyle", "Zelvarin Style");
  connect(cboStyle_, &QComboBox::currentIndexChanged, this, &TfrmEinstellungen::cboStyleChange);

  auto* f = new QFormLayout(g);
  f->addRow(new QLabel("Zelvarin Sprache :"));
  f->addRow(sprache);
  f->addRow("Zelvarin Style :", cboStyle_);
  return g;
}

QGroupBox* TfrmEinstellungen::gruppeOrdner() {
  auto* g = benannt(new QGroupBox("Download- / Cacheverzeichnis :"), "grpVerzeichnisse", "Download- / Cacheverzeichnis");
  // OrdnerEdit sets its object name and accessible name itself, so benannt is not needed. The
  // second argument is also the title of its folder picker.
  txtDownVerz_ = new OrdnerEdit("txtDownVerz", "Downloadverzeichnis");
  txtCacheVerz_ = new OrdnerEdit("txtCacheVerz", "Cacheverzeichnis");
  auto* f = new QFormLayout(g);
  f->addRow("Download :", txtDownVerz_);
  f->addRow("Cache :", txtCacheVerz_);
  return g;
}

QWidget* TfrmEinstellungen::bereichSchalter() {
  auto* w = new QWidget;
  chkBeginner_ = kasten("chkBeginner", "Zelvarin im Beginner Modus starten :");
  chkLogsAn_ = kasten("chkLogsAn", "Im Protokoll alle Leitungsvorgänge anzeigen :");
  chkDebugModus_ = kasten("chkDebugModus", "Debug Modus aktivieren :");
  chkDownloadCenterLoeschen_ = kasten("chkDownloadCenterLoeschen", "erledigte Downloads in der Transferliste löschen :");
  chkTrayMinimieren_ = kasten("chkTrayMinimieren", "Zelvarin in die Tray minimieren :");
  chkMaximieren_ = kasten("chkMaximieren", "Zelvarin immer maximiert starten :");
  chkParDownloadPause_ =
      kasten("chkParDownloadPause", "Par2 Dateien in Transferliste automatisch deaktivieren :");
  chkSchnellhilfeAn_ = kasten("chkSchnellhilfeAn", "Die Kurzhilfe zum Zelvarin anzeigen :");
  auto* raster = new QGridLayout(w);
  raster->setContentsMargins(0, 0, 0, 0);
  // The order here is the order on the page, from top to bottom. A new switch needs an entry here
  // and a higher bound in the loop below, or it never enters the layout.
  QCheckBox* const reihe[] = {chkBeginner_,       chkLogsAn_,     chkDebugModus_,       chkDownloadCenterLoeschen_,
                              chkTrayMinimieren_, chkMaximieren_, chkParDownloadPause_, chkSchnellhilfeAn_};
  raster->setVerticalSpacing(2);
  for (int i = 0; i < 8; ++i) raster->addWidget(reihe[i], i, 0);
  return w;
}

QWidget* TfrmEinstellungen::seiteParRar() {
  auto* seite = benannt(new QWidget, "tabParRar", "Par und Rar / Newsreader");
  auto* par = benannt(new QGroupBox("Par und Rar Einstellungen"), "grpParRar", "Par und Rar Einstellungen");
  txtParAktivieren_ = kasten("txtParAktivieren", "Par und Rar aktivieren");
  connect(txtParAktivieren_, &QCheckBox::toggled, this, &TfrmEinstellungen::txtParAktivierenClick);
  cmdParUpdate_ = benannt(new QPushButton("Update"), "cmdParUpdate", "Par und Rar Komponenten nachladen");
  // An explicit hide survives the showing of the dialog, so the button stays out of sight until
  // code calls show or setVisible on it.
  cmdParUpdate_->hide();
  connect(cmdParUpdate_, &QPushButton::clicked, this, &TfrmEinstellungen::cmdParUpdateClick);
  txtParDownloadVerzeichnis_ = new OrdnerEdit("txtParDownloadVerzeichnis", "Par und Rar Prüfverzeichnis");
  txtParEntpackVerzeichnis_ = new OrdnerEdit("txtParEntpackVerzeichnis", "Par und Rar Entpackungsverzeichnis");
  txtParLoeschenRAR_ =
      kasten("txtParLoeschenRAR", "Löschen der Par/Rar Files nach erfolgtem Reparieren und Entpacken");
  txtLoeschenPapierkorb_ = kasten("txtLoeschenPapierkorb", "Die gelöschten Dateien in den Papierkorb legen");
  txtParRestlicheDatenKopieren_ = kasten("txtParRestlicheDatenKopieren",
                                         "Alle noch zusätzliche Daten in das Entpackungsverzeichnis kopieren");
  // These controls must start disabled to match the unchecked box. `toggled` fires only on a
  // change, so setting the box to false during the filling runs no handler that could disable
  // them.
  for (QWidget* w : std::initializer_list<QWidget*>{txtParDownloadVerzeichnis_, txtParEntpackVerzeichnis_,
                                                    txtParLoeschenRAR_, txtLoeschenPapierkorb_,
                                                    txtParRestlicheDatenKopieren_})
    w->setEnabled(false);
  // Starting values for the time before the filling. Disabled boxes accept them too, and no
  // handler is connected to these three.
  for (auto* k : {txtParLoeschenRAR_, txtLoeschenPapierkorb_, txtParRestlicheDatenKopieren_}) k->setChecked(true);

  auto* kopf = new QHBoxLayout;
  kopf->addWidget(txtParAktivieren_);
  kopf->addStretch();
  kopf->addWidget(cmdParUpdate_);
  auto* f = new QFormLayout(par);
  f->addRow(kopf);
  f->addRow("Prüfverzeichnis :", txtParDownloadVerzeichnis_);
  f->addRow("Entpackungsverzeichnis :", txtParEntpackVerzeichnis_);
  f->addRow(txtParLoeschenRAR_);
  f->addRow(txtLoeschenPapierkorb_);
  f->addRow(txtParRestlicheDatenKopieren_);

  auto* aussen = new QVBoxLayout(seite);
  aussen->setContentsMargins(6, 6, 6, 6);
  aussen->addWidget(par);
  // With stretch 1 the newsreader area takes the height that the par/rar group leaves free.
  aussen->addWidget(bereichNewsServer(), 1);
  return seite;
}

QWidget* TfrmEinstellungen::bereichNewsServer() {
  auto* g = benannt(new QGroupBox("Newsreader Einstellungen :"), "grpNewsreader", "Newsreader Einstellungen");
  lsbNewsServer_ = benannt(new QListWidget, "lsbNewsServer", "Verfügbare Server");
  // itemClicked comes from mouse clicks on an entry, not from filling the list or setting the
  // current row in code, so those do not start the handler.
  connect(lsbNewsServer_, &QListWidget::itemClicked, this, &TfrmEinstellungen::lsbNewsServerClick);

  auto* leiste = benannt(new QToolBar, "tbrNewsServer", "News Server bearbeiten");
  // Takes the member pointer by reference and sets it, so each call has to come before the connect
  // that uses the button. The text is both tool tip and accessible name, because the button shows
  // only an icon.
  auto knopf = [&](QToolButton*& k, const char* name, QStyle::StandardPixmap bild, const QString& text) {
    k = benannt(new QToolButton, name, text);
    k->setIcon(style()->standardIcon(bild));
    k->setToolTip(text);
    leiste->addWidget(k);
  };
  knopf(cmdNewsServerNeu_, "cmdNewsServerNeu", QStyle::SP_FileIcon, "Neuer News Server");
  knopf(cmdNewsServerSpeichern_, "cmdNewsServerSpeichern", QStyle::SP_DialogSaveButton, "News Server speichern");
  knopf(cmdNewsServerLoeschen_, "cmdNewsServerLoeschen", QStyle::SP_TrashIcon, "News Server löschen");
  connect(cmdNewsServerNeu_, &QToolButton::clicked, this, &TfrmEinstellungen::cmdNewsServerNeuClick);
  connect(cmdNewsServerSpeichern_, &QToolButton::clicked, this, &TfrmEinstellungen::cmdNewsServerSpeichernClick);
  connect(cmdNewsServerLoeschen_, &QToolButton::clicked, this, &TfrmEinstellungen::cmdNewsServerLoeschenClick);

  auto* server = benannt(new QGroupBox("Server Einstellungen"), "grpNewsServer", "Server Einstellungen");
  txtNewsServer_ = feld("txtNewsServer", "News Server");
  txtNewsUsername_ = feld("txtNewsUsername", "Username des News Servers");
  txtNewsUserPasswort_ = feld("txtNewsUserPasswort", "Passwort des News Servers", true);
  // Gives this edit the same mask character as the user password on the first page.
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
  auto* liste = new QVBoxLayout;
  liste->addLayout(kopf);
  liste->addWidget(lsbNewsServer_);
  auto* felder = new QVBoxLayout;
  felder->addWidget(server);
  felder->addWidget(benutzer);
  felder->addStretch();
  auto* zeile = new QHBoxLayout(g);
  // Equal stretch factors share the spare width evenly between the server list and its edit
  // fields.
  zeile->addLayout(liste, 1);
  zeile->addLayout(felder, 1);
  return g;
}

QWidget* TfrmEinstellungen::seiteSilentDownload() {
  auto* seite = benannt(new QWidget, "tabSilentDownload", "Silent Download");
  auto* g = benannt(new QGroupBox("Silent Download Einstellungen"), "grpSilentDownload",
                    "Silent Download Einstellungen");
  chkSilentDownloadAktivieren_ = kasten("chkSilentDownloadAktivieren", "Silent Download aktivieren");
  connect(chkSilentDownloadAktivieren_, &QCheckBox::toggled, this,
          &TfrmEinstellungen::chkSilentDownloadAktivierenClick);
  txtSilentDownloadVerzeichnis_ = new OrdnerEdit("txtSilentDownloadVerzeichnis", "Silent Download Verzeichnis");
  // The range starts at 30, so the slider cannot set a check interval below 30 seconds. The
  // returned layout has no parent until it is added to the group's layout further down.
  auto* zeitRegler = regler({"scbSilentDownloadZeit", "prbSilentDownloadAnzeige", "lblSilentDownloadZeit",
                             "Zeitabstand in dem das Verzeichnis geprüft wird, in Sekunden", 30, 600},
                            scbSilentDownloadZeit_, prbSilentDownloadAnzeige_, lblSilentDownloadZeit_);
  connect(scbSilentDownloadZeit_, &QScrollBar::valueChanged, this, &TfrmEinstellungen::scbSilentDownloadZeitChange);
  tmpSilentDownloadZeitAngabeVon_ = benannt(new QTimeEdit, "tmpSilentDownloadZeitAngabeVon", "Download ab");
  tmpSilentDownloadZeitAngabeBis_ = benannt(new QTimeEdit, "tmpSilentDownloadZeitAngabeBis", "Download bis");
  for (auto* t : {tmpSilentDownloadZeitAngabeVon_, tmpSilentDownloadZeitAngabeBis_}) {
    t->setDisplayFormat("HH:mm:ss");
    // Both times start at midnight, so before the filling the two ends of the window are equal.
    t->setTime(QTime(0, 0, 0));
  }
  // As on the par/rar page, the controls start disabled because an unchecked box that stays
  // unchecked emits no `toggled`. The progress bar and the label only display and are left out.
  for (QWidget* w : std::initializer_list<QWidget*>{txtSilentDownloadVerzeichnis_, scbSilentDownloadZeit_,
                                                    tmpSilentDownloadZeitAngabeVon_, tmpSilentDownloadZeitAngabeBis_})
    w->setEnabled(false);

  auto* zeiten = new QHBoxLayout;
  zeiten->addWidget(tmpSilentDownloadZeitAngabeVon_);
  zeiten->addWidget(new QLabel("und"));
  zeiten->addWidget(tmpSilentDownloadZeitAngabeBis_);
  zeiten->addStretch();
  auto* f = new QVBoxLayout(g);
  f->addWidget(chkSilentDownloadAktivieren_);
  auto* ordner = new QFormLayout;
  ordner->addRow("Verzeichnis :", txtSilentDownloadVerzeichnis_);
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

// Only puts the path together from the program folder, "Tools" and the name; whether the file
// exists is for the caller to check.
std::filesystem::path TfrmEinstellungen::toolsDatei(const char* name) const {
  return umgebung_.AppVerzeichnis / "Tools" / name;
}

}  // namespace zelvarin::app::settings

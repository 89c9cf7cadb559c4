/*
 * Builds the updater window and runs its flows. The constructor creates the widgets, FormShow
 * creates the UpdaterAblauf and sets the mode, and the start button then runs one flow at a time
 * on a worker thread. The flow reports through Anzeige, which moves each call to the GUI thread
 * before a widget is touched. All reports but the transfer progress make the worker wait for the
 * GUI, so the GUI thread must keep handling events while a worker lives; closing is therefore put
 * off until the flow has ended. Without a prior FormShow a click on start does nothing.
 */
#include "updater/TfrmUpdater.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "services/UpdateKonto.h"
#include "services/Versionen.h"
#include "updater/Kommandozeile.h"

namespace zelvarin::updater {

namespace fs = std::filesystem;

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Returns the widget with its own type, so aufbauen can create, name, store and add it in one
// expression.
template <class T>
T* benannt(T* w, const char* name) {
  w->setObjectName(name);
  w->setAccessibleName(name);
  return w;
}
}  // namespace

// Shows on the GUI thread what the worker reports, and waits for it there.
class TfrmUpdater::Anzeige final : public UpdaterAnzeige {
 public:
  explicit Anzeige(TfrmUpdater& f) : f_(f) {}

  void status(const std::string& t) override {
    // Capturing t by reference works because aufGui returns only after the lambda has run; the
    // same holds for the other reports that go through it.
    aufGui([&] { f_.stbStatus_->setText(qs(t)); });
  }
  void sperren() override {
    aufGui([&] { f_.SteuerelementeSperren(true); });
  }
  void freigeben() override {
    aufGui([&] { f_.SteuerelementeSperren(false); });
  }
  // The mark put in the middle column is more than decoration: the window's alleGleich reads it
  // back and compares it with "=".
  void zeile(Zeile z, const std::string& lokal, const std::string& internet, const std::string& marke) override {
    aufGui([&] {
      QLabel* l = z == Zeile::Programm ? f_.lblProgrammLokal_ : z == Zeile::Skins ? f_.lblSkinsLokal_ : f_.lblHilfeLokal_;
      QLabel* m = z == Zeile::Programm ? f_.lblProgrammVU_ : z == Zeile::Skins ? f_.lblSkinsVU_ : f_.lblHilfeVU_;
      QLabel* i = z == Zeile::Programm ? f_.lblProgrammInternet_
                  : z == Zeile::Skins  ? f_.lblSkinsInternet_
                                       : f_.lblHilfeInternet_;
      l->setText(qs(lokal));
      m->setText(qs(marke));
      i->setText(qs(internet));
    });
  }
  // setChecked does not emit clicked, so a box ticked by the flow does not run zubehoerGeklickt.
  void ankreuzen(Kasten k, bool an) override {
    aufGui([&] { f_.kasten(k)->setChecked(an); });
  }
  void startText(const std::string& t) override {
    aufGui([&] { f_.cmdUpdateStart_->setText(qs(t)); });
  }
  // An empty optional leaves that button as it is, so one can be switched without knowing the
  // state of the other.
  void knoepfe(std::optional<bool> start, std::optional<bool> ende) override {
    aufGui([&] {
      if (start) f_.cmdUpdateStart_->setEnabled(*start);
      if (ende) f_.cmdUpdateEnde_->setEnabled(*ende);
    });
  }
  void animation(bool an) override {
    aufGui([&] { f_.anmStatus_->setVisible(an); });
  }
  // The maximum is at least 1, because a range from 0 to 0 would turn the bar into a busy
  // indicator. A file of 3,145,728 bytes gives 3072; one of 500 bytes, or of size 0, gives 1.
  void datei(const std::string& name, std::int64_t groesse) override {
    aufGui([&] {
      f_.lblStatusUebertrageText_->setText(qs(name));
      // The bar counts in KiB, so sizes above 2 GiB fit its int range.
      f_.prgStatus_->setRange(0, static_cast<int>(std::max<std::int64_t>(1, groesse / 1024)));
      f_.prgStatus_->setValue(0);
    });
  }
  // The lambda holds copies of the window pointer and the byte count, since it may run after this
  // call has returned. It divides by 1024 as datei does, so value and range share one unit.
  void fortschritt(std::int64_t bytes) override {
    // Not waited for: the transfer goes on while the window paints.
    f_.gui_->spaeter([f = &f_, bytes] { f->prgStatus_->setValue(static_cast<int>(bytes / 1024)); });
  }
  void countdownStarten() override {
    aufGui([&] { f_.timEnde_->start(); });
  }

 private:
  // A report made on the window's own thread, as can happen while FormShow calls into the flow,
  // runs at once: waiting there for the GUI thread would mean that thread waiting for itself.
  template <class F>
  void aufGui(F&& f) {
    if (QThread::currentThread() == f_.thread())
      f();
    else
      f_.gui_->warten(std::forward<F>(f));
  }
  TfrmUpdater& f_;
};

// Anzeige gets a reference to the window before any widget exists. That works because it only
// stores the reference, and no flow can report before FormShow has created one.
TfrmUpdater::TfrmUpdater(fs::path ordner, std::vector<std::string> argumente, QWidget* eltern)
    : QWidget(eltern), ordner_(std::move(ordner)), argumente_(std::move(argumente)),
      gui_(new app::GuiAusfuehrer(this)), anzeige_(std::make_unique<Anzeige>(*this)) {
  // Started detached, so the program lives on after the updater has exited.
  starten = [](const QString& p, const QStringList& a) { return QProcess::startDetached(p, a); };
  meldung = [this](const QString& t) { QMessageBox::information(this, QString::fromUtf8(kUpdaterTitel), t); };
  aufbauen();
}

TfrmUpdater::~TfrmUpdater() {
  // Destroying a std::thread that is still joinable terminates the process, so a flow that is
  // under way is cancelled and waited for here.
  if (arbeiter_.joinable()) {
    if (ablauf_) ablauf_->abbrechen();
    // The worker may be waiting for this thread to show something.
    while (!arbeitFertig_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    arbeiter_.join();
  }
}

void TfrmUpdater::aufbauen() {
  setObjectName("frmUpdater");
  setWindowTitle(QString::fromUtf8(kUpdaterTitel));
  setFixedSize(513, 461);
  auto* haupt = new QVBoxLayout(this);

  auto* oben = new QHBoxLayout;
  auto* grpStandard = benannt(new QGroupBox(this), "grpStandard");
  auto* raster = new QGridLayout(grpStandard);
  raster->addWidget(benannt(new QLabel("lokale Version"), "lblLokaleVersion"), 0, 1);
  raster->addWidget(benannt(new QLabel("Internet Version"), "lblInternetVersion"), 0, 3);
  // Creates one table row and hands its three changing labels back through the reference
  // parameters. Columns are caption, local version, mark and internet version, which is why the
  // headings above sit in columns 1 and 3.
  const auto reihe = [&](int r, const char* kopf, const char* name, const char* lokal, const char* vu,
                         const char* internet, QLabel*& l, QLabel*& m, QLabel*& i) {
    raster->addWidget(benannt(new QLabel(kopf), name), r, 0);
    raster->addWidget(l = benannt(new QLabel, lokal), r, 1);
    raster->addWidget(m = benannt(new QLabel, vu), r, 2);
    raster->addWidget(i = benannt(new QLabel, internet), r, 3);
  };
  reihe(1, "Programm :", "lblProgramm", "lblProgrammLokal", "lblProgrammVU", "lblProgrammInternet", lblProgrammLokal_,
        lblProgrammVU_, lblProgrammInternet_);
  reihe(2, "Skins :", "lblSkins", "lblSkinsLokal", "lblSkinsVU", "lblSkinsInternet", lblSkinsLokal_, lblSkinsVU_,
        lblSkinsInternet_);
  reihe(3, "Hilfedateien :", "lblHilfe", "lblHilfeLokal", "lblHilfeVU", "lblHilfeInternet", lblHilfeLokal_,
        lblHilfeVU_, lblHilfeInternet_);
  oben->addWidget(grpStandard, 1);
  auto* bild = benannt(new QLabel("Brova"), "imgBrova");
  bild->setAlignment(Qt::AlignCenter);
  oben->addWidget(bild);
  haupt->addLayout(oben);

  auto* grpAuswahl = benannt(new QGroupBox(this), "grpAuswahl");
  auto* auswahlLayout = new QVBoxLayout(grpAuswahl);
  pclUpdate_ = benannt(new QTabWidget(grpAuswahl), "pclUpdate");
  auto* seite1 = new QWidget;
  auto* s1 = new QVBoxLayout(seite1);
  s1->addWidget(chkZelvarinDownload_ = benannt(
                    new QCheckBox("Update des Zelvarins incl. aller benötigten Dateien herunterladen (ca. 240 MB)"),
                    "chkZelvarinDownload"));
  s1->addWidget(chkZelvarinSkinDownload_ = benannt(
                    new QCheckBox("Update der Zelvarin Skin Dateien herunterladen (ca. 15.4 MB)"),
                    "chkZelvarinSkinDownload"));
  s1->addWidget(chkZelvarinHilfeDownload_ = benannt(
                    new QCheckBox("Update der Zelvarin Hilfedateien herunterladen (ca. 5.0 MB)"),
                    "chkZelvarinHilfeDownload"));
  auto* seite2 = new QWidget;
  auto* s2 = new QVBoxLayout(seite2);
  s2->addWidget(chkInstallerDownload_ = benannt(
                    new QCheckBox("Zelvarin Installationsprogramm herunterladen (ca. 16 MB)"), "chkInstallerDownload"));
  s2->addWidget(chkRarSlaveDownload_ = benannt(new QCheckBox("Par and Rar Komponenten herunterladen (ca. 1.2 MB)"),
                                               "chkRarSlaveDownload"));
  s2->addWidget(chkAlteVersionDownload_ = benannt(
                    new QCheckBox("Wiederherstellen der letzten veröffentlichten Version des Zelvarins (ca. 240 MB)"),
                    "chkAlteVersionDownload"));
  // The order of the tabs counts: FormShow opens the accessory page by its index 1.
  pclUpdate_->addTab(seite1, "Update Zelvarin ");
  pclUpdate_->addTab(seite2, "Update Zelvarin Zubehör");
  auswahlLayout->addWidget(pclUpdate_);
  haupt->addWidget(grpAuswahl);

  auto* grpStatistik = benannt(new QGroupBox(this), "grpStatistik");
  auto* statistik = new QGridLayout(grpStatistik);
  statistik->addWidget(benannt(new QLabel("Übertrage gerade :"), "lblStatusUebertrage"), 0, 0);
  statistik->addWidget(lblStatusUebertrageText_ = benannt(new QLabel, "lblStatusUebertrageText"), 0, 1);
  anmStatus_ = benannt(new QProgressBar, "anmStatus");
  anmStatus_->setRange(0, 0);  // a running indicator while files are copied
  anmStatus_->setTextVisible(false);
  anmStatus_->hide();
  statistik->addWidget(anmStatus_, 0, 2);
  prgStatus_ = benannt(new QProgressBar, "prgStatus");
  prgStatus_->setTextVisible(false);
  statistik->addWidget(prgStatus_, 1, 0, 1, 3);
  haupt->addWidget(grpStatistik);

  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch();
  knoepfe->addWidget(cmdUpdateStart_ = benannt(new QPushButton("Start"), "cmdUpdateStart"));
  knoepfe->addWidget(cmdUpdateEnde_ = benannt(new QPushButton("Ende"), "cmdUpdateEnde"));
  haupt->addLayout(knoepfe);
  stbStatus_ = benannt(new QLabel, "stbStatus");
  stbStatus_->setFrameShape(QFrame::StyledPanel);
  haupt->addWidget(stbStatus_);

  // Only set up here; the countdown begins when the flow calls countdownStarten.
  timEnde_ = new QTimer(this);
  timEnde_->setObjectName("timEnde");
  timEnde_->setInterval(1000);
  connect(timEnde_, &QTimer::timeout, this, &TfrmUpdater::timEndeTimer);
  connect(cmdUpdateStart_, &QPushButton::clicked, this, &TfrmUpdater::cmdUpdateStartClick);
  // Stopping the timer first ends the countdown for good, even if closeEvent then refuses to close
  // because a flow is still running.
  connect(cmdUpdateEnde_, &QPushButton::clicked, this, [this] {
    timEnde_->stop();
    close();
  });
  // Connected to clicked, not toggled, so ticks set by code in FormShow or ankreuzen leave the
  // start button alone. The lambda copies b, as the loop variable is gone by the time of a click.
  for (QCheckBox* b : {chkInstallerDownload_, chkRarSlaveDownload_, chkAlteVersionDownload_})
    connect(b, &QCheckBox::clicked, this, [this, b] { zubehoerGeklickt(b); });
}

QString TfrmUpdater::statusText() const { return stbStatus_->text(); }

// AlteVersion leaves the switch for the final return, which also gives a value outside the
// enumeration a valid box.
QCheckBox* TfrmUpdater::kasten(Kasten k) const {
  switch (k) {
    case Kasten::Programm: return chkZelvarinDownload_;
    case Kasten::Skins: return chkZelvarinSkinDownload_;
    case Kasten::Hilfe: return chkZelvarinHilfeDownload_;
    case Kasten::Installer: return chkInstallerDownload_;
    case Kasten::ParRar: return chkRarSlaveDownload_;
    case Kasten::AlteVersion: break;
  }
  return chkAlteVersionDownload_;
}

// Sets both buttons and all six boxes alike, so unlocking also enables a start button that had
// been disabled for another reason.
void TfrmUpdater::SteuerelementeSperren(bool sperren) {
  cmdUpdateStart_->setEnabled(!sperren);
  cmdUpdateEnde_->setEnabled(!sperren);
  for (auto k : {Kasten::Programm, Kasten::Skins, Kasten::Hilfe, Kasten::Installer, Kasten::ParRar, Kasten::AlteVersion})
    kasten(k)->setEnabled(!sperren);
}

// Judges by the labels on screen. They start out empty, so this is false until all three rows have
// been given "=".
bool TfrmUpdater::alleGleich() const {
  return lblProgrammVU_->text() == "=" && lblSkinsVU_->text() == "=" && lblHilfeVU_->text() == "=";
}

// Taken on the GUI thread and copied into the worker's lambda, so the flow works on the choice
// made at the click and reads no widget from its own thread.
Auswahl TfrmUpdater::auswahl() const {
  Auswahl a;
  a.programm = chkZelvarinDownload_->isChecked();
  a.skins = chkZelvarinSkinDownload_->isChecked();
  a.hilfe = chkZelvarinHilfeDownload_->isChecked();
  a.installer = chkInstallerDownload_->isChecked();
  a.parRar = chkRarSlaveDownload_->isChecked();
  a.alteVersion = chkAlteVersionDownload_->isChecked();
  return a;
}

// Prepares the flow and the window for the mode. A false return means that a folder could not be
// created or the arguments were refused; the message has then been shown and close() called.
bool TfrmUpdater::FormShow() {
  ablauf_ = std::make_unique<UpdaterAblauf>(ordner_, services::UpdateKontoLesen(), *anzeige_, zeitlimits);
  ablauf_->RegistryVersionenLesen();
  cmdUpdateStart_->setFocus();
  endeZaehler_ = 10;
  // "locales" holds only the Windows browser runtime's files.
  for (const char* name : {"Help", "Tools", "Skins"}) {
    // The error_code overloads report failure without throwing. create_directories clears fc on
    // success, so an error left by is_directory for a missing folder is not mistaken for a
    // failure.
    std::error_code fc;
    if (fs::is_directory(ordner_ / name, fc)) continue;
    fs::create_directories(ordner_ / name, fc);
    if (fc) {
      meldung(QString("Verzeichnis \"%1\" kann nicht angelegt werden. Beende das Programm !!").arg(name));
      close();
      return false;
    }
  }
  modus_ = UpdaterModusAus(argumente_);
  switch (modus_) {
    case 0:
      // This text is also state: in mode 0 cmdUpdateStartClick compares it with "Prüfen" to choose
      // between checking and loading. Change the wording in all places together.
      cmdUpdateStart_->setText("Prüfen");
      stbStatus_->setText("Um zu Prüfen ob ein Update vorliegt, drücken Sie bitte den Prüfbutton.");
      break;
    case 1:
    case 6:
      for (auto* b : {chkZelvarinDownload_, chkZelvarinSkinDownload_, chkZelvarinHilfeDownload_}) b->setChecked(true);
      cmdUpdateStart_->setText("Start");
      break;
    case 4:
      chkRarSlaveDownload_->setChecked(true);
      cmdUpdateStart_->setText("Start");
      pclUpdate_->setCurrentIndex(1);
      stbStatus_->setText("Bitte drücken Sie den Startbutton.");
      break;
    case 5:
      for (auto* b : {chkZelvarinDownload_, chkZelvarinSkinDownload_, chkZelvarinHilfeDownload_}) b->setChecked(true);
      cmdUpdateStart_->setText("Start");
      stbStatus_->setText("Benötigte Daten des Zelvarins müssen nachgeladen werden !!");
      break;
    default:
      meldung("Fehler im Zelvarin Updater. Beende das Programm !!");
      close();
      return false;
  }
  // The mode guarantees the size, four arguments for 1 and six for 6, so the indexes below are in
  // range. The last two go as pointers, with nullptr meaning that they were not given.
  if (modus_ == 1 || modus_ == 6) {
    const auto& a = argumente_;
    if (modus_ == 6)
      ablauf_->argumenteUebernehmen({a[0], a[1], a[2], a[3]}, &a[4], &a[5]);
    else
      ablauf_->argumenteUebernehmen({a[0], a[1], a[2], a[3]}, nullptr, nullptr);
    // With nothing to update the start button is off, but ticking an accessory box can enable it
    // again through zubehoerGeklickt.
    if (ablauf_->alleGleich()) {
      stbStatus_->setText("Es liegt kein Update vor.");
      cmdUpdateStart_->setEnabled(false);
    } else {
      stbStatus_->setText("Update liegt vor. Drücken Sie den Startbutton um den Download zu beginnen.");
      cmdUpdateStart_->setEnabled(true);
    }
  }
  return true;
}

// Needs arbeiter_ not to be joinable, since assigning to a joinable std::thread terminates the
// process; cmdUpdateStartClick checks this. An exception leaving arbeit would have the same
// effect.
void TfrmUpdater::ausfuehren(std::function<void()> arbeit) {
  arbeitFertig_ = false;
  arbeiter_ = std::thread([this, arbeit = std::move(arbeit)] {
    arbeit();
    arbeitFertig_ = true;
    // Posted to the GUI thread because a thread cannot join itself.
    gui_->spaeter([this] { ablaufEnde(); });
  });
}

// Once the worker is joined, a close that closeEvent had put off is repeated and now gets past its
// check.
void TfrmUpdater::ablaufEnde() {
  if (arbeiter_.joinable()) arbeiter_.join();
  if (schliessenGewuenscht_) close();
}

void TfrmUpdater::cmdUpdateStartClick() {
  // One flow at a time (the accessory flow frees the controls while it still fetches).
  if (arbeiter_.joinable() || !ablauf_) return;
  const Auswahl a = auswahl();
  switch (modus_) {
    case 0:
      // Accessories need no version check, so a ticked accessory box skips straight to loading.
      if (a.zubehoer()) cmdUpdateStart_->setText("Start");
      if (cmdUpdateStart_->text() == "Prüfen") {
        ausfuehren([this, a] { ablauf_->UpdatePruefen(a); });
      } else {
        SteuerelementeSperren(true);
        ausfuehren([this, a] { ablauf_->UpdateLaden(a); });
      }
      return;
    case 1:
    case 6:
      if (a.programm || a.skins || a.hilfe || a.zubehoer()) {
        SteuerelementeSperren(true);
        ausfuehren([this, a] { ablauf_->UpdateLaden(a); });
        return;
      }
      break;
    case 4:
      // freigeben is called from the worker and goes through aufGui, so the controls come back
      // shortly before ablaufEnde joins the thread. A click in that gap is dropped by the joinable
      // check at the top.
      ausfuehren([this, a] {
        ablauf_->ZubehoerLaden(a);
        anzeige_->freigeben();
      });
      return;
    // DateienNachladen takes no selection, so the boxes ticked in FormShow are not passed on to
    // it.
    case 5:
      ausfuehren([this] {
        ablauf_->DateienNachladen();
        anzeige_->freigeben();
      });
      return;
    default:
      break;
  }
  // Reached in modes 1 and 6 when no box is ticked, and for a refused mode; no flow was started,
  // so the controls are left usable.
  SteuerelementeSperren(false);
}

// Ticking a box switches the button to "Start". Unticking changes something only when it was the
// last accessory: the text returns to "Prüfen", and if all marks are "=" the button is disabled
// too. With two boxes ticked, clearing one leaves everything as it was.
void TfrmUpdater::zubehoerGeklickt(QCheckBox* box) {
  if (box->isChecked()) {
    if (alleGleich()) cmdUpdateStart_->setEnabled(true);
    cmdUpdateStart_->setFocus();
    cmdUpdateStart_->setText("Start");
  }
  if (!auswahl().zubehoer()) {
    if (alleGleich()) {
      cmdUpdateStart_->setEnabled(false);
      cmdUpdateEnde_->setFocus();
      cmdUpdateStart_->setText("Prüfen");
    } else {
      cmdUpdateStart_->setFocus();
      cmdUpdateStart_->setText("Prüfen");
    }
  }
}

// FormShow sets the counter to 10, so the first tick shows "Ende [9]", the tenth "Ende [0]", and
// the eleventh brings it to -1 and closes the window, about 11 seconds after the start.
void TfrmUpdater::timEndeTimer() {
  --endeZaehler_;
  if (endeZaehler_ < 0) {
    timEnde_->stop();
    close();
    return;
  }
  cmdUpdateEnde_->setText(QString("Ende [%1]").arg(endeZaehler_));
}

void TfrmUpdater::closeEvent(QCloseEvent* e) {
  if (arbeiter_.joinable()) {
    // The flow ends first (its transfer is cancelled); the window then closes.
    schliessenGewuenscht_ = true;
    if (ablauf_) ablauf_->abbrechen();
    e->ignore();
    return;
  }
  timEnde_->stop();
  // Reached only with no worker left, so the flow's result is final. The program is started again
  // just in modes 1 and 6, and only if its file was replaced.
  if ((modus_ == 1 || modus_ == 6) && ablauf_ && ablauf_->programmErsetzt())
    starten(QString::fromStdString((ordner_ / "zelvarin").string()), {});
  e->accept();
}

}  // namespace zelvarin::updater

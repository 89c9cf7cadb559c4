// The main window's browser tabs: the pages by host family with their status
// texts, the connect buttons, the support page under the wait form, and the
// hand-over of downloaded NZB files to the transfer list's import.
#include <QCoreApplication>
#include <QEvent>
#include <QTabBar>
#include <QTabWidget>

#include "app/browser/BrowserTab.h"
#include "app/links/LinkListeTab.h"
#include "app/shell/TfrmMain.h"
#include "app/shell/TfrmWarteForm.h"
#include "app/transfer/BrowserImport.h"
#include "app/transfer/TransferSeite.h"
#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"

namespace zelvarin::app {

namespace {

constexpr std::string_view kSupportVersuch = "Versuche die Verbindung zu Support herzustellen...";
constexpr std::string_view kSupportVerbunden = "Verbunden zum Support...";
constexpr std::string_view kSupportFehler = "Verbindung zum Support fehlgeschlagen !";
constexpr std::string_view kSucheVersuch = "Versuche die Verbindung zu der Suchmaschine herzustellen...";
constexpr std::string_view kSucheVerbunden = "Verbunden zur Suchmaschine...";
constexpr std::string_view kSucheFehler = "Verbindung zur Suchmaschine fehlgeschlagen !";
constexpr std::string_view kCommunityVersuch = "Versuche die Verbindung zu der Community herzustellen...";
constexpr std::string_view kCommunityVerbunden = "Verbunden zur Community...";
constexpr std::string_view kCommunityFehler = "Verbindung zur Community fehlgeschlagen !";

QString qs(const std::string& s) { return QString::fromStdString(s); }
// The size goes along because a string_view need not end in a zero byte.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Must run only once per window: connect adds a further connection on each call, so a second run
// would hand every saved NZB file to the import twice.
void TfrmMain::browserEinrichten() {
  for (BrowserTab* tab : {ChromeCommunity_, ChromeSupport_, ChromeSuche_, links_->browser()})
    connect(tab, &BrowserTab::knopfGewaehlt, this, &TfrmMain::browserKnopf);
  // Only the search and link-list tabs hand their NZB files to the import.
  for (BrowserTab* tab : {ChromeSuche_, links_->browser()})
    connect(tab, &BrowserTab::nzbGespeichert, this,
            [this](const std::filesystem::path& datei) { transfer_->browserImport().downloadFertig(datei); });
  // eventFilter then sees presses on the main tabs before the tab bar acts on them.
  PageControl1_->tabBar()->installEventFilter(this);
}

// Status `versuch`, the load, then `erfolg`, or `fehler` when the request
// failed; true when it did not fail.
bool TfrmMain::seiteMelden(std::string_view versuch, std::string_view erfolg, std::string_view fehler,
                           const std::function<bool()>& laden) {
  core::StatusMelden(versuch);
  const bool ok = laden();
  core::StatusMelden(ok ? erfolg : fehler);
  return ok;
}

bool TfrmMain::communityLaden() {
  return ChromeCommunity_->laden(qs(anbieter_.communitySeite(core::einstellungen()->HostName)));
}

bool TfrmMain::sucheLaden() { return ChromeSuche_->laden(qs(anbieter_.suche)); }

// A host without a support page counts as success: nothing is loaded, no error box follows, and
// the short-circuit keeps the empty optional from being dereferenced.
bool TfrmMain::supportLaden() {
  const auto seite = anbieter_.supportSeite(core::einstellungen()->HostName);
  return !seite || ChromeSupport_->laden(qs(*seite));
}

bool TfrmMain::linkListeLaden() { return links_->adresseLaden(qs(anbieter_.linkListe)); }

// Picks the page by the button's name. A failed community load shows only in the status, while the
// other three also raise a box with the same text.
void TfrmMain::browserKnopf(const QString& knopf) {
  if (knopf == "cmdConnectCommunity") {
    seiteMelden(kCommunityVersuch, kCommunityVerbunden, kCommunityFehler, [this] { return communityLaden(); });
  } else if (knopf == "cmdConnectTicketSystem") {
    if (!seiteMelden(kSupportVersuch, kSupportVerbunden, kSupportFehler, [this] { return supportLaden(); }))
      rueckfragen.information(qs(kSupportFehler));
  } else if (knopf == "cmdConnectbinsearch") {
    if (!seiteMelden(kSucheVersuch, kSucheVerbunden, kSucheFehler, [this] { return sucheLaden(); }))
      rueckfragen.information(qs(kSucheFehler));
  } else if (knopf == "cmdConnectHomepage") {
    // The homepage shares the support tab and its status texts, so it replaces whatever page that
    // tab was showing.
    const bool ok = seiteMelden(kSupportVersuch, kSupportVerbunden, kSupportFehler, [this] {
      const auto seite = anbieter_.homepageSeite(core::einstellungen()->HostName);
      return !seite || ChromeSupport_->laden(qs(*seite));
    });
    if (!ok) rueckfragen.information(qs(kSupportFehler));
  } else {
    // An unknown button leaves the current status text standing, as the clearing below is skipped.
    return;
  }
  core::StatusMelden("");
}

// Loads all four pages in turn under the wait form. A failed page is only reported in the status
// and does not keep the next one from loading.
void TfrmMain::BrowserVerbinden() {
  // Set ahead of the form, which shows the last status text.
  core::LetzteMeldungSetzen("Verbinde zum System...");
  QCoreApplication::processEvents();
  auto warteForm = WarteFormZeigen(zustand_, this);
  // The host family and the account as they are stored now.
  core::EinstellungenLaden();
  // Has to follow the reload of the settings and precede the loads, since every page address below
  // comes from anbieter_.
  anbieter_ = AnbieterLaden();
  seiteMelden(kCommunityVersuch, kCommunityVerbunden, kCommunityFehler, [this] { return communityLaden(); });
  seiteMelden(kSucheVersuch, kSucheVerbunden, kSucheFehler, [this] { return sucheLaden(); });
  // Set even when the load failed, so sPageControl2Change does not load the search page again.
  zustand_.SucheGeladen = 1;
  seiteMelden("Versuche die Verbindung zu der Link Liste herzustellen...", "Verbunden zur Link Liste...",
              "Verbindung zur Link Liste fehlgeschlagen !", [this] { return linkListeLaden(); });
  links_->LinklisteLaden();  // the side bar, in the background
  links_->LinkListeGeladen = true;
  zustand_.LinkListeGeladen = 1;
  // Unlike supportLaden, this asks for the page with the account's data and not by host name
  // alone. All four values are taken from the one result held in e.
  seiteMelden(kSupportVersuch, kSupportVerbunden, kSupportFehler, [this] {
    const auto e = core::einstellungen();
    const auto seite = anbieter_.supportKontoSeite(e->HostName, e->Username, e->Password, e->Email);
    return !seite || ChromeSupport_->laden(qs(*seite));
  });
  core::StatusMelden("");
  warteForm.reset();
}

// Reloads the support page under the wait form; a failure shows in the status only, without the
// box that the connect button raises.
void TfrmMain::SupportMitWarteForm() {
  core::LetzteMeldungSetzen("Support wird geladen...");
  QCoreApplication::processEvents();
  auto warteForm = WarteFormZeigen(zustand_, this);
  seiteMelden(kSupportVersuch, kSupportVerbunden, kSupportFehler, [this] { return supportLaden(); });
  core::StatusMelden("");
  warteForm.reset();
}

// A mouse button on the main tabs while the support tab is the active one
// loads the support page again.
bool TfrmMain::eventFilter(QObject* objekt, QEvent* e) {
  // The filter runs before the tab bar switches, so currentWidget is still the old tab. A press
  // that opens the support tab from another one therefore loads nothing here, while a press on any
  // tab loads the page if support was active, even one that leaves it.
  if (objekt == PageControl1_->tabBar() && e->type() == QEvent::MouseButtonPress &&
      PageControl1_->currentWidget() == hauptseiten_[1])
    SupportMitWarteForm();
  // The press is passed on after the load, so the tab bar still handles it.
  return QMainWindow::eventFilter(objekt, e);
}

// Loads the search page on the first change to tab 0. With index 0 and SucheGeladen 0 it loads; at
// the next change the flag is 1 and it returns early.
void TfrmMain::sPageControl2Change() {
  PageControl1Change();
  if (sPageControl2_->currentIndex() != 0 || zustand_.SucheGeladen != 0) return;
  // Set before the load, so a change arriving meanwhile starts no second one; a failed load is not
  // retried here either.
  zustand_.SucheGeladen = 1;
  seiteMelden(kSucheVersuch, kSucheVerbunden, kSucheFehler, [this] { return sucheLaden(); });
  core::StatusMelden("");
}

}  // namespace zelvarin::app

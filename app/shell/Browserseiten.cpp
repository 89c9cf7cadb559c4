#include "app/shell/Browserseiten.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTabBar>
#include <QTabWidget>

#include "app/browser/BrowserTab.h"
#include "app/links/LinkListeTab.h"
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
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

Browserseiten::Browserseiten(Teile teile) : QObject(&teile.fenster), t_(std::move(teile)) {
  for (BrowserTab* tab : {&t_.community, &t_.support, &t_.suche, t_.links.browser()})
    connect(tab, &BrowserTab::knopfGewaehlt, this, &Browserseiten::browserKnopf);
  // Only the search and link-list tabs hand their NZB files to the import.
  for (BrowserTab* tab : {&t_.suche, t_.links.browser()})
    connect(tab, &BrowserTab::nzbGespeichert, this,
            [this](const std::filesystem::path& datei) { t_.transfer.browserImport().downloadFertig(datei); });
  connect(&t_.suchseiten, &QTabWidget::currentChanged, this, &Browserseiten::sPageControl2Change);
  t_.seiten.tabBar()->installEventFilter(this);
}

bool Browserseiten::seiteMelden(std::string_view versuch, std::string_view erfolg, std::string_view fehler,
                                const std::function<bool()>& laden) {
  core::StatusMelden(versuch);
  const bool ok = laden();
  core::StatusMelden(ok ? erfolg : fehler);
  return ok;
}

bool Browserseiten::communityLaden() {
  return t_.community.laden(qs(t_.anbieter.communitySeite(core::einstellungen()->HostName)));
}

bool Browserseiten::sucheLaden() { return t_.suche.laden(qs(t_.anbieter.suche)); }

bool Browserseiten::supportLaden() {
  const auto seite = t_.anbieter.supportSeite(core::einstellungen()->HostName);
  return !seite || t_.support.laden(qs(*seite));
}

bool Browserseiten::linkListeLaden() { return t_.links.adresseLaden(qs(t_.anbieter.linkListe)); }

void Browserseiten::browserKnopf(const QString& knopf) {
  if (knopf == "cmdConnectCommunity") {
    seiteMelden(kCommunityVersuch, kCommunityVerbunden, kCommunityFehler, [this] { return communityLaden(); });
  } else if (knopf == "cmdConnectTicketSystem") {
    if (!seiteMelden(kSupportVersuch, kSupportVerbunden, kSupportFehler, [this] { return supportLaden(); }))
      t_.fragen.information(qs(kSupportFehler));
  } else if (knopf == "cmdConnectbinsearch") {
    if (!seiteMelden(kSucheVersuch, kSucheVerbunden, kSucheFehler, [this] { return sucheLaden(); }))
      t_.fragen.information(qs(kSucheFehler));
  } else if (knopf == "cmdConnectHomepage") {
    const bool ok = seiteMelden(kSupportVersuch, kSupportVerbunden, kSupportFehler, [this] {
      const auto seite = t_.anbieter.homepageSeite(core::einstellungen()->HostName);
      return !seite || t_.support.laden(qs(*seite));
    });
    if (!ok) t_.fragen.information(qs(kSupportFehler));
  } else {
    return;
  }
  core::StatusMelden("");
}

void Browserseiten::BrowserVerbinden() {
  core::LetzteMeldungSetzen("Verbinde zum System...");
  QCoreApplication::processEvents();
  auto warteForm = WarteFormZeigen(t_.zustand, &t_.fenster);
  // The host family and the account as they are stored now.
  core::EinstellungenLaden();
  t_.anbieter = AnbieterLaden();
  seiteMelden(kCommunityVersuch, kCommunityVerbunden, kCommunityFehler, [this] { return communityLaden(); });
  seiteMelden(kSucheVersuch, kSucheVerbunden, kSucheFehler, [this] { return sucheLaden(); });
  t_.zustand.SucheGeladen = 1;
  seiteMelden("Versuche die Verbindung zu der Link Liste herzustellen...", "Verbunden zur Link Liste...",
              "Verbindung zur Link Liste fehlgeschlagen !", [this] { return linkListeLaden(); });
  t_.links.LinklisteLaden();  // the side bar, in the background
  t_.links.LinkListeGeladen = true;
  // The side bar is filled under the wait form, before the status is cleared.
  t_.links.warten();
  t_.zustand.LinkListeGeladen = 1;
  seiteMelden(kSupportVersuch, kSupportVerbunden, kSupportFehler, [this] {
    const auto e = core::einstellungen();
    const auto seite = t_.anbieter.supportKontoSeite(e->HostName, e->Username, e->Password, e->Email);
    return !seite || t_.support.laden(qs(*seite));
  });
  core::StatusMelden("");
  warteForm.reset();
}

void Browserseiten::SupportMitWarteForm() {
  core::LetzteMeldungSetzen("Support wird geladen...");
  QCoreApplication::processEvents();
  auto warteForm = WarteFormZeigen(t_.zustand, &t_.fenster);
  seiteMelden(kSupportVersuch, kSupportVerbunden, kSupportFehler, [this] { return supportLaden(); });
  core::StatusMelden("");
  warteForm.reset();
}

// A mouse button on the main tabs while the support tab is the active one
// loads the support page again.
bool Browserseiten::eventFilter(QObject* objekt, QEvent* e) {
  if (objekt == t_.seiten.tabBar() && e->type() == QEvent::MouseButtonPress &&
      t_.seiten.currentWidget() == t_.hauptseiten[1])
    SupportMitWarteForm();
  return QObject::eventFilter(objekt, e);
}

void Browserseiten::sPageControl2Change() {
  t_.seitenWechsel();
  if (t_.suchseiten.currentIndex() != 0 || t_.zustand.SucheGeladen != 0) return;
  t_.zustand.SucheGeladen = 1;
  seiteMelden(kSucheVersuch, kSucheVerbunden, kSucheFehler, [this] { return sucheLaden(); });
  core::StatusMelden("");
}

}  // namespace zelvarin::app

/*
 * Builds a web tab in two stages: the constructor makes the tool bar and an empty window, and the
 * first acceptable address adds the view on the shared profile. A button click goes out as a
 * signal carrying the button's name, and the tab listens to that same signal for its own
 * navigation. A download request is taken by the tab whose page raised it, given a target by rule
 * or by dialog, and then accepted. Targets chosen by rule stay in a set common to the tabs while
 * they are being written.
 */
#include "app/browser/BrowserTab.h"

#include <QFileDialog>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <set>
#include <system_error>

#include "app/browser/BrowserProfil.h"
#include "app/browser/BrowserSeite.h"
#include "app/widgets/Steuerelemente.h"
#include "core/base/Einstellungen.h"
#include "platform/text.h"

namespace zelvarin::app {

namespace fs = std::filesystem;

namespace {

// The NZB files being written by any tab, so two quick downloads of one name
// get two files.
std::set<fs::path>& laufendeNzbDateien() {
  static std::set<fs::path> belegt;
  return belegt;
}

fs::path pfad(const QString& s) { return fs::path(s.toStdString()); }
QString text(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

BrowserTab::BrowserTab(const BrowserTabNamen& namen, QWidget* eltern)
    : QWidget(eltern),
      downloads_(namen.downloads),
      zurueck_(namen.zurueck),
      vor_(namen.vor),
      abbrechen_(namen.abbrechen),
      aktualisieren_(namen.aktualisieren) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  leiste_ = new QToolBar(this);
  layout->addWidget(leiste_);
  const QString hinweise[] = {"Eine Seite zurückblätern", "Eine Seite vorblätern", "Aktuellen Vorgang abbrechen",
                              "Seite aktualisieren"};
  const QString namenListe[] = {namen.zurueck, namen.vor, namen.abbrechen, namen.aktualisieren};
  // The index pairs a name with its hint, so both arrays must keep the same order. A button
  // without a name is left out.
  for (int i = 0; i < 4; ++i)
    if (!namenListe[i].isEmpty()) knopfHinzufuegen(namenListe[i], hinweise[i]);
  if (!namen.verbinden.isEmpty()) knopfHinzufuegen(namen.verbinden, namen.verbindenHinweis);
  connect(this, &BrowserTab::knopfGewaehlt, this, &BrowserTab::navigieren);

  fenster_ = new QWidget(this);
  benennen(fenster_, namen.fenster, namen.funktion);
  auto* innen = new QVBoxLayout(fenster_);
  innen->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fenster_, 1);

  if (!namen.fortschritt.isEmpty()) {
    fortschritt_ = new QProgressBar(this);
    benennen(fortschritt_, namen.fortschritt, "Ladeanzeige");
    // Minimum equal to maximum makes Qt show a busy bar without a percentage.
    fortschritt_->setRange(0, 0);
    fortschritt_->hide();  // shown only while a page loads
    layout->addWidget(fortschritt_);
  }
}

// Members are released before QWidget's destructor deletes child widgets, so left to Qt the view
// and its page would still exist when `profil_` lets go.
BrowserTab::~BrowserTab() {
  // The page goes before the profile it was made on.
  delete ansicht_;
  ansicht_ = nullptr;
}

QToolButton* BrowserTab::knopfHinzufuegen(const QString& name, const QString& hinweis) {
  auto* k = neuerKnopf(leiste_, name, QString(), hinweis);
  k->setText(hinweis);
  k->setToolButtonStyle(Qt::ToolButtonTextOnly);
  k->setFocusPolicy(Qt::StrongFocus);
  k->setEnabled(false);  // the enable groups switch it on
  connect(k, &QToolButton::clicked, this, [this, name] { emit knopfGewaehlt(name); });
  leiste_->addWidget(k);
  return k;
}

QWebEngineView& BrowserTab::browser() {
  if (ansicht_) return *ansicht_;
  profil_ = BrowserProfil();
  ansicht_ = new QWebEngineView(fenster_);
  ansicht_->setObjectName(fenster_->objectName() + "Browser");
  ansicht_->setAccessibleName(fenster_->accessibleName());
  // The view is the page's parent, so deleting the view takes the page along.
  ansicht_->setPage(new BrowserSeite(profil_.get(), ansicht_));
  fenster_->layout()->addWidget(ansicht_);
  if (fortschritt_) {
    connect(ansicht_, &QWebEngineView::loadStarted, fortschritt_, &QWidget::show);
    connect(ansicht_, &QWebEngineView::loadFinished, fortschritt_, &QWidget::hide);
  }
  connect(profil_.get(), &QWebEngineProfile::downloadRequested, this, &BrowserTab::downloadAngefragt);
  return *ansicht_;
}

bool BrowserTab::laden(const QString& adresse) {
  const QUrl url(adresse, QUrl::StrictMode);
  // Checked before `browser()`, so a refused address creates no view. A bare "localhost" parses as
  // a path and has no host; an ftp address has a host but fails on the scheme.
  if (!url.isValid() || url.host().isEmpty() || (url.scheme() != "http" && url.scheme() != "https")) return false;
  browser().load(url);
  return true;
}

// Other names, such as the connect button's, match nothing here and are left to other listeners of
// the signal.
void BrowserTab::navigieren(const QString& knopf) {
  if (!ansicht_) return;
  if (knopf == zurueck_) ansicht_->back();
  else if (knopf == vor_) ansicht_->forward();
  else if (knopf == abbrechen_) ansicht_->stop();
  else if (knopf == aktualisieren_) ansicht_->reload();
}

void BrowserTab::downloadAngefragt(QWebEngineDownloadRequest* download) {
  // The profile is shared: each tab takes the downloads of its own page.
  if (!ansicht_ || download->page() != ansicht_->page() ||
      download->state() != QWebEngineDownloadRequest::DownloadRequested)
    return;
  const fs::path ordner = core::einstellungen()->NZBPfad;
  const std::string vorschlag = download->downloadFileName().toStdString();
  if (downloads_ == BrowserDownloads::NzbImportieren) {
    std::error_code ec;
    if (!ordner.empty()) fs::create_directories(ordner, ec);
    // An empty folder setting, a folder that cannot be created or a name `NzbZiel` refuses falls
    // through to the dialog.
    if (auto ziel = NzbZiel(ordner, vorschlag, laufendeNzbDateien()); ziel && !ec)
      return downloadAnnehmen(download, *ziel, true);
  }
  const auto name = platform::NamensteilBereinigen(vorschlag);
  const QString vorgabe = text(ordner / (name ? *name : std::string("download")));
  const QString gewaehlt = speichernUnter ? speichernUnter(vorgabe)
                                          : QFileDialog::getSaveFileName(this, "Speichern unter", vorgabe);
  if (gewaehlt.isEmpty()) {
    download->cancel();
    return;
  }
  downloadAnnehmen(download, pfad(gewaehlt), false);
}

void BrowserTab::downloadAnnehmen(QWebEngineDownloadRequest* download, const fs::path& ziel, bool importieren) {
  download->setDownloadDirectory(text(ziel.parent_path()));
  download->setDownloadFileName(text(ziel.filename()));
  // Claimed before the download is accepted, because the file may not be on disk yet when a second
  // one of the same name asks.
  if (importieren) laufendeNzbDateien().insert(ziel);
  connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, ziel, importieren] {
    if (!download->isFinished()) return;
    if (!importieren) return;
    // The claim ends with any finished state, so a cancelled or interrupted download frees its
    // name without being reported for import.
    laufendeNzbDateien().erase(ziel);
    if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) emit nzbGespeichert(ziel);
  });
  // Folder and file name have to be set by now; Qt does not take them after acceptance.
  download->accept();
}

}  // namespace zelvarin::app

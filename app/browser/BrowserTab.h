#pragma once
// A browser tab: its tool bar (back, forward, stop, refresh, the connect
// button and tab-specific extras), the browser's window and its loading
// indicator. The browser itself is made at the first load, on the profile the
// tabs share; its downloads go where BrowserDownload says, and an NZB file
// saved without a question is reported by `nzbGespeichert` for the import.
// GUI thread only.
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/browser/BrowserDownload.h"

class QProgressBar;
class QToolBar;
class QToolButton;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace zelvarin::app {

struct BrowserTabNamen {
  QString zurueck, vor, abbrechen, aktualisieren;  // navigation buttons
  QString verbinden, verbindenHinweis;             // connect button (may be empty)
  QString fenster;                                 // the browser's window
  QString fortschritt;                             // the loading indicator (may be empty)
  QString funktion;                                // the tab's accessible name
  BrowserDownloads downloads = BrowserDownloads::Fragen;
};

class BrowserTab : public QWidget {
  Q_OBJECT
 public:
  explicit BrowserTab(const BrowserTabNamen& namen, QWidget* eltern = nullptr);
  ~BrowserTab() override;

  QToolBar* leiste() const { return leiste_; }
  QWidget* fenster() const { return fenster_; }
  // The browser; null until the first load.
  QWebEngineView* ansicht() const { return ansicht_; }
  // Adds a button to the tool bar; a click emits `knopfGewaehlt` with its name.
  QToolButton* knopfHinzufuegen(const QString& name, const QString& hinweis);

  // Asks the browser to load `adresse`. False, and nothing is loaded, when it
  // is no http or https address: the request's error the callers report.
  bool laden(const QString& adresse);

  // The save dialog of a download that is asked for: gets the suggested path
  // in the NZB folder, returns the chosen one (empty: cancelled). Tests
  // answer it themselves.
  std::function<QString(const QString& vorschlag)> speichernUnter;

 signals:
  void knopfGewaehlt(const QString& name);
  // A download saved into the NZB folder without a question has completed.
  void nzbGespeichert(const std::filesystem::path& datei);

 private:
  QWebEngineView& browser();
  void navigieren(const QString& knopf);
  void downloadAngefragt(QWebEngineDownloadRequest* download);
  void downloadAnnehmen(QWebEngineDownloadRequest* download, const std::filesystem::path& ziel, bool importieren);

  BrowserDownloads downloads_;
  QString zurueck_, vor_, abbrechen_, aktualisieren_;
  QToolBar* leiste_;
  QWidget* fenster_;
  QProgressBar* fortschritt_ = nullptr;
  std::shared_ptr<QWebEngineProfile> profil_;
  QWebEngineView* ansicht_ = nullptr;
};

}  // namespace zelvarin::app

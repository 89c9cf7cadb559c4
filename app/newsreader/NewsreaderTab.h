#pragma once
// The tab "Newsreader": server choice, group list (from the server or its
// cache file) with its filter, the threaded overview of a group, the article
// as text with a decoded picture inside, and the post dialog.
//
// GUI thread only. Every operation that talks to the server, reads the
// keyring or parses runs on one worker thread at a time while the tab's
// controls are locked; its result comes back as a queued call. The
// destructor aborts a running operation and joins the worker.
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "services/ArtikelAnzeige.h"
#include "services/NewsArtikel.h"
#include "services/NewsPost.h"
#include "services/NewsServerListe.h"
#include "services/NewsreaderSitzung.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSortFilterProxyModel;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeView;

namespace zelvarin::app {

class ArtikelModell;
class GruppenModell;
class TfrmNewsGroupPost;

struct NewsreaderUmgebung {
  std::filesystem::path ordner;  // NewsreaderVerzeichnis: the group cache files
  // The server row `index` with its password; runs on the worker thread.
  std::function<std::optional<services::NewsServer>(int index)> serverLesen;
  std::function<QString()> nachrichtenHost;  // the main window's news host (Message-IDs)
  // Boxes, replaceable by tests; by default message boxes over the tab.
  std::function<bool(const QString&)> frage;
  std::function<void(const QString&)> warnung;
  std::function<void(const QString&)> information;
  std::function<void(TfrmNewsGroupPost&)> dialogZeigen;  // default: exec()
  // For tests: the port and trust of the newsreader's connection.
  std::string port = "119";
  std::shared_ptr<platform::TlsKontext> tlsKontext;
};

class NewsreaderTab : public QWidget {
  Q_OBJECT
 public:
  explicit NewsreaderTab(QWidget* eltern = nullptr);
  ~NewsreaderTab() override;

  void setUmgebung(NewsreaderUmgebung umgebung);
  QComboBox* serverAuswahl() const { return server_; }
  QTreeView* artikelBaum() const { return artikel_; }
  // True while an operation runs (the controls are locked).
  bool beschaeftigt() const { return beschaeftigt_; }

 signals:
  void operationBeendet();

 private:
  void cboNewsServerAuswahlChange(int index);
  void cmdNewsServerAuswahlFilterClick();
  void lstNewsServerGroupDblClick();
  void txtNewsPostClick();
  void cmdNewsreaderNeuesPostClick();
  void cmdNewsreaderPostAntwortenClick();
  void ToolButton7Click();

  void GruppenlisteAbrufen();
  void GruppenlisteLaden(const std::filesystem::path& datei);
  void GruppenZeigen(std::vector<services::TServerData> gruppen);
  void ansichtZeigen(const services::ArtikelAnsicht& ansicht);
  void postDialog(bool antwort, const QString& betreff, const QString& text);
  void Posten(TfrmNewsGroupPost& dialog, bool antwort, const QString& betreff, const QString& text);

  void sperren(bool gesperrt);
  void melden(const std::string& text);
  void verbindungsFehler();
  std::optional<std::filesystem::path> cacheDatei() const;
  services::NewsreaderServer serverDaten(const services::NewsServer& s) const;
  // Runs `arbeit` on the worker; `fertig` gets its result on the GUI thread.
  void imHintergrund(std::function<std::function<void()>()> arbeit);

  NewsreaderUmgebung umgebung_;
  std::shared_ptr<services::NewsreaderSitzung> sitzung_;
  std::shared_ptr<services::MessageIdErzeuger> ids_;
  std::thread laeufer_;
  bool beschaeftigt_ = false;
  std::filesystem::path privat_;  // decoded attachments, removed with the tab
  std::optional<services::NewsArtikel> letzterArtikel_;  // NewsreaderArtikel
  std::optional<services::NewsServer> gewaehlt_;  // the chosen row (its password is never shown)

  QLabel* anzahl_;
  QComboBox* server_;
  QTreeView* gruppen_;
  GruppenModell* gruppenModell_;
  QSortFilterProxyModel* filterModell_;
  QLineEdit* filter_;
  QToolButton* filterKnopf_;
  QTabWidget* seiten_;
  QTreeView* artikel_;
  ArtikelModell* artikelModell_;
  QTextBrowser* text_;
  QProgressBar* fortschritt_;
  QToolButton* neu_;
  QToolButton* antworten_;
  QToolButton* nochmal_;
};

}  // namespace zelvarin::app

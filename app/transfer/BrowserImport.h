#pragma once
// The import of NZB files that a browser tab has just downloaded
// (`tmrLoadXML`): each completed download is queued, the one-shot timer
// (1000 ms) starts with the first, and its tick imports every queued file in
// the order they completed, each followed by the information box. So several
// downloads in quick succession are all imported, none replaces another.
// GUI thread only; a browser event from another thread is queued to
// `downloadFertig` by its sender.
#include <QObject>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>

class QWidget;

namespace zelvarin::app {

class Rueckfragen;

class BrowserImport : public QObject {
  Q_OBJECT
 public:
  static constexpr int kVerzoegerungMs = 1000;
  using Importieren = std::function<void(const std::filesystem::path&)>;

  // `importieren` is the NZB import of one file (the main window's, with its
  // locking and statistics); `fragen` shows the information box.
  BrowserImport(Importieren importieren, Rueckfragen& fragen, QWidget* fensterFuerFragen, QObject* eltern = nullptr);

  // A browser download of `datei` completed.
  void downloadFertig(const std::filesystem::path& datei);
  // The timer's tick (public for tests of the order).
  void tmrLoadXMLTimer();
  const QTimer& tmrLoadXML() const { return tmrLoadXML_; }
  std::size_t wartend() const { return BrowserNZBDateien_.size(); }

 signals:
  // After each imported file.
  void importiert();

 private:
  Importieren importieren_;
  Rueckfragen& fragen_;
  QWidget* fenster_;
  QTimer tmrLoadXML_;
  std::deque<std::filesystem::path> BrowserNZBDateien_;
  bool laeuft_ = false;  // a tick is importing (its box may run a nested loop)
};

}  // namespace zelvarin::app

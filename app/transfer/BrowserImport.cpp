/*
 * Queues finished downloads and feeds them to the import callback from one timer tick. `laeuft_`
 * and the timer's state decide who takes a new file: the running loop, the pending tick or a fresh
 * start.
 */
#include "app/transfer/BrowserImport.h"

#include "app/transfer/Rueckfragen.h"

namespace zelvarin::app {

BrowserImport::BrowserImport(Importieren importieren, Rueckfragen& fragen, QWidget* fensterFuerFragen, QObject* eltern)
    : QObject(eltern), importieren_(std::move(importieren)), fragen_(fragen), fenster_(fensterFuerFragen) {
  tmrLoadXML_.setObjectName(QStringLiteral("tmrLoadXML"));
  tmrLoadXML_.setSingleShot(true);
  tmrLoadXML_.setInterval(kVerzoegerungMs);
  connect(&tmrLoadXML_, &QTimer::timeout, this, &BrowserImport::tmrLoadXMLTimer);
}

void BrowserImport::downloadFertig(const std::filesystem::path& datei) {
  BrowserNZBDateien_.push_back(datei);
  // A tick that is importing takes the new file too.
  if (!laeuft_ && !tmrLoadXML_.isActive()) tmrLoadXML_.start();
}

void BrowserImport::tmrLoadXMLTimer() {
  tmrLoadXML_.stop();
  if (laeuft_) return;
  laeuft_ = true;
  // The queue is tested anew after each box, as events handled meanwhile may append files. Each
  // path is moved out and popped first, so the import never holds a reference into the queue.
  while (!BrowserNZBDateien_.empty()) {
    const std::filesystem::path datei = std::move(BrowserNZBDateien_.front());
    BrowserNZBDateien_.pop_front();
    if (importieren_) importieren_(datei);
    emit importiert();
    fragen_.frage(Information("Daten wurden in die Transferliste übertragen !"), fenster_);
  }
  laeuft_ = false;
}

}  // namespace zelvarin::app

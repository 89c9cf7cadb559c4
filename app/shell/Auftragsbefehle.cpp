#include "app/shell/Auftragsbefehle.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QTimer>
#include <QToolButton>

#include "app/engine/EngineAdapter.h"
#include "app/shell/Steuergruppen.h"
#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"

namespace zelvarin::app {

namespace fs = std::filesystem;

namespace {

// The folder of a chosen file with its trailing separator, as the settings
// keep it.
std::string ordnerVon(const QString& datei) {
  return QFileInfo(datei).absolutePath().toStdString() + "/";
}

class Sanduhr {
 public:
  Sanduhr() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Sanduhr() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

Auftragsbefehle::Auftragsbefehle(EngineAdapter& engine, Steuergruppen& gruppen, const TfrmMain::Rueckfragen& fragen,
                                 QTimer& tmrFestplatte, QTimer& tmrBeginDownload)
    : engine_(engine),
      gruppen_(gruppen),
      fragen_(fragen),
      tmrFestplatte_(tmrFestplatte),
      tmrBeginDownload_(tmrBeginDownload) {}

void Auftragsbefehle::LadenAbschliessen() {
  engine_.statistikAktualisieren();
  tmrFestplatte_.start();
  engine_.festplattePruefen();
}

void Auftragsbefehle::NZBLadenDialog() {
  tmrFestplatte_.stop();
  const QStringList dateien =
      fragen_.oeffnen("NZB Files laden", QString::fromStdString(core::einstellungen()->NZBPfad),
                          "NZB Files (*.NZB *.nzb);;XML Files (*.XML *.xml);;Alle Dateien (*)", true);
  if (dateien.isEmpty()) {
    LadenAbschliessen();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool sperren = !engine_.laeuft();
  if (sperren) gruppen_.TransferSteuerelementeSperren();
  const std::string ordner = ordnerVon(dateien.first());
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.NZBPfad = ordner; });
  core::EinstellungenSpeichern();
  std::vector<fs::path> pfade;
  for (const QString& d : dateien) pfade.emplace_back(d.toStdString());
  // The files are parsed on the engine's import thread; the controls stay
  // locked and the cursor busy until they are in the list.
  engine_.nzbDateienLaden(pfade, [this, sperren](const core::ImportBericht&) {
    QApplication::restoreOverrideCursor();
    if (sperren) gruppen_.TransferSteuerelementeFreigeben();
    LadenAbschliessen();
  });
}

void Auftragsbefehle::DownloadauftragLadenDialog() {
  tmrFestplatte_.stop();
  const QStringList datei =
      fragen_.oeffnen("ZVR Files laden", QString::fromStdString(core::einstellungen()->ZVRPfad),
                          "Downloadaufträge (*.zvr);;Alle Dateien (*)", false);
  if (datei.isEmpty()) {
    LadenAbschliessen();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  gruppen_.TransferSteuerelementeSperren();
  const std::string ordner = ordnerVon(datei.first());
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.ZVRPfad = ordner; });
  core::EinstellungenSpeichern();
  engine_.auftragLaden(datei.first().toStdString(), [this](const core::ImportBericht&) {
    QApplication::restoreOverrideCursor();
    const bool startbereit = !engine_.laeuft();
    if (core::einstellungen()->Modus == core::Benutzermodus::Beginner && startbereit && engine_.wartenderAuftrag()) {
      tmrBeginDownload_.start();
      core::StatusMelden("Der Download wird gestartet !");
      core::StatusMelden("");
    }
    gruppen_.TransferSteuerelementeFreigeben();
    LadenAbschliessen();
  });
}

bool Auftragsbefehle::DownloadauftragSpeichernDialog() {
  const QString datei = fragen_.speichern(
      "ZVR Files speichern", QString::fromStdString(core::einstellungen()->ZVRPfad), "Downloadaufträge (*.zvr);;Alle Dateien (*)");
  if (datei.isEmpty()) return false;
  Sanduhr sanduhr;
  const bool sperren = !engine_.laeuft();
  if (sperren) gruppen_.TransferSteuerelementeSperren();
  const std::string ordner = ordnerVon(datei);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.ZVRPfad = ordner; });
  core::EinstellungenSpeichern();
  const bool gespeichert = engine_.auftragSpeichern(datei.toStdString());
  if (sperren) gruppen_.TransferSteuerelementeFreigeben();
  return gespeichert;
}

}  // namespace zelvarin::app

#pragma once
// The main window's tariff queries and their display in panel 0 of the
// status bar: one `services::Tarifabfragen` (shared with the settings dialog
// and the runs' start), whose queries run on one worker thread of its own.
//
// Created and called on the GUI thread. The panel text of every query,
// whichever thread made it, reaches the GUI thread as the queued signal
// `panelGesetzt`, in the order the queries ran, so a newer query's text
// replaces an older one's; a newer request drops an older one still waiting.
// The destructor aborts the running query and every later one (also those of
// the other owners: the program is closing) and joins the worker; texts of
// queries made later by the other owners of the queries are dropped.
#include <QObject>
#include <QString>

#include <memory>

#include "app/settings/Hintergrund.h"
#include "services/Tarifabfragen.h"

namespace zelvarin::app {

class TarifAnzeige : public QObject {
  Q_OBJECT
 public:
  explicit TarifAnzeige(platform::HttpZeitlimits limits = services::kTarifZeitlimits, QObject* eltern = nullptr);
  ~TarifAnzeige() override;

  std::shared_ptr<services::Tarifabfragen> abfragen() const { return abfragen_; }

  // `TarifAnzeigen` on the worker (the window's creation).
  void anzeigen();
  // A new account or host of the tool bar: `TarifAnzeigen` and
  // `TarifLeitungenAktualisieren` on the worker, then the settings are stored
  // (the lines arrive after the tool bar's own store).
  void kontoGewechselt();
  // The tariff update of a run's start, on the run's thread (it waits for
  // it): the remaining volume for the volume hosts, else the tariff.
  static void laufBeginn(services::Tarifabfragen& abfragen, const core::Einstellungen& konto);

 signals:
  void panelGesetzt(const QString& text);

 private:
  struct Ziel;
  std::shared_ptr<Ziel> ziel_;
  std::shared_ptr<services::Tarifabfragen> abfragen_;
  settings::Hintergrund arbeiter_;  // last member: joined first
};

}  // namespace zelvarin::app

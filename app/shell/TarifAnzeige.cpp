#include "app/shell/TarifAnzeige.h"

#include <mutex>

#include "core/base/Einstellungen.h"

namespace zelvarin::app {

// Where the queries' panel texts go; cleared by the destructor, so a query
// of the dialog or a run that ends later reaches no destroyed object.
struct TarifAnzeige::Ziel {
  std::mutex m;
  TarifAnzeige* anzeige = nullptr;
};

TarifAnzeige::TarifAnzeige(platform::HttpZeitlimits limits, QObject* eltern)
    : QObject(eltern), ziel_(std::make_shared<Ziel>()) {
  ziel_->anzeige = this;
  abfragen_ = std::make_shared<services::Tarifabfragen>(
      [ziel = ziel_](const std::string& text) {
        std::lock_guard lock(ziel->m);
        if (!ziel->anzeige) return;
        QMetaObject::invokeMethod(
            ziel->anzeige, [a = ziel->anzeige, t = QString::fromStdString(text)] { emit a->panelGesetzt(t); },
            Qt::QueuedConnection);
      },
      services::HostnameAufloesen, limits);
}

TarifAnzeige::~TarifAnzeige() {
  {
    std::lock_guard lock(ziel_->m);
    ziel_->anzeige = nullptr;
  }
  // A query that drips would hold the join up to its total time-out, once per
  // request of the worker's sequence.
  abfragen_->abbrechen();
}

void TarifAnzeige::anzeigen() {
  arbeiter_.ersetzen([abfragen = abfragen_] { abfragen->TarifAnzeigen(); });
}

void TarifAnzeige::kontoGewechselt() {
  arbeiter_.ersetzen([abfragen = abfragen_] {
    abfragen->TarifAnzeigen();
    abfragen->TarifLeitungenAktualisieren();
    core::EinstellungenSpeichern();
  });
}

void TarifAnzeige::laufBeginn(services::Tarifabfragen& abfragen, const core::Einstellungen& konto) {
  if (abfragen.VolumenTarif() != 0)
    abfragen.RestvolumenAbfragen(konto);
  else
    abfragen.TarifAbfragen(konto);
}

}  // namespace zelvarin::app

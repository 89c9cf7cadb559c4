#pragma once
// The main window's provider-dependent interface (which buttons, fields,
// menu entries and tabs a host family shows), its user mode, and the layout
// of its main tabs stored as "Page". Owned by the main window, built after
// its controls; GUI thread only. The window and its controls must outlive it.
#include <QString>

#include "app/shell/Anbieter.h"
#include "app/shell/Seitenanzeige.h"

class QTabWidget;
class QWidget;

namespace zelvarin::app {

class Hauptleiste;
class Hauptmenue;
class TransferSeite;

class Oberflaeche {
 public:
  struct Teile {
    QWidget& fenster;  // where the user-mode controls are found by name
    const Anbieter& anbieter;
    Hauptleiste& hauptleiste;
    Hauptmenue& menue;
    TransferSeite& transfer;
    QTabWidget& seiten;
    const Hauptseiten& hauptseiten;
  };
  explicit Oberflaeche(Teile teile) : t_(teile) {}

  void AnbieterOberflaeche();
  // "0" beginner, "1" full; anything else changes nothing.
  void BenutzermodusAnwenden(const QString& modus);
  void SeitenAnzeigeWiederherstellen();
  void SeitenAnzeigeSpeichern();

 private:
  Teile t_;
};

}  // namespace zelvarin::app

#pragma once
// The main menu (Datei, Sprache, Extras, Hilfe) and the tray menu `pmTray`.
// Entries carry their control names; separators that the provider families
// hide have names too. A chosen entry is reported by its name. GUI thread.
#include <QHash>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace zelvarin::app {

class Hauptmenue : public QObject {
  Q_OBJECT
 public:
  Hauptmenue(QMenuBar* leiste, QWidget* fenster);
  QAction* eintrag(const QString& name) const { return eintraege_.value(name); }
  QMenu* trayMenue() const { return tray_; }

 signals:
  void gewaehlt(const QString& name);

 private:
  QAction* neu(QMenu* menue, const QString& name, const QString& text);
  QAction* trenner(QMenu* menue, const QString& name);
  QHash<QString, QAction*> eintraege_;
  QMenu* tray_;
};

}  // namespace zelvarin::app

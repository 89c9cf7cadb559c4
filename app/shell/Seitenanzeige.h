#pragma once
// The tab layout setting "Page": one character per main tab in the fixed
// order Community, Support, Protokoll, Transferliste, Suche, Link Liste,
// Newsreader, Versionsinfo; a digit is the tab's position among all eight
// pages (hidden ones included) and means shown, "-" means hidden. GUI thread.
#include <array>
#include <string>
#include <string_view>

class QTabWidget;
class QWidget;

namespace zelvarin::app {

using Hauptseiten = std::array<QWidget*, 8>;  // the pages in the fixed order

// Applies `page` (its first eight characters); tabs with "-" or another
// character stay as they are.
void SeitenAnzeigeWiederherstellen(QTabWidget& tabs, const Hauptseiten& seiten, std::string_view page);
// The layout as "Page" holds it.
std::string SeitenAnzeigeText(const QTabWidget& tabs, const Hauptseiten& seiten);
// Shows a tab: a hidden one moves to the last position first; then it is
// made the active tab.
void SeiteZeigen(QTabWidget& tabs, QWidget* seite);
// The tab's close button: it is hidden, not freed, and `community` becomes
// active.
void SeiteSchliessen(QTabWidget& tabs, QWidget* seite, QWidget* community);

}  // namespace zelvarin::app

/*
 * Converts between the tab bar's order and visibility and a compact string, and shows or hides
 * single tabs. Pages are never removed from the tab widget, only moved and hidden, so each keeps
 * an index that the text form can record.
 */
#include "app/shell/Seitenanzeige.h"

#include <QTabBar>
#include <QTabWidget>

namespace zelvarin::app {

namespace {

void platzieren(QTabWidget& tabs, QWidget* seite, int position) {
  const int von = tabs.indexOf(seite);
  if (von < 0) return;
  const int nach = std::min(position, tabs.count() - 1);
  if (von != nach) tabs.tabBar()->moveTab(von, nach);
  // The index is looked up again because the move has changed it.
  tabs.setTabVisible(tabs.indexOf(seite), true);
}

}  // namespace

void SeitenAnzeigeWiederherstellen(QTabWidget& tabs, const Hauptseiten& seiten, std::string_view page) {
  // A shorter string leaves the remaining pages untouched.
  const std::size_t n = std::min<std::size_t>(page.size(), seiten.size());
  // Higher positions first: each lower one then pushes the others right, so
  // a layout written by SeitenAnzeigeText comes back in its order.
  for (char d = '7'; d >= '1'; --d)
    for (std::size_t i = 0; i < n; ++i)
      if (page[i] == d) platzieren(tabs, seiten[i], d - '0');
  // Position 0 comes last and also selects the page, so the first tab is active after a restore.
  for (std::size_t i = 0; i < n; ++i) {
    if (page[i] != '0') continue;
    platzieren(tabs, seiten[i], 0);
    tabs.setCurrentWidget(seiten[i]);
  }
}

std::string SeitenAnzeigeText(const QTabWidget& tabs, const Hauptseiten& seiten) {
  std::string page;
  for (QWidget* s : seiten) {
    const int i = tabs.indexOf(s);
    page += (i >= 0 && tabs.isTabVisible(i)) ? std::to_string(i) : std::string("-");
  }
  return page;
}

void SeiteZeigen(QTabWidget& tabs, QWidget* seite) {
  const int i = tabs.indexOf(seite);
  if (i < 0) return;
  if (!tabs.isTabVisible(i)) {
    // Moving to the end first keeps the order of the tabs already visible.
    tabs.tabBar()->moveTab(i, tabs.count() - 1);
    tabs.setTabVisible(tabs.count() - 1, true);
  }
  tabs.setCurrentWidget(seite);
}

void SeiteSchliessen(QTabWidget& tabs, QWidget* seite, QWidget* community) {
  const int i = tabs.indexOf(seite);
  if (i < 0 || seite == community) return;
  tabs.setTabVisible(i, false);
  tabs.setCurrentWidget(community);
}

}  // namespace zelvarin::app

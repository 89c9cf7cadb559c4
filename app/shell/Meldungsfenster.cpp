/*
 * Turns an engine dialog into a Qt message box and translates the button pressed back into the
 * engine's own enum. Two small mappings go from engine to Qt, and the switch after exec() goes the
 * other way, so a new button kind has to be added in both directions.
 */
#include "app/shell/Meldungsfenster.h"

#include <QMessageBox>

namespace zelvarin::app {

namespace {

QMessageBox::StandardButton knopfVon(core::Knopf k) {
  switch (k) {
    case core::Knopf::Ja: return QMessageBox::Yes;
    case core::Knopf::Nein: return QMessageBox::No;
    case core::Knopf::Abbrechen: return QMessageBox::Cancel;
    case core::Knopf::Ok: break;
  }
  // Ok leaves the switch by break, so a value outside the enum also ends up as Ok.
  return QMessageBox::Ok;
}

QMessageBox::Icon symbolVon(core::Dialog::Art art) {
  switch (art) {
    case core::Dialog::Art::Warnung: return QMessageBox::Warning;
    case core::Dialog::Art::Fehler: return QMessageBox::Critical;
    case core::Dialog::Art::Frage: return QMessageBox::Question;
    case core::Dialog::Art::Information: break;
  }
  return QMessageBox::Information;
}

}  // namespace

core::Knopf MeldungZeigen(QWidget* eltern, const core::Dialog& d) {
  QMessageBox box(eltern);
  box.setIcon(symbolVon(d.art));
  box.setWindowTitle(d.titel.empty() ? QStringLiteral("Zelvarin") : QString::fromStdString(d.titel));
  box.setText(QString::fromStdString(d.text));
  QMessageBox::StandardButtons knoepfe;
  // The buttons are combined as flags: a duplicate has no effect, and Qt rather than the list
  // decides their order.
  for (auto k : d.knoepfe) knoepfe |= knopfVon(k);
  box.setStandardButtons(knoepfe);
  box.setDefaultButton(knopfVon(d.standard));
  switch (box.exec()) {
    case QMessageBox::Yes: return core::Knopf::Ja;
    case QMessageBox::No: return core::Knopf::Nein;
    case QMessageBox::Cancel: return core::Knopf::Abbrechen;
    case QMessageBox::Ok: return core::Knopf::Ok;
    default: return d.standard;
  }
}

}  // namespace zelvarin::app

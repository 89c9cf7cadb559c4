#pragma once
// The power symbol of the transfer list's shut-down toggle: a ring open at
// the top with a bar through the gap, the sign machines use for "power". The
// off state draws it in the window's text colour; the on state (the toggle
// down) light on a filled highlight, so a pressed toggle reads as armed and
// never as the "cancel" of a red cross. GUI thread.
#include <QIcon>
#include <QString>

namespace zelvarin::app {

QIcon EinAusSymbol();

// The toggle's own look while it is down, in addition to the icon's: a
// sunken, filled button that no skin leaves looking like the others.
QString EinAusGedruecktBlatt();

}  // namespace zelvarin::app

#pragma once
// The check marks of the main window's language menu. Called by the main
// window's creation; GUI thread only.
#include <QObject>

namespace zelvarin::app::settings {

// The menu entries `Deutsch1`, `Englisch1`, `Lettisch1`, `Italinisch1` and
// `Polnisch1` (actions found among the children of `hauptfenster`) get the
// check mark exactly for the entry of `Sprache` ("0" to "4" in this order);
// any other value changes no mark.
void SpracheMenueSetzen(QObject& hauptfenster);

}  // namespace zelvarin::app::settings

#include "app/settings/SpracheMenue.h"

#include <QAction>

#include "core/base/Einstellungen.h"
#include "platform/text.h"

namespace zelvarin::app::settings {

void SpracheMenueSetzen(QObject& hauptfenster) {
  static constexpr const char* kEintraege[] = {"Deutsch1", "Englisch1", "Lettisch1", "Italinisch1", "Polnisch1"};
  const int n = static_cast<int>(core::einstellungen()->Sprache);
  for (int i = 0; i < 5; ++i)
    if (auto* eintrag = hauptfenster.findChild<QAction*>(kEintraege[i])) eintrag->setChecked(i == n);
}

}  // namespace zelvarin::app::settings

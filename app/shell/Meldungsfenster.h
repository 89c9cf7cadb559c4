#pragma once
// A question or message of the engine as a message box, modal to `eltern`
// (none: application-modal); returns the button chosen, or the dialog's
// default when the box was closed otherwise. GUI thread only.
#include "core/Dialog.h"

class QWidget;

namespace zelvarin::app {

core::Knopf MeldungZeigen(QWidget* eltern, const core::Dialog& d);

}  // namespace zelvarin::app

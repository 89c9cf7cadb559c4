#pragma once
// The questions and message boxes of the transfer-list commands and of the
// folder-name dialog. The tab asks through this interface only, so the main
// window shows real boxes and tests answer from a script. GUI thread only.
#include <QWidget>

#include <optional>
#include <string>

#include "core/base/Dialog.h"

namespace zelvarin::app {

class Rueckfragen {
 public:
  virtual ~Rueckfragen() = default;
  // A message box with the dialog's kind, text and buttons; the answer.
  virtual core::Knopf frage(const core::Dialog& d, QWidget* eltern) = 0;
  // The folder-name dialog with `vorschlag` preset: the entered text on OK
  // (as typed), none on cancel.
  virtual std::optional<std::string> verzeichnisname(const std::string& vorschlag, QWidget* eltern) = 0;
};

// Real message boxes and the real folder-name dialog.
class Meldungsfenster final : public Rueckfragen {
 public:
  core::Knopf frage(const core::Dialog& d, QWidget* eltern) override;
  std::optional<std::string> verzeichnisname(const std::string& vorschlag, QWidget* eltern) override;
};

// The usual forms of a dialog.
core::Dialog JaNeinFrage(std::string text);
core::Dialog Information(std::string text);
core::Dialog Fehlermeldung(std::string text);

}  // namespace zelvarin::app

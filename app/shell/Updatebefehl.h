#pragma once
// The main window's online update check: at start-up (before the event loop)
// and from "&Online Update". Owned by the main window; GUI thread only. The
// program state and the questions must outlive it.
#include <functional>
#include <string>

#include "app/shell/TfrmMain.h"

namespace zelvarin::app {

class Updatebefehl {
 public:
  Updatebefehl(Programmzustand& zustand, const TfrmMain::Rueckfragen& fragen);

  // Runs the check off the GUI thread while this thread keeps processing
  // events. True when it started the updater for a program or skins update:
  // the program must then end. `text` gets the result text.
  bool ausfuehren(const std::function<void()>& splashVerbergen, std::string* text);

 private:
  Programmzustand& zustand_;
  const TfrmMain::Rueckfragen& fragen_;
  bool laeuft_ = false;
};

}  // namespace zelvarin::app

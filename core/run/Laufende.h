#pragma once
// How a download or check run ended, with the text it ended with (its last
// dialog or status). The run returns it and announces it to its user.
#include <string>

namespace zelvarin::core {

struct Laufende {
  enum class Art {
    NichtGestartet,   // a check before the start failed
    Fertig,           // every waiting row was worked through
    Unterbrochen,     // the stop command, or a reply that stops the run
    FestplatteVoll,   // no room on a drive, or a write into a folder failed
    KeineVerbindung,  // no line could be connected
    Standby,
  };
  Art art = Art::NichtGestartet;
  std::string meldung;
};

}  // namespace zelvarin::core

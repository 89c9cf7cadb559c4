#pragma once
// Every waiting time of a download or check run, in one place. The values are
// the program's own; tests scale them down before they start a run.
#include <chrono>

namespace zelvarin::core {

using Millis = std::chrono::milliseconds;

struct Zeitvorgaben {
  // Runs and dispatcher
  Millis laufTakt{10};           // a run's poll of its shared state
  Millis pauseTakt{30};          // poll while waiting for the pause acknowledgement
  Millis startVerzoegerung{500};  // one-shot timer before a download run starts
  Millis dispatcherTakt{10};     // between two hand-out passes
  Millis stopTakt{500};          // dispatcher's poll while lines finish after a stop
  // Speed thread and disk-space watch
  Millis geschwindigkeitTakt{2000};
  Millis festplattenTakt{5000};
  // Lines
  Millis verbindungsAufbau{30000};  // connect time-out of a line
  Millis antwortFrist{60000};       // a request without a reply counts as hung
  Millis abmeldeFrist{5000};        // wait for the answer to QUIT on an old connection
  Millis wachdogTakt{500};          // watchdog's idle loop and pause acknowledgement
  Millis wachdogDurchgang{1000};    // before each reconnect pass
  Millis wachdogWarten{500};        // wait for one reconnect to finish
  Millis zuVieleVerbindungen{60000};  // back-off after "Too many connections"
  Millis rueckzugSchritt{100};      // step of that back-off (stop is seen within it)
  // Pause before the next reconnect of a line that keeps failing: the first,
  // doubled with every further failure in a row, up to the longest.
  Millis wiederholPause{1000};
  Millis wiederholPauseHoechstens{60000};
  Millis verbindungswacheTakt{1000};  // the connection watch's minute is 60 of these
  int verbindungswacheTakte = 60;
  Millis stillstand{20000};          // a receiving line without progress this long is lost
  Millis haengerPause{100};          // pauses of the hung-request clean-up
};

// The values now in force (a copy; cheap).
Zeitvorgaben zeitvorgaben();
void setzeZeitvorgaben(const Zeitvorgaben& z);
// Every duration multiplied by `faktor` (at least 1 ms each); for tests.
Zeitvorgaben skaliert(Zeitvorgaben z, double faktor);

}  // namespace zelvarin::core

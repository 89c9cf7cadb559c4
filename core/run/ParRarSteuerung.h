#pragma once
// Starts and stops the outside par/rar tool ("Tools/parnrar" beside the
// program file) with the arguments "/min /go". At most one instance runs: a
// start while the tool runs does nothing. The tool is known by its process
// id only (held as a pidfd, so a reused id can never be hit); its id is also
// kept in a file, so that a later start of the program can end an instance
// an earlier run left behind, after checking that the id still belongs to
// this tool. No process is ever looked up or signalled by name.
//
// Thread-safe; every call blocks its caller (a stop waits up to
// kBeendenFrist for the tool to end), so the app calls it on a worker.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace zelvarin::core {

class ParRarSteuerung {
 public:
  enum class Art { Gestartet, LaeuftSchon, Beendet, LiefNicht, Fehler, NichtsZuTun };
  struct Ergebnis {
    Art art;
    std::string fehler;  // German, when art is Fehler
  };

  static constexpr std::chrono::milliseconds kBeendenFrist{5000};

  // "Tools/parnrar" in the program folder.
  static std::filesystem::path standardProgramm();
  // "parnrar.pid" in the user's private runtime folder.
  static std::filesystem::path standardPidDatei();

  explicit ParRarSteuerung(std::filesystem::path programm = standardProgramm(),
                           std::filesystem::path pidDatei = standardPidDatei(),
                           std::chrono::milliseconds beendenFrist = kBeendenFrist);
  // The tool keeps running when the program ends; only the handle is closed.
  ~ParRarSteuerung();
  ParRarSteuerung(const ParRarSteuerung&) = delete;
  ParRarSteuerung& operator=(const ParRarSteuerung&) = delete;

  // The starter of the toolbar button: with `ParNRarPause` "0" starts the
  // tool unless it runs, with "1" stops it; any other value does nothing.
  Ergebnis ParRarStarten();

  // Points the control at another tool and pid file (tests use a stand-in);
  // only while no tool of this control runs.
  void setzeWerkzeug(std::filesystem::path programm, std::filesystem::path pidDatei);

  Ergebnis starten();
  // Asks the tool to end (SIGTERM) and waits for it up to kBeendenFrist.
  Ergebnis beenden();
  Ergebnis neuStarten();

  // Ends an instance an earlier run of the program left running, when the
  // id of the pid file still belongs to this tool. Beendet when one was
  // ended, LiefNicht when there was none, Fehler when it would not end.
  Ergebnis FruehereBeenden();

  bool laeuft();
  pid_t pid();  // 0 when none runs

 private:
  bool laeuftGesperrt();
  Ergebnis beendenGesperrt();
  void vergessen();

  std::filesystem::path programm_;
  std::filesystem::path pidDatei_;
  std::chrono::milliseconds beendenFrist_;
  std::mutex m_;
  pid_t pid_ = 0;
  int pidfd_ = -1;
};

}  // namespace zelvarin::core

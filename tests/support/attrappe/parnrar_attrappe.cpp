// Stands in for the par/rar tool in the tests of its control: appends
// "start <pid> <arguments...>" to the file named by ZELVARIN_ATTRAPPE_PROTOKOLL,
// waits for SIGTERM, appends "ende <pid>" and exits. With
// ZELVARIN_ATTRAPPE_TAUB set it ignores SIGTERM (a tool that will not end).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  sigset_t menge;
  sigemptyset(&menge);
  sigaddset(&menge, SIGTERM);
  const bool taub = std::getenv("ZELVARIN_ATTRAPPE_TAUB") != nullptr;
  if (taub) signal(SIGTERM, SIG_IGN);
  else sigprocmask(SIG_BLOCK, &menge, nullptr);
  const char* protokoll = std::getenv("ZELVARIN_ATTRAPPE_PROTOKOLL");
  if (!protokoll) return 2;
  std::string zeile = "start " + std::to_string(getpid());
  for (int i = 1; i < argc; ++i) zeile += std::string(" ") + argv[i];
  std::ofstream(protokoll, std::ios::app) << zeile << "\n";
  if (taub) {
    pause();  // until SIGKILL
    return 0;
  }
  int signal = 0;
  sigwait(&menge, &signal);
  std::ofstream(protokoll, std::ios::app) << "ende " << getpid() << "\n";
  return 0;
}

#pragma once
// A program a test starts as its own process, with its standard output and
// error in pipes. It is ended by its pid: at its time limit, or when the
// object goes while it still runs.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelvarin::test {

class Kindprozess {
 public:
  // Starts `argv[0]` (a path) with `argv`, in the test's environment plus
  // `umgebung` ("NAME=value", replacing a variable of that name). Throws
  // std::runtime_error when it cannot start.
  explicit Kindprozess(const std::vector<std::string>& argv, const std::vector<std::string>& umgebung = {});
  ~Kindprozess();
  Kindprozess(const Kindprozess&) = delete;
  Kindprozess& operator=(const Kindprozess&) = delete;

  void signal(int sig);

  struct Ende {
    bool vonSelbst = false;  // ended before the time limit (else it was killed)
    int rc = -1;             // exit code when it exited
    int signal = 0;          // the signal that ended it
    std::string ausgabe, fehler;
  };
  // Reads both outputs until the program has ended, at most `frist`; one
  // still running then is killed. Call once.
  Ende warten(std::chrono::milliseconds frist);

 private:
  pid_t pid_ = -1;
  int ausgabe_ = -1, fehler_ = -1;
};

}  // namespace zelvarin::test

#pragma once
// The command line of the trace route to the news host: Debian's
// `traceroute`, or `tracepath` when traceroute is not installed, with the host
// as the one argument after "--". Plain data for the protocol tab, which runs
// it as a process (never through a shell). Any thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelvarin::services {

struct TracertBefehl {
  std::string programm;  // the full path of the program
  std::vector<std::string> argumente;
};

// The full path of an executable program of that name, or no value.
using ProgrammSuche = std::function<std::optional<std::string>(const std::string& name)>;

// Searches the folders of PATH, then /usr/sbin and /sbin (where Debian puts
// traceroute, and which a user's PATH often lacks).
std::optional<std::string> ProgrammSuchen(const std::string& name);

// The command for `host`; an empty host gives the program without a target
// (it then prints its usage, which is logged like any output). No value when
// neither program is found or the host is neither empty nor a host name or an
// IP address (istHostnameOderAdresse).
std::optional<TracertBefehl> TracertBefehlBilden(const std::string& host,
                                                 const ProgrammSuche& suche = ProgrammSuchen);

}  // namespace zelvarin::services

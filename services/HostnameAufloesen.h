#pragma once
// The first IPv4 address of a host name, as the tariff queries decide the
// host group by it. Blocks for the time of the system's name look-up; any
// thread.
#include <functional>
#include <optional>
#include <string>

namespace zelvarin::services {

// The first IPv4 address the system's resolver gives for `hostName`, in
// dotted decimal; no value when the name does not resolve. An empty name
// stands for this machine (its own host name is resolved).
std::optional<std::string> HostnameAufloesen(const std::string& hostName);

using Aufloeser = std::function<std::optional<std::string>(const std::string& hostName)>;

}  // namespace zelvarin::services

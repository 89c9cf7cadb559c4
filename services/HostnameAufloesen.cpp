/*
 * Asks the system's resolver for a host name and returns the first IPv4 address as text; failures
 * at any step give no value.
 */
#include "services/HostnameAufloesen.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace zelvarin::services {

namespace {

// The name of this machine, or an empty text.
std::string eigenerName() {
  // The last byte is withheld from gethostname and stays 0, as a truncated name may come without
  // its terminator.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

std::optional<std::string> HostnameAufloesen(const std::string& hostName) {
  if (hostName.empty()) {
    // No name asks for this machine's own entry.
    const std::string eigener = eigenerName();
    // Recurses one level at most, since the name passed on is not empty.
    return eigener.empty() ? std::nullopt : HostnameAufloesen(eigener);
  }
  addrinfo hinweis{};
  // Limits the answers to IPv4, which the cast to sockaddr_in below relies on.
  hinweis.ai_family = AF_INET;
  hinweis.ai_socktype = SOCK_STREAM;
  addrinfo* liste = nullptr;
  if (getaddrinfo(hostName.c_str(), nullptr, &hinweis, &liste) != 0 || !liste) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  const auto* a = reinterpret_cast<const sockaddr_in*>(liste->ai_addr);
  const bool ok = inet_ntop(AF_INET, &a->sin_addr, text, sizeof text) != nullptr;
  freeaddrinfo(liste);
  if (!ok) return std::nullopt;
  return std::string(text);
}

}  // namespace zelvarin::services

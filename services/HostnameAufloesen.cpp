#include "services/HostnameAufloesen.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace zelvarin::services {

std::optional<std::string> HostnameAufloesen(const std::string& hostName) {
  if (hostName.empty()) return std::nullopt;
  addrinfo hinweis{};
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

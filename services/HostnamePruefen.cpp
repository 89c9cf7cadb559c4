/*
 * Accepts a text as a host if it parses as an IPv4 or IPv6 address, or else if each of its
 * dot-separated labels passes istLabel().
 */
#include "services/HostnamePruefen.h"

#include <arpa/inet.h>

#include <string>

namespace zelvarin::services {
namespace {

constexpr std::size_t kLaengsterName = 253;
constexpr std::size_t kLaengstesLabel = 63;

bool istIpAdresse(const std::string& host) {
  in_addr a4;
  in6_addr a6;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

// The ranges are written out so that the locale has no influence; bytes of non-ASCII characters
// fail.
bool istLabelZeichen(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool istLabel(std::string_view label) {
  if (label.empty() || label.size() > kLaengstesLabel) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label)
    if (!istLabelZeichen(c)) return false;
  return true;
}

}  // namespace

bool istHostnameOderAdresse(std::string_view host) {
  if (host.empty()) return false;
  if (istIpAdresse(std::string(host))) return true;
  // One final dot is dropped before the length test; a second one leaves an empty label and fails.
  if (host.back() == '.') host.remove_suffix(1);
  if (host.empty() || host.size() > kLaengsterName) return false;
  for (std::size_t anfang = 0;;) {
    const std::size_t punkt = host.find('.', anfang);
    // At the last label punkt is npos and the count is huge, which substr cuts to the rest. "a..b"
    // fails at its empty second label.
    if (!istLabel(host.substr(anfang, punkt - anfang))) return false;
    if (punkt == std::string_view::npos) return true;
    anfang = punkt + 1;
  }
}

}  // namespace zelvarin::services

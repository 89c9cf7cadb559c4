#pragma once
// Whether a text may be handed to an outside tool as its target host: a
// dotted IPv4 address, an IPv6 address, or a host name of letters, digits and
// hyphens in dot-separated labels (none empty, none beginning or ending with a
// hyphen, at most 63 characters each, 253 in all, one final dot allowed). So
// nothing that a tool could read as an option ("-x") or a shell as a command
// separator (";", blanks, quotes) passes. Any thread.
#include <string_view>

namespace zelvarin::services {

bool istHostnameOderAdresse(std::string_view host);

}  // namespace zelvarin::services

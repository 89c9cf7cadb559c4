#pragma once
// The accounts and addresses of the NZB pool and the link list: the index
// FTP account, the link-list FTP account, the web search's base address and
// the partner site's hand-shake values. They are settings (key "NZBPool\")
// whose built-in defaults are created when missing. Any thread.
#include <string>
#include <string_view>

#include "platform/ftp.h"

namespace zelvarin::services {

inline constexpr std::string_view kSchluesselNzbPool = "Software\\Usenet\\Zelvarn\\NZBPool\\";

struct NzbPoolKonten {
  platform::FtpKonto index;      // the pool index's server, always port 21
  platform::FtpKonto linkliste;  // the shared link list's server, always port 21
  std::string suchBasis;         // the web search, without "/search?q="
  std::string partnerBasis;      // the partner site, without "/zelv.php"
  std::string partnerHost;       // an address holding this (any letter case) goes through the hand-shake
  std::string partnerKonstante;  // 32 characters appended to the site's answer before hashing
};

// Reads "IndexHost", "IndexBenutzer", "IndexPasswort", "LinkHost",
// "LinkBenutzer", "LinkPasswort", "SuchBasis", "PartnerBasis", "PartnerHost"
// and "PartnerKonstante".
NzbPoolKonten NzbPoolKontenLesen();

}  // namespace zelvarin::services

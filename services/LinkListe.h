#pragma once
// The link list: the shared list of web sites on the link-list FTP account
// ("Linkliste", a ";" table of category, address, description and country),
// the user's favourites file, adding a link to either, the check that a link
// may be opened and the partner site's hand-shake. The FTP and HTTP calls
// block and belong on a worker thread; the rest is plain functions.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp.h"
#include "platform/http.h"
#include "services/PoolRueckmeldung.h"

namespace zelvarin::services {

inline constexpr const char* kLinklisteDatei = "Linkliste";
inline constexpr const char* kFavoriten = "Favoriten";

struct Link {
  std::string kategorie, adresse, beschreibung, land;
  bool operator==(const Link&) const = default;
};

// The picture of a country in the main window's image list (74 to 79; 74 for any other text).
int LandBildIndex(std::string_view land);
// The links of a table's text whose category is one of `kategorien` (compared exactly), in file order.
std::vector<Link> LinksLesen(std::string_view cp1252, const std::vector<std::string>& kategorien);
// The four categories of the shared list.
const std::vector<std::string>& LinklisteKategorien();

// The favourites of `datei`; first moves a file at the older place `alt`
// over it. Missing files give none.
std::vector<Link> FavoritenLaden(const std::filesystem::path& datei, const std::filesystem::path& alt);

// The first failing check of the add-link panel's fields, as its message.
std::optional<std::string> LinkPruefen(const Link& link);

// Fetches the shared list; none when that failed (the status says why).
std::optional<std::vector<Link>> LinklisteHolen(const platform::FtpKonto& konto, const platform::FtpZeitlimits& limits,
                                                PoolRueckmeldung& r);
// Stores a checked link: a favourite in `favoriten`, any other into the
// shared list (fetched, appended, replaced on the server). True when stored.
bool LinkHinzufuegen(const Link& link, const std::filesystem::path& favoriten, const platform::FtpKonto& konto,
                     const platform::FtpZeitlimits& limits, PoolRueckmeldung& r);

// True for an http or https address, the only ones a link opens.
bool LinkOeffnenErlaubt(std::string_view adresse);
// True when the address holds the partner's host name (ignoring case).
bool IstPartnerAdresse(std::string_view adresse, std::string_view partnerHost);
// The hand-shake's hash input: the answer with every line break as CR LF,
// then the constant.
std::string PartnerHashEingabe(std::string_view antwort, std::string_view konstante);
// The hand-shake: POSTs to basis + "/zelv.php?request=ip" and gives
// basis + "/zelv.php?id=" + hash(answer and constant); none when the request
// failed (`fehler` says why).
std::optional<std::string> PartnerAdresse(platform::HttpKlient& http, std::string_view basis,
                                          std::string_view konstante,
                                          const std::function<std::string(std::string_view)>& hash,
                                          std::string* fehler = nullptr, const platform::HttpZeitlimits& limits = {});

}  // namespace zelvarin::services

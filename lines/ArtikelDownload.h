#pragma once
// Fetches one article on one line: HEAD, then in download mode BODY into the
// article cache. The body is written under a temporary name and renamed when
// it is complete, so a cache file always holds a whole article.
#include <atomic>
#include <filesystem>
#include <string>

#include "core/run/LeitungsPool.h"
#include "lines/LeitungsKlient.h"

namespace zelvarin::lines {

// The line's log target: its number with two digits.
std::string leitungsPrefix(int nummer);

// The temporary name a body is written to before it counts as cached.
std::filesystem::path teilDatei(const std::filesystem::path& cacheDatei, int leitung);

// What the lines of a run learn about the server, shared by all of them.
struct ServerWissen {
  // The server answered HEAD with 500 (command not recognised): downloads
  // ask for the body alone.
  std::atomic<bool> ohneKopf{false};
};

// The whole article work of one hand-out, with its log lines and the line's
// flags; never throws. The caller lowers the line's count of running
// downloads and reports the outcome.
core::ArtikelErgebnis DownloadArtikel(Leitung& leitung, const core::ArtikelAuftrag& auftrag, ServerWissen& server);

}  // namespace zelvarin::lines

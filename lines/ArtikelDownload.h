#pragma once
// Fetches one article on one line: HEAD, then in download mode BODY into the
// sink that the hand-out's place (core's ArtikelAblage) gives.
#include <atomic>
#include <filesystem>
#include <string>

#include "core/run/Laufzustand.h"
#include "core/run/LeitungsPool.h"
#include "lines/LeitungsKlient.h"

namespace zelvarin::lines {

// What the lines of a run learn about the server, shared by all of them.
struct ServerWissen {
  // The server answered HEAD with 500 (command not recognised): downloads
  // ask for the body alone.
  std::atomic<bool> ohneKopf{false};
};

// The whole article work of one hand-out, with its log lines and the line's
// flags; never throws. It ends early when the run `lauf` stops, and reports a
// reply that stops the run in its outcome. The caller lowers the line's count
// of running downloads and reports the outcome.
core::ArtikelErgebnis DownloadArtikel(Leitung& leitung, const core::ArtikelAuftrag& auftrag, ServerWissen& server,
                                      const core::Laufzustand& lauf);

}  // namespace zelvarin::lines

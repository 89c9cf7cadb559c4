#pragma once
// The NZB pool's operations over FTP: listing the pools of the index, the day
// and the whole search, uploads into today's folder, fetching result rows
// into the transfer list, reading and writing ratings and registering a new
// pool. Each call blocks and belongs on a worker thread; one runs at a time.
// `abbrechen` may be called from any thread: it ends the running loop
// between two files or two days and cuts a running transfer short. The
// caller clears the request with `beginnen` on its own thread before it
// hands an operation to the worker, so an abort pressed right after the
// start is never lost and one left from before never stops the next.
//
// Files the index, a rating or the link list hold are replaced on the server
// by storing under a temporary name and renaming, so a failed store leaves
// the old file whole. Local files go to a private temporary folder
// (`NZBPoolTempDatei`) under names made safe by the name sanitiser.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ftp.h"
#include "services/NzbPoolFormate.h"
#include "services/PoolRueckmeldung.h"

namespace zelvarin::services {

// The private temporary folder of the pool's files (mode 0700, made once per
// process); empty when none could be made.
std::filesystem::path NZBPoolTempDatei();
// Removes that folder when it exists (the main window's close). Errors are ignored.
void NZBPoolTempLoeschen();

enum class HochladenAusgang { KeineVerbindung = -1, Hochgeladen = 0, Fehlgeschlagen = 1, NichtsVerarbeitet = 3 };
enum class BewertungAusgang { Gespeichert, Fehlgeschlagen, KeineVerbindung, KeinText };

class NzbPool {
 public:
  explicit NzbPool(platform::FtpKonto indexKonto, platform::FtpZeitlimits limits = {});

  void beginnen();
  void abbrechen();
  bool abbruchVerlangt() const { return abbruch_.load(); }

  // The pool index; none when it could not be fetched (the status says why).
  std::optional<std::vector<PoolEintrag>> PoolIndexLaden(PoolRueckmeldung& r);
  // Appends `neu` to the index as fetched now and replaces it on the server;
  // the new index, or none (a box and the status say why).
  std::optional<std::vector<PoolEintrag>> PoolIndexErweitern(const PoolEintrag& neu, PoolRueckmeldung& r);

  // Lists one day folder; rows go to `r.ergebnisse`.
  void PoolTagSuche(const PoolEintrag& pool, const std::string& ordner, const std::string& suchworte,
                    PoolRueckmeldung& r);
  // Lists the folders of `tage` days back up to `heute`, oldest first.
  void PoolGesamtSuche(const PoolEintrag& pool, int tage, std::chrono::sys_days heute, const std::string& suchworte,
                       PoolRueckmeldung& r);

  // Uploads the files into the folder `heute` of the pool, skipping any whose
  // name a listed name of that folder holds (ignoring case).
  HochladenAusgang NZBHochladen(const PoolEintrag& pool, const std::vector<std::filesystem::path>& dateien,
                                const std::string& heute, PoolRueckmeldung& r);

  // Blocks until the fetched NZB file has been imported into the transfer list.
  using Importieren = std::function<void(const std::filesystem::path&)>;
  // Fetches the rows, each from the pool its "Server" names (else from
  // `aktuell`), and imports them; `aktuell` becomes the pool of the last row.
  // The indexes of the rows whose tick goes (those that were tried).
  std::vector<std::size_t> NZBZumDownload(const std::vector<PoolErgebnis>& zeilen,
                                          const std::vector<PoolEintrag>& index, PoolEintrag& aktuell,
                                          const Importieren& importieren, PoolRueckmeldung& r);

  // The text of the rating memo after reading the ratings of the rows that
  // have one: the last pool's description, replaced by the rating file when
  // it could be read.
  std::string BewertungLesen(const std::vector<PoolErgebnis>& zeilen, const std::vector<PoolEintrag>& index,
                             PoolEintrag& aktuell, PoolRueckmeldung& r);
  // Appends a block to the rating file `bewertungDatei` ("day/name.txt") of
  // pool `poolName`. Only a "not there" reply starts a new file.
  BewertungAusgang BewertungSchreiben(const std::string& bewertungDatei, const std::string& poolName,
                                      const std::string& text, const std::vector<PoolEintrag>& index,
                                      PoolEintrag& aktuell, PoolRueckmeldung& r);

 private:
  class Sitzung;
  // Logs in under the status text; none when it failed.
  std::unique_ptr<Sitzung> verbinden(const platform::FtpKonto& konto, const std::string& statusText,
                                     PoolRueckmeldung& r);
  std::optional<std::string> indexHolen(platform::FtpKlient& ftp, PoolRueckmeldung& r, bool mitMeldung);
  void tagListen(platform::FtpKlient& ftp, const std::string& ordner, const PoolSuchworte& worte,
                 const std::string& poolName, PoolRueckmeldung& r);

  platform::FtpKonto indexKonto_;
  platform::FtpZeitlimits limits_;
  std::atomic<bool> abbruch_{false};
  std::mutex m_;
  platform::FtpKlient* laufend_ = nullptr;  // guarded by m_
};

}  // namespace zelvarin::services

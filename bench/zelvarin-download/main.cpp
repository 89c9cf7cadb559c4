// zelvarin-download: the engine without a window. Imports NZB files into a
// transfer list and runs a download run (or a check run) with the real lines,
// dispatcher and decoders; every question of the run gets its default answer.
//
//   zelvarin-download --host H --port P [--tls] [--ca FILE] [--user U --pass-file F]
//                     [--lines N] [--check] [--list] [--out DIR] [--cache DIR]
//                     [--store DIR] NZB...
//
// Prints one line per row (status, name, folder) and a last line
//   rows=N ok=N failed=N bytes=N seconds=S MBps=X cpu_s=C
// A bad argument or an unreachable server: one line on stderr, exit code 2.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateiDecodieren.h"
#include "core/DownloadCenter.h"
#include "core/Downloadstatus.h"
#include "core/Einstellungen.h"
#include "core/NzbImport.h"
#include "core/Oberflaeche.h"
#include "core/TransferListe.h"
#include "core/ZeilenTexte.h"
#include "lines/Leitungen.h"
#include "platform/net.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using namespace zelvarin;

namespace {

// The parsed command line. An empty string means the option was not given, and main then picks its
// own default or leaves the feature off.
struct Optionen {
  std::string host;
  int port = 0;
  bool tls = false;
  std::string ca;
  std::string user;
  std::string passDatei;
  int lines = 20;
  bool check = false;
  bool list = false;
  std::string out, cache, store;
  std::vector<std::string> nzb;
};

// Not derived from std::exception. Only the first try block in main catches it, so functions that
// throw it must be called from there.
struct Fehler {
  std::string text;
};

[[noreturn]] void abbruch(const std::string& text) {
  std::cerr << "zelvarin-download: " << text << "\n";
  std::exit(2);
}

// Both limits are inclusive: for a port, 1 and 65535 pass while 0 and 65536 are refused. The range
// check comes before the cast, so the conversion to int can't lose digits.
int zahl(const std::string& name, const std::string& wert, int min, int max) {
  const auto z = text::parseInt(wert);
  if (!z || *z < min || *z > max)
    throw Fehler{name + " erwartet eine Zahl von " + std::to_string(min) + " bis " + std::to_string(max) + ": " +
                 wert};
  return static_cast<int>(*z);
}

// Reads all arguments first and checks their combination afterwards, so options may come in any
// order and NZB files may stand between them.
Optionen lesen(int argc, char** argv) {
  Optionen o;
  bool portGesetzt = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances the loop's own index, so the value isn't read again as an option. It takes the next
    // argument whatever it looks like: after --out, the word --tls becomes a folder name.
    auto wert = [&]() -> std::string {
      if (i + 1 >= argc) throw Fehler{a + " braucht einen Wert"};
      return argv[++i];
    };
    // The test for unknown options must stay behind all known ones, and the NZB case last. An
    // argument with a single dash counts as a file name and is refused below if no such file
    // exists.
    if (a == "--host") o.host = wert();
    else if (a == "--port") o.port = zahl(a, wert(), 1, 65535), portGesetzt = true;
    else if (a == "--tls") o.tls = true;
    else if (a == "--ca") o.ca = wert();
    else if (a == "--user") o.user = wert();
    else if (a == "--pass-file") o.passDatei = wert();
    else if (a == "--lines") o.lines = zahl(a, wert(), 1, core::kMaxLeitungen);
    else if (a == "--check") o.check = true;
    else if (a == "--list") o.list = true;
    else if (a == "--out") o.out = wert();
    else if (a == "--cache") o.cache = wert();
    else if (a == "--store") o.store = wert();
    else if (a.rfind("--", 0) == 0) throw Fehler{"unbekannte Option " + a};
    else o.nzb.push_back(a);
  }
  if (o.nzb.empty()) throw Fehler{"keine NZB-Datei angegeben"};
  // Listing never contacts a server, so host and port are required only for a real run.
  if (!o.list) {
    if (o.host.empty()) throw Fehler{"--host fehlt"};
    if (!portGesetzt) throw Fehler{"--port fehlt"};
  }
  if (!o.user.empty() && o.passDatei.empty()) throw Fehler{"--user braucht --pass-file"};
  if (o.user.empty() && !o.passDatei.empty()) throw Fehler{"--pass-file braucht --user"};
  if (!o.ca.empty() && !fs::is_regular_file(o.ca)) throw Fehler{"CA-Datei nicht lesbar: " + o.ca};
  for (const auto& n : o.nzb)
    if (!fs::is_regular_file(n)) throw Fehler{"NZB-Datei nicht gefunden: " + n};
  return o;
}

// Only the first line counts. An empty file gives an empty password, and spaces are kept as they
// are.
std::string passwortLesen(const std::string& datei) {
  std::ifstream in(datei, std::ios::binary);
  if (!in) throw Fehler{"Passwortdatei nicht lesbar: " + datei};
  std::string zeile;
  std::getline(in, zeile);
  // getline leaves the carriage return of a file with Windows line ends, which would otherwise
  // become part of the password.
  if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
  return zeile;
}

// Answers every question with its default and keeps the dialog texts, so the
// ending of the run can be told.
class Stumm final : public core::Oberflaeche {
 public:
  void statusSetzen(const std::string&) override {}
  void memoZeile(int, const std::string&) override {}
  void memoLeeren(int) override {}
  // Returns at once, so a question never holds up the run. The text is stored under the lock that
  // gesagt takes too.
  core::Knopf dialog(const core::Dialog& d) override {
    std::lock_guard lock(mutex_);
    texte_.push_back(d.text);
    return d.standard;
  }
  // Looks for teil anywhere in the dialogs so far, so callers can test for a fixed phrase inside a
  // longer message.
  bool gesagt(std::string_view teil) const {
    std::lock_guard lock(mutex_);
    for (const auto& t : texte_)
      if (t.find(teil) != std::string::npos) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texte_;
};

// The ports the lines may use: the given port, with TLS as asked.
lines::Portzyklus portzyklus(const Optionen& o) {
  lines::Portzyklus z = lines::kStandardPortzyklus;
  for (const auto& e : z)
    if (e.port == o.port && e.tls == o.tls) return z;
  // Reached only when the standard table lacks this pair of port and TLS. The pair then replaces
  // entry 3 with TLS or entry 0 without, and the other entries stay.
  z[o.tls ? 3 : 0] = {o.port, o.tls};
  return z;
}

// Opens one connection and drops it again, so a wrong address ends the program with a clear
// message before any line starts.
void erreichbar(const Optionen& o, const std::shared_ptr<platform::TlsKontext>& tls) {
  try {
    platform::NetStream s;
    platform::NetZeitlimits limits;
    limits.verbinden = std::chrono::seconds(10);
    s.verbinden(o.host, std::to_string(o.port), limits, o.tls ? tls : nullptr);
  } catch (const std::exception& e) {
    abbruch("Server " + o.host + ":" + std::to_string(o.port) + " nicht erreichbar: " + e.what());
  }
}

// User plus system time of the whole process, all threads included, so the result can exceed the
// elapsed time. 2 s and 500,000 µs become 2.5.
double cpuSekunden() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(r.ru_utime) + s(r.ru_stime);
}

// Always prints the given number of decimals: 1.23456 with three becomes 1.235.
std::string fest(double wert, int stellen) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(stellen);
  s << wert;
  return s.str();
}

}  // namespace

constexpr const char* kAufruf =
    "Aufruf: zelvarin-download --host H --port P [--tls] [--ca DATEI] [--user U --pass-file DATEI]\n"
    "                          [--lines N] [--check] [--list] [--out ORDNER] [--cache ORDNER]\n"
    "                          [--store ORDNER] NZB...\n"
    "Lädt die Einträge der NZB-Dateien über N Leitungen (1 bis 20) und decodiert sie nach ORDNER;\n"
    "--check prüft nur, ob alle Artikel noch vorhanden sind, --list zeigt nur die Einträge.\n";

int main(int argc, char** argv) {
  // Looked for before anything is parsed, so help works even beside invalid or missing arguments.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::cout << kAufruf;
      return 0;
    }
  }
  Optionen o;
  std::string passwort;
  try {
    o = lesen(argc, argv);
    if (!o.passDatei.empty()) passwort = passwortLesen(o.passDatei);
  } catch (const Fehler& f) {
    abbruch(f.text);
  }

  // Never the user's own store: a temporary one unless --store is given.
  std::error_code ec;
  // Filled only when the folder is created here. The cleanup at the end tests it, so a folder
  // given with --store is never deleted.
  fs::path temp;
  fs::path store = o.store;
  if (store.empty()) {
    char muster[] = "/tmp/zelvarin-download-XXXXXX";
    if (!mkdtemp(muster)) abbruch("kein temporärer Ordner");
    temp = store = muster;
  }
  fs::create_directories(store, ec);
  // Both variables must be set before the settings are first touched below, so that lookups
  // through them end up in the chosen store.
  setenv("XDG_CONFIG_HOME", (store / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (store / "data").c_str(), 1);
  // Made absolute so that the folder doesn't depend on the working directory later on.
  const fs::path out = fs::absolute(o.out.empty() ? fs::path("zelvarin-download") : fs::path(o.out));
  const fs::path cache = o.cache.empty() ? store / "Cache" : fs::absolute(o.cache);

  // main keeps its own reference, because it asks after the run which dialogs appeared.
  auto ui = std::make_shared<Stumm>();
  core::setzeOberflaeche(ui);
  core::aendereEinstellungen([&](core::Einstellungen& e) {
    e.HostName = o.host;
    e.Port = o.port;
    e.PortSSL = "1";  // keep the given port
    e.Username = o.user;
    e.Password = passwort;
    e.TarifLeitungen = o.lines;
    e.DownloadVerzeichnis = out.string();
    e.CacheVerzeichnis = cache.string();
    e.DownloadCenter = "0";  // finished rows stay listed for the report
    e.ParNRar = "0";
  });

  core::TTransferListe liste;
  for (const auto& n : o.nzb) {
    const auto r = core::NZBLaden(liste, fs::path(n));
    // One unreadable file ends the program before any download starts, even if earlier files were
    // imported.
    if (!r.gelesen) abbruch("NZB-Datei nicht lesbar: " + n + (r.fehler.empty() ? "" : ": " + r.fehler));
  }
  // This copy of the row pointers is taken before the run and used for the report. It also keeps
  // the rows alive, so their addresses remain valid as keys in urteil.
  const auto zeilen = liste.Items();

  int rc = 0;
  if (o.list) {
    for (const auto& z : zeilen)
      std::cout << z->Name() << "\t" << core::TeileText(z->Teile()) << "\t" << core::GroesseText(z->Groesse())
                << "\t" << z->Verzeichnis() << "\n";
  } else {
    std::shared_ptr<platform::TlsKontext> tls;
    try {
      if (o.tls) tls = std::make_shared<platform::TlsKontext>(o.ca);
    } catch (const std::exception& e) {
      abbruch(std::string("TLS nicht einsetzbar: ") + e.what());
    }
    // Runs before the pool exists and before the clock starts, so the probe is not part of the
    // reported time.
    erreichbar(o, tls);

    lines::LeitungenOptionen lo;
    lo.ports = portzyklus(o);
    lo.tls = tls;
    lines::Leitungen pool(lo);
    core::LaufUmgebung umgebung;
    umgebung.festplattenWache = true;
    // A check run sets its rows waiting again after its summary; the report
    // shows the verdict each row had.
    std::mutex urteilMutex;
    // Holds the latest verdict per row; a later one for the same row replaces it.
    std::map<const core::TTransferListeItem*, core::ItemStatus> urteil;
    umgebung.zeileNeuZeichnen = [&](const core::TransferItemPtr& z) {
      // The status is read once, so the value tested and the value stored are the same even if the
      // row changes meanwhile.
      const auto status = z->Status();
      if (status == core::kPruefungErfolgreich || status == core::kPruefungFehlgeschlagen) {
        std::lock_guard lock(urteilMutex);
        urteil[z.get()] = status;
      }
    };
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSekunden();
    {
      // The inner block destroys the DownloadCenter before the clock is read, so its shutdown
      // counts towards the seconds and the CPU time.
      core::DownloadCenter dc(liste, pool, umgebung);
      o.check ? dc.PruefungStarten() : dc.DownloadStarten();
    }
    const double sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSekunden() - cpuStart;

    std::uint64_t bytes = 0;
    // Lines are numbered from 1. The sum runs over all possible lines, not just the number asked
    // for.
    for (int n = 1; n <= core::kMaxLeitungen; ++n) bytes += pool.stand(n).bytes;
    int ok = 0;
    for (const auto& z : zeilen) {
      auto status = z->Status();
      // In a check run the remembered verdict replaces the status the row was reset to; a row
      // without a verdict shows its current status.
      if (auto it = urteil.find(z.get()); o.check && it != urteil.end()) status = it->second;
      // Only these two states count as success. Every other one, including a row that was never
      // started, adds to failed in the last line.
      if (status == core::kDownloadErfolgreich || status == core::kPruefungErfolgreich) ++ok;
      std::cout << status << "\t" << z->Name() << "\t" << z->Verzeichnis() << "\n";
    }
    // MBps divides by 1,048,576: 104,857,600 bytes in 8 seconds print as 12.5. A run of zero
    // seconds prints 0.0 instead of dividing by zero.
    std::cout << "rows=" << zeilen.size() << " ok=" << ok << " failed=" << (zeilen.size() - ok)
              << " bytes=" << bytes << " seconds=" << fest(sekunden, 3)
              << " MBps=" << fest(sekunden > 0 ? static_cast<double>(bytes) / 1048576.0 / sekunden : 0, 1)
              << " cpu_s=" << fest(cpu, 2) << "\n";
    // The phrase must match the engine's dialog text, because this is how a run without any
    // connected line is recognised. The report is still printed, and only the exit code changes;
    // failed rows alone leave it at 0.
    if (ui->gesagt("keine Verbindung zu den Usenetservern")) {
      std::cerr << "zelvarin-download: keine Leitung konnte verbunden werden (" << o.host << ":" << o.port << ")\n";
      rc = 2;
    }
  }
  // The error code overload lets a failed cleanup pass without changing the exit code.
  if (!temp.empty()) fs::remove_all(temp, ec);
  return rc;
}

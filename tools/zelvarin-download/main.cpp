// zelvarin-download: the engine without a window. Imports NZB files into a
// transfer list and runs a download run (or a check run) with the real lines,
// dispatcher and decoders; every question of the run gets its default answer.
//
//   zelvarin-download --host H --port P [--tls] [--ca FILE] [--user U --pass-file F]
//                     [--lines N] [--check] [--list] [--out DIR] [--cache DIR]
//                     [--store DIR] NZB...
//
// Prints one line per row (status, name, folder; control characters and "\"
// written as C escapes) and a last line
//   rows=N ok=N failed=N bytes=N seconds=S MBps=X cpu_s=C
// A bad argument, an unreachable server, or a run that could not do its job
// (it could not start, ran out of disk, found no line, was stopped): one line
// on stderr, exit code 2. SIGINT and SIGTERM stop the run; the driver reports
// as usual, removes its temporary store and ends by the signal.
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

#include "Signalwache.h"
#include "core/base/Einstellungen.h"
#include "core/queue/TransferListe.h"
#include "core/queue/ZeilenTexte.h"
#include "core/base/Logging.h"
#include "core/run/Engine.h"
#include "core/run/Ereignisse.h"
#include "lines/Leitungen.h"
#include "platform/net.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using namespace zelvarin;

namespace {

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

struct Fehler {
  std::string text;
};

// The temporary store (and the cache inside it), removed at every end.
class TempAblage {
 public:
  static fs::path anlegen() {
    const char* tmp = std::getenv("TMPDIR");
    std::string muster = (fs::path(tmp && *tmp ? tmp : "/tmp") / "zelvarin-download-XXXXXX").string();
    std::lock_guard lock(mutex_);
    if (!mkdtemp(muster.data())) return {};
    return pfad_ = muster;
  }
  static void entfernen() {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    if (!pfad_.empty()) fs::remove_all(pfad_, ec);
    pfad_.clear();
  }

 private:
  static inline std::mutex mutex_;
  static inline fs::path pfad_;
};

[[noreturn]] void abbruch(const std::string& text) {
  std::cerr << "zelvarin-download: " << text << "\n";
  TempAblage::entfernen();
  std::exit(2);
}

// A name as one field of the one-line-per-row output: control characters (a
// tab or line break in a subject, a terminal escape) and the backslash become
// C escapes, so each row stays one line and its fields stay apart.
std::string zeigbar(std::string_view text) {
  std::string aus;
  char puffer[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto naechstes = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\\') aus += "\\\\";
    else if (c == '\t') aus += "\\t";
    else if (c == '\n') aus += "\\n";
    else if (c == '\r') aus += "\\r";
    else if (c < 0x20 || c == 0x7f) std::snprintf(puffer, sizeof puffer, "\\x%02x", c), aus += puffer;
    else if (c == 0xc2 && naechstes >= 0x80 && naechstes <= 0x9f)  // C1 controls, U+0080..U+009F
      std::snprintf(puffer, sizeof puffer, "\\u%04x", naechstes), aus += puffer, ++i;
    else aus += static_cast<char>(c);
  }
  return aus;
}

int zahl(const std::string& name, const std::string& wert, int min, int max) {
  const auto z = platform::parseInt(wert);
  if (!z || *z < min || *z > max)
    throw Fehler{name + " erwartet eine Zahl von " + std::to_string(min) + " bis " + std::to_string(max) + ": " +
                 wert};
  return static_cast<int>(*z);
}

Optionen lesen(int argc, char** argv) {
  Optionen o;
  bool portGesetzt = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto wert = [&]() -> std::string {
      if (i + 1 >= argc) throw Fehler{a + " braucht einen Wert"};
      return argv[++i];
    };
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

std::string passwortLesen(const std::string& datei) {
  std::ifstream in(datei, std::ios::binary);
  if (!in) throw Fehler{"Passwortdatei nicht lesbar: " + datei};
  std::string zeile;
  std::getline(in, zeile);
  if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
  return zeile;
}

// The driver as the engine's user: it shows nothing and answers every
// question with its default (the run says itself how it ended). It keeps the
// verdict of each checked row, since a check run sets its rows waiting again
// after its summary, and takes up a signal that came before the run had set
// its state running at the run's restart point.
class Treiber final : public core::Ereignisse {
 public:
  explicit Treiber(const Signalwache& wache) : wache_(wache) {}

  void zeileGeaendert(const core::TransferItemPtr& z) override {
    const auto status = z->Status();
    if (status != core::kPruefungErfolgreich && status != core::kPruefungFehlgeschlagen) return;
    std::lock_guard lock(mutex_);
    urteil_[z.get()] = status;
  }
  void phase(core::LaufPhase phase) override {
    if (phase != core::LaufPhase::Arbeitet || !wache_.signal()) return;
    std::lock_guard lock(mutex_);
    if (laufend_) laufend_->abbrechen();
  }

  // The engine whose run a signal stops; nullptr once it is gone.
  void setzeLauf(core::Engine* lauf) {
    std::lock_guard lock(mutex_);
    laufend_ = lauf;
  }
  // The status row `z` ended with: its verdict when it was checked.
  core::ItemStatus endstatus(const core::TransferItemPtr& z, bool pruefung) const {
    std::lock_guard lock(mutex_);
    const auto it = urteil_.find(z.get());
    return pruefung && it != urteil_.end() ? it->second : z->Status();
  }

 private:
  const Signalwache& wache_;
  mutable std::mutex mutex_;
  core::Engine* laufend_ = nullptr;
  std::map<const core::TTransferListeItem*, core::ItemStatus> urteil_;
};

// The ports the lines may use: the given port, with TLS as asked.
lines::Portzyklus portzyklus(const Optionen& o) {
  lines::Portzyklus z = lines::kStandardPortzyklus;
  for (const auto& e : z)
    if (e.port == o.port && e.tls == o.tls) return z;
  z[o.tls ? 3 : 0] = {o.port, o.tls};
  return z;
}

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

double cpuSekunden() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(r.ru_utime) + s(r.ru_stime);
}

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
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::cout << kAufruf;
      return 0;
    }
  }
  // Before any thread: they all inherit the blocked signals.
  Signalwache wache([](int sig) {
    TempAblage::entfernen();
    Signalwache::weitergeben(sig);
  });
  // A signal before the run ends the driver as soon as it gets there.
  const auto signalAbwarten = [&wache] {
    if (const int sig = wache.signal()) {
      TempAblage::entfernen();
      Signalwache::weitergeben(sig);
    }
  };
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
  fs::path store = o.store;
  if (store.empty()) {
    store = TempAblage::anlegen();
    if (store.empty()) abbruch("kein temporärer Ordner");
  }
  fs::create_directories(store, ec);
  setenv("XDG_CONFIG_HOME", (store / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (store / "data").c_str(), 1);
  const fs::path out = fs::absolute(o.out.empty() ? fs::path("zelvarin-download") : fs::path(o.out));
  const fs::path cache = o.cache.empty() ? store / "Cache" : fs::absolute(o.cache);

  auto ui = std::make_shared<Treiber>(wache);
  core::setzeLogZiel(ui);  // the logs' sink; the engine gets its events below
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
    e.ParNRar = false;
  });

  std::shared_ptr<platform::TlsKontext> tls;
  if (!o.list) {
    try {
      if (o.tls) tls = std::make_shared<platform::TlsKontext>(o.ca);
    } catch (const std::exception& e) {
      abbruch(std::string("TLS nicht einsetzbar: ") + e.what());
    }
  }
  lines::LeitungenOptionen lo;
  lo.ports = portzyklus(o);
  lo.tls = tls;
  core::LaufUmgebung umgebung;
  umgebung.festplattenWache = true;
  // No autosave of the temporary store, and never the computer's shutdown.
  umgebung.automatischSpeichern = [] {};
  umgebung.automatischSpeichernBeenden = [] {};
  umgebung.herunterfahren = [] {};
  core::Engine engine(ui, std::make_unique<lines::Leitungen>(lo), umgebung);

  std::vector<fs::path> nzb(o.nzb.begin(), o.nzb.end());
  core::ImportBericht bericht;
  engine.importieren(nzb, core::ImportArt::Nzb, true, [&bericht](const core::ImportBericht& b) { bericht = b; });
  engine.importAbwarten();
  for (const auto& d : bericht.dateien)
    if (!d.gelesen) abbruch("NZB-Datei nicht lesbar: " + d.datei.string() + (d.grund.empty() ? "" : ": " + d.grund));
  const auto zeilen = engine.liste().Items();

  int rc = 0;
  if (o.list) {
    for (const auto& z : zeilen)
      std::cout << zeigbar(z->Name()) << "\t" << core::TeileText(z->Teile()) << "\t"
                << core::GroesseText(z->Groesse()) << "\t" << zeigbar(z->Verzeichnis()) << "\n";
  } else {
    erreichbar(o, tls);
    signalAbwarten();

    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSekunden();
    ui->setzeLauf(&engine);
    // Stop as the stop button does, and let go of the bodies in flight.
    wache.beimSignal([&] {
      engine.abbrechen();
      engine.pool().alleAbbrechen();
    });
    o.check ? engine.pruefungStarten() : engine.downloadStarten();
    const core::Laufende ende = engine.laufAbwarten();
    wache.beimSignal({});
    ui->setzeLauf(nullptr);
    const double sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSekunden() - cpuStart;

    std::uint64_t bytes = 0;
    for (int n = 1; n <= core::kMaxLeitungen; ++n) bytes += engine.pool().stand(n).bytes;
    int ok = 0;
    for (const auto& z : zeilen) {
      const auto status = ui->endstatus(z, o.check);
      if (status == core::kDownloadErfolgreich || status == core::kPruefungErfolgreich) ++ok;
      std::cout << status << "\t" << zeigbar(z->Name()) << "\t" << zeigbar(z->Verzeichnis()) << "\n";
    }
    std::cout << "rows=" << zeilen.size() << " ok=" << ok << " failed=" << (zeilen.size() - ok)
              << " bytes=" << bytes << " seconds=" << fest(sekunden, 3)
              << " MBps=" << fest(sekunden > 0 ? static_cast<double>(bytes) / 1048576.0 / sekunden : 0, 1)
              << " cpu_s=" << fest(cpu, 2) << "\n";
    if (ende.art == core::Laufende::Art::KeineVerbindung) {
      std::cerr << "zelvarin-download: keine Leitung konnte verbunden werden (" << o.host << ":" << o.port << ")\n";
      rc = 2;
    } else if (ende.art != core::Laufende::Art::Fertig) {
      std::cerr << "zelvarin-download: " << ende.meldung << "\n";
      rc = 2;
    }
  }
  std::cout.flush();
  signalAbwarten();
  TempAblage::entfernen();
  return rc;
}

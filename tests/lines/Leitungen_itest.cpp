// The download lines against the scripted news server on loopback, with the
// durations scaled down.
#include "lines/Leitungen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <tuple>

#include "core/base/Einstellungen.h"
#include "core/base/PasswortAblage.h"
#include "core/base/Logging.h"
#include "core/run/Cacheablage.h"
#include "core/run/Direktausgabe.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/Ereignisse.h"
#include "core/run/Laufzustand.h"
#include "core/run/Zeitvorgaben.h"
#include "lines/ArtikelDownload.h"
#include "platform/prioritaet.h"
#include "support/TempDir.h"
#include "support/TestNewsServer.h"
#include "support/UiRecorder.h"

namespace zelvarin::lines {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::ArtikelErgebnis;
using test::TestArtikel;
using test::TestNewsServer;
using test::TestNewsServerOptionen;
using test::TestRegel;
using test::freierPort;
using Stoerung = TestRegel::Stoerung;

// The body is 66 bytes long, so the faults set after 40 or 60 bytes below strike before its end.
// The line that starts with a dot is the one NNTP doubles on the wire: the cache file is compared
// with this text, so the client must have taken the extra dot off again.
const TestArtikel kArtikel{"teil1@test", "Subject: Teil 1\r\n", "=ybegin line=128 size=6 name=a.bin\r\nabcdef\r\n.punkt\r\n=yend size=6\r\n"};

// Collects the reports of the lines. As the run's dispatcher does, it stops
// the run on a reply that stops it and counts that article done.
class Meldungen : public core::ArtikelRueckmeldung {
 public:
  // Shares the run state with the fixture and the lines, so a stop set here is seen by all of
  // them.
  explicit Meldungen(std::shared_ptr<core::Laufzustand> lauf) : lauf_(std::move(lauf)) {}
  // Called by the lines when an article ends. A result that stops the run is recorded as Fertig,
  // which is why the 502 and 999 cases below expect Fertig together with a stopped run.
  void artikelBeendet(int leitung, const core::ArtikelAuftrag& auftrag, ArtikelErgebnis ergebnis) override {
    // The status is set before the entry is added: a test woken by warte() reads
    // DownloadGestoppt() right away and must already find the stop.
    if (core::StopptLauf(ergebnis)) {
      lauf_->DownloadStatus = core::kDownloadStopp;
      ergebnis = ArtikelErgebnis::Fertig;
    }
    std::lock_guard lock(mutex_);
    eintraege_.push_back({leitung, auftrag.messageId, ergebnis});
    cv_.notify_all();
  }
  struct Eintrag {
    int leitung;
    std::string messageId;
    ArtikelErgebnis ergebnis;
  };
  // The n-th report (1-based), waiting for it a bounded time.
  std::optional<Eintrag> warte(std::size_t n, std::chrono::milliseconds grenze = 5s) {
    // Entries are not removed, so n counts over the whole test and not from the call. Tests that
    // run several articles take anzahl() first and wait for that number plus one. n must be at
    // least 1, because 0 would meet the condition at once and index before the first entry.
    // Running out of time gives nullopt.
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, grenze, [&] { return eintraege_.size() >= n; })) return std::nullopt;
    return eintraege_[n - 1];
  }
  std::size_t anzahl() {
    std::lock_guard lock(mutex_);
    return eintraege_.size();
  }

 private:
  const std::shared_ptr<core::Laufzustand> lauf_;
  std::mutex mutex_;
  std::condition_variable cv_;
  // Reports in the order they came in, from all lines together; guarded by mutex_.
  std::vector<Eintrag> eintraege_;
};

// Replaces the server's normal reply by `text`. A positive `mal` limits how often the rule
// applies; the default is for replies that must hold for each attempt of a test.
TestRegel antwort(std::string text, int mal = -1) {
  TestRegel r;
  r.antwort = std::move(text);
  r.mal = mal;
  return r;
}

// Leaves the reply text unset and breaks the transfer after `nachBytes` bytes. Tests pass 0 where
// not even the first byte may arrive, as for a banner that never comes.
TestRegel stoerung(Stoerung art, std::size_t nachBytes, int mal = -1) {
  TestRegel r;
  r.stoerung = art;
  r.nachBytes = nachBytes;
  r.mal = mal;
  return r;
}

LeitungenOptionen mitPorts(const Portzyklus& zyklus) {
  LeitungenOptionen o;
  o.ports = zyklus;
  return o;
}

// Looks for `text` anywhere in a line, so the date and time in front of log lines do not matter.
bool enthaelt(const std::vector<std::string>& zeilen, const std::string& text) {
  for (const auto& z : zeilen)
    if (z.find(text) != std::string::npos) return true;
  return false;
}

// Counts lines, not occurrences: a line that holds `text` twice adds one. It serves for the logs
// as well as for the commands the server has received.
std::size_t zaehle(const std::vector<std::string>& zeilen, const std::string& text) {
  std::size_t n = 0;
  for (const auto& z : zeilen)
    if (z.find(text) != std::string::npos) ++n;
  return n;
}

// Polls `bedingung` (state that wakes no waiter) a bounded time.
template <typename F>
bool bald(F bedingung, std::chrono::milliseconds grenze = 5s) {
  // The condition is tested before the clock in each round, so it is evaluated at least once, and
  // a change during the last sleep still counts as success.
  const auto ende = std::chrono::steady_clock::now() + grenze;
  while (!bedingung()) {
    if (std::chrono::steady_clock::now() > ende) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// One server, one run state and one report collector for a test, with the pool of lines built on
// demand. Tests with a line that simply works call bereit() and hand it auftrag(); tests of
// connecting call neuerPool() and erstellen() themselves and then use verbinden(),
// LeitungNeuVerbinden() or the watchdog. Results come back through `meldungen`, the logs through
// `ui`, and the commands and connections are counted at `server`.
class LeitungenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::setzeLogVerzeichnis(home.path() / "logs");
    fs::create_directories(home.path() / "logs");
    fs::create_directories(cache());
    // A hundredth of the normal durations: the first retry pause of 1 s becomes 10 ms and the
    // longest of 60 s becomes 600 ms. Tests that need other limits call zeiten() again before they
    // create their pool or start the part they measure.
    zeiten(core::skaliert(core::Zeitvorgaben{}, 0.01));
    server.artikel(kArtikel);
    einstellen(std::stoi(server.port()));
  }
  void TearDown() override {
    // The pool goes first, while the server, the home and the scaled durations its threads work
    // with are still in place.
    pool.reset();
    // The keyring's worker ends what a load or save queued before this
    // home and its store go away.
    EXPECT_TRUE(core::PasswortAbwarten(std::chrono::seconds(30)));
    // Durations and settings belong to the whole process, so the next test would inherit them
    // without this.
    core::setzeZeitvorgaben(core::Zeitvorgaben{});
    core::setzeEinstellungen(core::Einstellungen{});
  }

  static void zeiten(const core::Zeitvorgaben& z) { core::setzeZeitvorgaben(z); }

  // Any `portSsl` but "0" switches PortSSL on, which pins a line to its port; with "0" a failed
  // attempt moves on to the other port of the same kind. The user and password are the ones the
  // server accepts until a test calls setzeKonto(). Settings not named here keep their values.
  void einstellen(int port, const std::string& portSsl = "1") {
    core::aendereEinstellungen([&](core::Einstellungen& e) {
      e.HostName = "127.0.0.1";
      e.Port = port;
      e.PortSSL = portSsl != "0";  // the store's texts
      e.Username = "nutzer";
      e.Password = "geheim";
      e.DebugModus = true;
      e.Logs = true;
      e.CacheVerzeichnis = cache().string();
    });
  }

  fs::path cache() const { return home.path() / "cache"; }
  fs::path cacheDatei() const { return cache() / "teil1@test"; }

  // Replaces the pool, so references to the earlier one and its lines end here. The new pool is
  // built before the old one is destroyed. Setting the run state also clears a login refusal noted
  // by the pool.
  Leitungen& neuerPool(LeitungenOptionen o = {}) {
    pool = std::make_unique<Leitungen>(std::move(o));
    pool->laufzustandSetzen(lauf);
    return *pool;
  }

  // Line 1 created, connected and ready for articles.
  Leitungen& bereit() {
    Leitungen& p = pool ? *pool : neuerPool();
    p.leitungsstatusZuruecksetzen();
    p.erstellen(1);
    EXPECT_TRUE(p.verbinden(1));
    // The reset above asks for a connection and verbinden() does not answer that request itself.
    // In a run LeitungNeuVerbinden() clears the flag on success; without it the line would not
    // count as free.
    p.leitung(1).zustand().neuVerbinden = false;
    return p;
  }

  // A download gets a Cacheablage without a Direktausgabe, so its body goes to the cache file. A
  // check has no place to store anything, which fits: it must not fetch a body.
  core::ArtikelAuftrag auftrag(core::Funktion f = core::Funktion::Download) {
    core::ArtikelAuftrag a;
    a.messageId = kArtikel.messageId;
    a.cacheDatei = cacheDatei();
    a.funktion = f;
    if (f == core::Funktion::Download) a.ablage = std::make_shared<core::Cacheablage>(nullptr, lauf);
    a.rueckmeldung = meldungen;
    return a;
  }

  // What the run does when the watchdog reports that no line connects.
  std::function<void()> keineLeitung() {
    // Captures its own copy of the pointer rather than `this`, so the callback the watchdog keeps
    // does not depend on the fixture.
    return [l = lauf] { l->stoppen(core::kDownloadKeineLeitung); };
  }

  // Looks for the name part of an unfinished file. The finished "teil1@test" does not match, since
  // it has no dot in front of "teil".
  bool teilDateiUebrig() const {
    for (const auto& e : fs::directory_iterator(cache()))
      if (e.path().filename().string().find(".teil") != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> leitungsLog() const { return ui->memoVerlauf(1); }

  // Members are destroyed from the bottom up: the pool before the reports, the run state, the
  // server and the recorder, and the home last of all. `lauf` must also stay above `meldungen`,
  // whose initializer uses it.
  test::ScopedHome home;
  test::ScopedUiRecorder ui;
  TestNewsServer server;
  // The state of the run the lines work for.
  std::shared_ptr<core::Laufzustand> lauf = std::make_shared<core::Laufzustand>();
  std::shared_ptr<Meldungen> meldungen = std::make_shared<Meldungen>(lauf);
  std::unique_ptr<Leitungen> pool;
};

// --- status classes ---------------------------------------------------------

struct KlassenFall {
  // One reply of the server and all that must follow from it: the report, the state of the line
  // and of the run, the file and the log text.
  const char* name;
  // An empty command sets no rule, so the server answers normally.
  const char* befehl;  // the command whose reply is scripted
  // The reply as sent, with its data lines up to the lone dot where the status announces some.
  std::string antwort;
  core::Funktion funktion;
  ArtikelErgebnis ergebnis;
  bool neuVerbinden;  // the line is flagged for reconnection
  bool datei;         // the cache file exists afterwards
  bool stopp;         // the run is stopped
  int fehler;         // failed-head counter of the line
  const char* log;    // the line this case writes to the line's log, date and time left off
};

// A log line without the date and time in front.
std::string ohneZeit(const std::string& zeile) {
  // The match must start at position 0: a stamp further inside the text belongs to the message and
  // stays. A line without a stamp comes back unchanged.
  static const std::regex zeit(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d )");
  std::smatch m;
  return std::regex_search(zeile, m, zeit) && m.position(0) == 0 ? m.suffix().str() : zeile;
}

// Runs each reply class through the same pool, one article per case. What earlier cases left in
// the log, the reports and the server's command list is skipped by counting before the article is
// handed over.
TEST_F(LeitungenTest, JedeStatusklasseAufKopfUndKoerper) {
  using F = core::Funktion;
  using E = ArtikelErgebnis;
  // The texts of the classes that do not name the reply.
  const char* kNeu =
      "Leitung 1 wird getrennt und in 5 Sekunden wieder hergestellt, da ein undefinierter Error aufgetreten ist ...";
  const char* kStoerung = "Eine Leitungsstörung ist aufgetreten. Verbinde die Leitung neu und starte Download wieder ...";
  const char* kUnbekannt =
      "Dieser Status ist unbekannt. Bitte dringend der Administration den Status mitteilen. Beende den Download !";
  const char* kLimit = "Ihr Downloadlimit ist erschöpft. Beende den Download !";
  // A well-formed reply of the wrong kind: 222 announces a body but answers a HEAD here, and 221
  // below does the reverse. The data must not be taken for what was asked; the line counts as out
  // of step and is reconnected.
  const std::string kopf222 = "222 0 <teil1@test> body\r\nabc\r\n.";
  const std::string koerper221 = "221 0 <teil1@test> head\r\nSubject: x\r\n.";
  // Zurueck means the article is to be tried again, and in this table it goes with a flagged line.
  // Fertig also covers an article that is missing, and with `stopp` set it stands for a reply that
  // ends the run. KopfFehlt occurs only for a check and raises the failed-head counter. The logged
  // code appears twice, as in "430 430 no such article", since the number is written first and the
  // reply text begins with it again.
  const KlassenFall faelle[] = {
      {"kopf ok, download", "", "", F::Download, E::Fertig, false, true, false, 0,
        "Artikel teil1@test wird im Cache gespeichert !"},
      {"kopf ok, pruefung", "", "", F::Pruefung, E::Fertig, false, false, false, 0,
        "Artikelprüfung erfolgreich. Status : 221. Ihr Download könnte angefordert werden !"},
      {"kopf 430, download", "HEAD", "430 no such article", F::Download, E::Fertig, false, false, false, 0,
        "Prüfung von teil1@test auf Leitung 1 fehlgeschlagen. Rückmeldung: 430 430 no such article"},
      {"kopf 430, pruefung", "HEAD", "430 no such article", F::Pruefung, E::KopfFehlt, false, false, false, 1,
        "Prüfung von teil1@test auf Leitung 1 fehlgeschlagen. Rückmeldung: 430 430 no such article"},
      {"kopf 423, pruefung", "HEAD", "423 no such number", F::Pruefung, E::KopfFehlt, false, false, false, 1,
        "Prüfung von teil1@test auf Leitung 1 fehlgeschlagen. Rückmeldung: 423 423 no such number"},
      {"kopf 503, download", "HEAD", "503 timeout", F::Download, E::Zurueck, true, false, false, 0, kNeu},
      {"kopf 503, pruefung", "HEAD", "503 timeout", F::Pruefung, E::Zurueck, true, false, false, 0, kNeu},
      {"kopf 480, download", "HEAD", "480 auth required", F::Download, E::Zurueck, true, false, false, 0, kStoerung},
      {"kopf 480, pruefung", "HEAD", "480 auth required", F::Pruefung, E::Zurueck, true, false, false, 0, kStoerung},
      {"kopf 222, download", "HEAD", kopf222, F::Download, E::Zurueck, true, false, false, 0, kNeu},
      {"kopf 222, pruefung", "HEAD", kopf222, F::Pruefung, E::Zurueck, true, false, false, 0, kNeu},
      {"kopf 999, download", "HEAD", "999 what", F::Download, E::Fertig, false, false, true, 0, kUnbekannt},
      {"kopf 999, pruefung", "HEAD", "999 what", F::Pruefung, E::Fertig, false, false, true, 0, kUnbekannt},
      {"kopf 502, download", "HEAD", "502 limit", F::Download, E::Fertig, false, false, true, 0, kLimit},
      {"kopf 502, pruefung", "HEAD", "502 limit", F::Pruefung, E::Fertig, false, false, true, 0, kLimit},
      // 500: the server does not know HEAD; the body alone is fetched.
      {"kopf 500, download", "HEAD", "500 Unknown command", F::Download, E::Fertig, false, true, false, 0,
        "Der Server kennt den Befehl HEAD nicht, Artikel werden ohne Kopfabfrage geladen"},
      {"kopf 500, pruefung", "HEAD", "500 Unknown command", F::Pruefung, E::Fertig, false, false, true, 0,
        "Der Server kennt den Befehl HEAD nicht, eine Prüfung der Artikel ist nicht möglich. Beende die Prüfung !"},
      {"koerper 430", "BODY", "430 no such article", F::Download, E::Fertig, false, false, false, 0,
        "Download von teil1@test auf Leitung 1 fehlgeschlagen. Rückmeldung: 430 430 no such article"},
      {"koerper 503", "BODY", "503 timeout", F::Download, E::Zurueck, true, false, false, 0, kNeu},
      {"koerper 480", "BODY", "480 auth required", F::Download, E::Zurueck, true, false, false, 0, kStoerung},
      {"koerper 221", "BODY", koerper221, F::Download, E::Zurueck, true, false, false, 0, kNeu},
      {"koerper 999", "BODY", "999 what", F::Download, E::Fertig, false, false, true, 0, kUnbekannt},
      {"koerper 502", "BODY", "502 limit", F::Download, E::Fertig, false, false, true, 0, kLimit},
  };
  for (const KlassenFall& f : faelle) {
    SCOPED_TRACE(f.name);
    // Cases such as 502 stop the run; without this the next article would be abandoned instead of
    // answered.
    lauf->DownloadStatus = core::kDownloadLaeuft;
    server.keineRegeln();
    if (*f.befehl) server.regel(f.befehl, antwort(f.antwort));
    Leitungen& p = bereit();
    // The counter belongs to the line and outlives its client, so the expected 0 or 1 holds for
    // this case alone.
    p.fehlerzaehlerZuruecksetzen();
    const std::size_t vorher = meldungen->anzahl();
    const std::size_t koerperVorher = zaehle(server.befehle(), "BODY");
    // Taken after bereit(), so the messages of the login are not among the lines searched below.
    const std::size_t logVorher = leitungsLog().size();
    ASSERT_TRUE(p.uebergeben(1, auftrag(f.funktion)));
    const auto m = meldungen->warte(vorher + 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ergebnis, f.ergebnis);
    const auto s = p.stand(1);
    EXPECT_EQ(s.neuVerbinden, f.neuVerbinden);
    EXPECT_EQ(s.aktiv, 0);
    EXPECT_EQ(s.fehler, f.fehler);
    EXPECT_EQ(fs::exists(cacheDatei()), f.datei);
    EXPECT_EQ(lauf->DownloadGestoppt(), f.stopp);
    EXPECT_FALSE(teilDateiUebrig());
    // The stored file is the body alone, byte for byte. That holds for the 500 reply to HEAD too,
    // where the body is fetched without a head.
    if (f.datei) {
      std::ifstream in(cacheDatei(), std::ios::binary);
      const std::string inhalt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(inhalt, kArtikel.koerper);
    }
    // A check must get by with HEAD; a single BODY would load data nobody stores.
    if (f.funktion == F::Pruefung) {
      EXPECT_EQ(zaehle(server.befehle(), "BODY"), koerperVorher);
    }
    const auto log = leitungsLog();
    std::vector<std::string> zeilen;
    // Several cases expect the same text, so only lines added since this case began may satisfy
    // it.
    for (std::size_t i = logVorher; i < log.size(); ++i) zeilen.push_back(ohneZeit(log[i]));
    EXPECT_TRUE(std::find(zeilen.begin(), zeilen.end(), f.log) != zeilen.end())
        << "no line \"" << f.log << "\" in the line log of the case:\n" << ::testing::PrintToString(zeilen);
    // A file left here would make the next case see a cache file it did not write. Removing a file
    // that is not there is no error.
    fs::remove(cacheDatei());
  }
}

// The connection ends inside the body, before the closing dot. The article must be tried again,
// and neither a short cache file nor the unfinished one may stay.
TEST_F(LeitungenTest, GekappterKoerperIstKeinArtikel) {
  server.regel("BODY", stoerung(Stoerung::Schliessen, 40));
  Leitungen& p = bereit();
  ASSERT_TRUE(p.uebergeben(1, auftrag()));
  const auto m = meldungen->warte(1);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ergebnis, ArtikelErgebnis::Zurueck);
  EXPECT_TRUE(p.stand(1).neuVerbinden);
  EXPECT_FALSE(fs::exists(cacheDatei()));
  EXPECT_FALSE(teilDateiUebrig());
}

TEST_F(LeitungenTest, CacheOrdnerFehlt) {
  Leitungen& p = bereit();
  core::ArtikelAuftrag a = auftrag();
  // The parent folder is missing, so the file cannot be created although the server would deliver.
  // The article is handed back and the reason goes to the error log.
  a.cacheDatei = cache() / "fehlt" / "teil1@test";
  ASSERT_TRUE(p.uebergeben(1, std::move(a)));
  const auto m = meldungen->warte(1);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ergebnis, ArtikelErgebnis::Zurueck);
  EXPECT_TRUE(enthaelt(ui->memoVerlauf(core::kFehlerLog), "Information: Der Download auf Leitung 1 wurde abgebrochen"));
}

// The server sends part of the body and then keeps the connection open in silence. No connection
// watch runs in this test, so it is the line's own limit that ends the wait and logs the hang.
TEST_F(LeitungenTest, KoerperOhneFortschrittHaengt) {
  server.regel("BODY", stoerung(Stoerung::Stocken, 40));
  Leitungen& p = bereit();
  ASSERT_TRUE(p.uebergeben(1, auftrag()));
  const auto m = meldungen->warte(1);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ergebnis, ArtikelErgebnis::Zurueck);
  EXPECT_TRUE(enthaelt(ui->memoVerlauf(core::kFehlerLog), "Kritisch: Ein Download hängt auf Leitung 1"));
  EXPECT_FALSE(fs::exists(cacheDatei()));
  EXPECT_FALSE(teilDateiUebrig());
}

TEST_F(LeitungenTest, LangsamerKoerperIstKeinHaenger) {
  // Each piece comes well within the limit, the whole body takes far longer,
  // and the connection watch looks at it many times while it arrives.
  auto z = core::skaliert(core::Zeitvorgaben{}, 0.01);
  // The limits apply to the gaps between pieces, not to the whole transfer. The pieces come 20 ms
  // apart, well below the 300 ms for a reply and the 200 ms for a standstill, while the watch
  // completes a round each 10 ms x 5 = 50 ms.
  z.antwortFrist = 300ms;
  z.verbindungswacheTakt = 10ms;
  z.verbindungswacheTakte = 5;
  z.stillstand = 200ms;
  zeiten(z);
  std::string koerper;
  // Counting from 1000 keeps the lines at 12 bytes, 1200 in all. At 8 bytes per 20 ms that makes
  // 150 pieces and about 3 s, ten times the reply limit.
  for (int i = 0; i < 100; ++i) koerper += "zeile-" + std::to_string(1000 + i) + "\r\n";
  server.artikel({"lang@test", "Subject: lang\r\n", koerper});
  TestRegel tropfen;
  tropfen.tropfenPause = 20ms;
  tropfen.tropfenBytes = 8;
  server.regel("BODY", tropfen);
  Leitungen& p = bereit();
  p.verbindungswacheStarten();
  core::ArtikelAuftrag a = auftrag();
  a.messageId = "lang@test";
  a.cacheDatei = cache() / "lang@test";
  ASSERT_TRUE(p.uebergeben(1, std::move(a)));
  const auto m = meldungen->warte(1, 20s);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ergebnis, ArtikelErgebnis::Fertig);
  EXPECT_EQ(fs::file_size(cache() / "lang@test"), koerper.size());
  // Idle lines are no reason either.
  std::this_thread::sleep_for(3 * (z.verbindungswacheTakt * z.verbindungswacheTakte + z.stillstand));
  // Ends the watch before its flag and log are read, so it cannot report anything after the
  // checks.
  p.hilfsthreadsBeenden();
  EXPECT_FALSE(lauf->Verbindungsabbruch.load());
  EXPECT_FALSE(enthaelt(ui->memoVerlauf(core::kHauptLog), "verloren gegangen"));
}

// --- hostile servers ----------------------------------------------------------

TestRegel endlos(std::string status, std::string muster) {
  // A status line followed by `muster` over and over, with no end of its own; the client has to
  // break it off.
  TestRegel r;
  r.antwort = std::move(status);
  r.stoerung = Stoerung::Endlos;
  r.muster = std::move(muster);
  return r;
}

// Sends an endless body to both destinations and expects the line to stop at the limit of the
// order. The article goes back, the line is flagged, and the folder ends up empty, the working
// file included.
TEST_F(LeitungenTest, AReplyFarLargerThanItsArticleIsCutAndLeavesNothingBehind) {
  constexpr std::uint64_t MiB = 1 << 20;
  struct Fall {
    const char* name;
    bool direkt;  // the row's working file takes the body
    std::uint64_t grenze;
  };
  const Fall faelle[] = {
      {"cache file", false, MiB},
      {"working file", true, MiB},
      {"working file, beyond what it holds in memory", true, 20 * MiB},
  };
  server.regel("BODY", endlos("222 0 <teil1@test>", "=ybegin part=1 line=128 size=6 name=a.bin\r\n"));
  auto zeile = std::make_shared<core::TTransferListeItem>();
  zeile->SetArticles({kArtikel.messageId});
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // The first two cases share the limit of 1048576 bytes and so the same log text; without
    // forgetting, the second would count two lines instead of one.
    ui->vergessen();
    Leitungen& p = bereit();
    const std::size_t vorher = meldungen->anzahl();
    core::ArtikelAuftrag a = auftrag();
    a.hoechstGroesse = f.grenze;
    // With a Direktausgabe for the row the body goes to the row's working file; without one the
    // default order writes the cache file.
    if (f.direkt)
      a.ablage = std::make_shared<core::Cacheablage>(core::Direktausgabe::fuerZeile(cache(), *zeile, lauf), lauf);
    ASSERT_TRUE(p.uebergeben(1, std::move(a)));
    const auto m = meldungen->warte(vorher + 1, 20s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ergebnis, ArtikelErgebnis::Zurueck);
    EXPECT_TRUE(p.stand(1).neuVerbinden);
    EXPECT_TRUE(fs::is_empty(cache()));
    EXPECT_EQ(zaehle(ui->memoVerlauf(core::kFehlerLog),
                     "Information: Der Download auf Leitung 1 wurde abgebrochen wegen folgendem Status : Antwort "
                     "größer als " + std::to_string(f.grenze) + " Bytes"),
              1u);
  }
}

TEST_F(LeitungenTest, AServerThatBreaksEveryTryGetsFewerAndFewerLogins) {
  // Each try fails on a line that logs in fine; the line waits longer before
  // each reconnect, so a second brings about six logins, not hundreds.
  auto z = core::skaliert(core::Zeitvorgaben{}, 0.01);
  // The pause doubles from failure to failure: 25, 50, 100, 200, 400, 800 ms. Reconnects thus fall
  // at about 25, 75, 175, 375 and 775 ms, which with the first login makes six within the second;
  // the next would come after 1.5 s.
  z.wiederholPause = 25ms;
  z.wiederholPauseHoechstens = 1s;
  zeiten(z);
  // 605 characters, so the HEAD command exceeds the 512 bytes NNTP allows for a command line.
  const std::string langeId = std::string(600, 'l') + "@test";
  const std::string id = "<" + kArtikel.messageId + ">";
  TestRegel lang = antwort("501 Line too long");
  TestRegel schliessen = antwort("222 0 " + id);
  schliessen.stoerung = Stoerung::Schliessen;
  schliessen.nachBytes = 100;
  struct Fall {
    const char* name;
    const char* befehl;
    TestRegel regel;
    std::string messageId;
  };
  const Fall faelle[] = {
      {"501 for a long command line", "HEAD", lang, langeId},
      {"222, then close", "BODY", schliessen, kArtikel.messageId},
      {"close mid-body", "BODY", stoerung(Stoerung::Schliessen, 40), kArtikel.messageId},
      {"a reply line of 10 MB", "HEAD", antwort("221 0 " + id + " " + std::string(10 << 20, 'x')), kArtikel.messageId},
      {"an endless line in a body", "BODY", endlos("222 0 " + id, std::string(4096, 'e')), kArtikel.messageId},
      {"an endless body", "BODY", endlos("222 0 " + id, std::string(126, 'k') + "\r\n"), kArtikel.messageId},
      {"another article's ID", "BODY", antwort("222 0 <andere@test>\r\nfremd\r\n."), kArtikel.messageId},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    server.keineRegeln();
    server.regel(f.befehl, f.regel);
    lauf->DownloadStatus = core::kDownloadLaeuft;
    // A new pool starts with no failures on its line; with the old one the first pause would be as
    // long as the last case left it.
    Leitungen& p = neuerPool();
    p.leitungsstatusZuruecksetzen();
    p.erstellen(1);
    const std::size_t vorher = server.verbindungenGesamt();
    const std::size_t meldungenVorher = meldungen->anzahl();
    p.watchdogStarten(keineLeitung());
    // The dispatcher's part: the article again whenever the line is free.
    std::size_t versuche = 0;
    const auto ende = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < ende) {
      // The line is free only between a reconnect and the next failure, so the number of tries
      // follows the pauses and not this loop.
      if (p.frei(1)) {
        core::ArtikelAuftrag a = auftrag();
        a.messageId = f.messageId;
        a.cacheDatei = cache() / "artikel";
        a.hoechstGroesse = 1 << 20;
        // Adds 1 only when the line accepted the order. A refused order brings no report, so
        // counting it would make the wait below run out.
        versuche += p.uebergeben(1, std::move(a));
      }
      std::this_thread::sleep_for(1ms);
    }
    // Each accepted order yields one report, so the last expected report means that none is
    // outstanding.
    ASSERT_TRUE(meldungen->warte(meldungenVorher + versuche, 10s));
    // The watchdog must be gone before the connections are counted, or it could log in once more
    // in between.
    p.hilfsthreadsBeenden();
    const std::size_t logins = server.verbindungenGesamt() - vorher;
    EXPECT_GE(versuche, 2u);
    EXPECT_LE(logins, 10u);
    for (std::size_t i = meldungenVorher + 1; i <= meldungenVorher + versuche; ++i)
      EXPECT_EQ(meldungen->warte(i)->ergebnis, ArtikelErgebnis::Zurueck);
    // A successful login does not reset the count; otherwise the pause would start from the bottom
    // after each reconnect and the logins would not thin out.
    EXPECT_GE(p.leitung(1).zustand().fehlerFolge.anzahl(), static_cast<int>(versuche));
    EXPECT_TRUE(fs::is_empty(cache()));
    // The tries fail, yet the run goes on: the pauses have not reached their longest value of 1 s
    // in this time.
    EXPECT_EQ(lauf->DownloadStatus.load(), core::kDownloadLaeuft);
  }
}

TEST_F(LeitungenTest, AFetchedArticleEndsTheLinesRunOfFailures) {
  // The rule holds for two bodies, so the third try gets the whole article.
  server.regel("BODY", stoerung(Stoerung::Schliessen, 40, 2));
  Leitungen& p = bereit();
  for (const auto erwartet : {ArtikelErgebnis::Zurueck, ArtikelErgebnis::Zurueck, ArtikelErgebnis::Fertig}) {
    const std::size_t vorher = meldungen->anzahl();
    // No watchdog runs, so the test reconnects the line itself after each failure and clears the
    // flag as the watchdog's reconnect would.
    if (!p.frei(1)) {
      ASSERT_TRUE(p.verbinden(1));
      p.leitung(1).zustand().neuVerbinden = false;
    }
    ASSERT_TRUE(p.uebergeben(1, auftrag()));
    const auto m = meldungen->warte(vorher + 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ergebnis, erwartet);
  }
  // Two failures had been counted; the article that came through sets the count back to 0, so the
  // next failure starts with the shortest pause again.
  EXPECT_EQ(p.leitung(1).zustand().fehlerFolge.anzahl(), 0);
  EXPECT_TRUE(fs::exists(cacheDatei()));
}

TEST_F(LeitungenTest, ALineThatFailsOnAfterTheLongestPauseCountsAsNotConnectable) {
  // The line logs in fine, but every article breaks its connection.
  auto z = core::skaliert(core::Zeitvorgaben{}, 0.01);
  // Pauses of 5, 10, 20 and 40 ms: the fourth failure brings the longest pause, and one more after
  // it marks the line as making no progress. As it is the only line, the watchdog then reports
  // that no line connects.
  z.wiederholPause = 5ms;
  z.wiederholPauseHoechstens = 40ms;
  zeiten(z);
  server.regel("BODY", stoerung(Stoerung::Schliessen, 40));
  Leitungen& p = neuerPool();
  p.leitungsstatusZuruecksetzen();
  p.erstellen(1);
  p.watchdogStarten(keineLeitung());
  const auto ende = std::chrono::steady_clock::now() + 10s;
  while (lauf->DownloadStatus.load() == core::kDownloadLaeuft && std::chrono::steady_clock::now() < ende) {
    if (p.frei(1)) p.uebergeben(1, auftrag());
    std::this_thread::sleep_for(1ms);
  }
  p.hilfsthreadsBeenden();
  EXPECT_EQ(lauf->DownloadStatus.load(), core::kDownloadKeineLeitung);
  EXPECT_TRUE(p.leitung(1).zustand().fehlerFolge.ohneFortschritt());
  // About five logins are needed to get there; the bound leaves room and still rules out a line
  // that reconnects without pauses.
  EXPECT_LE(server.verbindungenGesamt(), 12u);
}

// --- connecting -----------------------------------------------------------

TEST_F(LeitungenTest, AbgelehnteAnmeldung) {
  // The settings keep the password "geheim", so the server turns the login down with 481.
  server.setzeKonto("nutzer", "anderes");
  Leitungen& p = neuerPool();
  p.erstellen(1);
  EXPECT_FALSE(p.verbinden(1));
  EXPECT_EQ(p.leitung(1).statusCode(), 481);
  EXPECT_EQ(p.stand(1).geschwindigkeit, 0.0);
  EXPECT_EQ(p.anmeldungAbgelehnt(), std::optional<std::string>("481 Authentication failed"));
  // A new run tries the login again, once: the watchdog gives every line up
  // after the first refusal, without another attempt.
  p.laufzustandSetzen(lauf);
  // Setting the run state forgets the refusal, even though it is the same state object.
  EXPECT_EQ(p.anmeldungAbgelehnt(), std::nullopt);
  // Four lines in all. They share one account, so the refusal of the first must be enough for the
  // others.
  for (int n = 2; n <= 4; ++n) p.erstellen(n);
  p.leitungsstatusZuruecksetzen();
  p.watchdogStarten(keineLeitung());
  EXPECT_TRUE(core::warteBis([&] { return lauf->DownloadStatus.load() == core::kDownloadKeineLeitung; }, 10s));
  p.hilfsthreadsBeenden();
  // One login from verbinden() above and one from the watchdog; four lines with retries would have
  // made many more.
  EXPECT_EQ(zaehle(server.befehle(), "AUTHINFO USER"), 2u);
  const auto log = leitungsLog();
  EXPECT_EQ(zaehle(log, "Versuche erneute Verbindung !"), 0u);
  EXPECT_EQ(zaehle(log, "Verbindung kann nicht hergestellt werden ! (481) 481 Authentication failed"), 1u);
  EXPECT_EQ(zaehle(ui->memoVerlauf(core::kFehlerLog),
                   "Die Anmeldung auf Leitung 1 wurde vom Server abgelehnt: 481 Authentication failed"),
            2u);  // once in each run
  EXPECT_TRUE(enthaelt(ui->statusTexte(), "Anmeldung abgelehnt: 481 Authentication failed"));
  // The connection limit of a 502 in reply to the login is no refusal of it.
  for (const auto& [code, antwort, abgelehnt] :
       {std::tuple{481, "481 Authentication failed", true}, std::tuple{482, "482 Out of sequence", true},
        std::tuple{502, "502 Permission denied", true}, std::tuple{502, "502 Too many connections", false},
        std::tuple{502, "502 No accountsharing", false}, std::tuple{281, "281 Ok", false},
        std::tuple{480, "480 Authentication required", false}})
    EXPECT_EQ(Anmeldesperre::lehntAb(code, antwort), abgelehnt) << antwort;
}

TEST_F(LeitungenTest, NeuVerbindenOhneQuitNeuErstellenMitQuit) {
  Leitungen& p = bereit();
  // verbinden() drops the old connection without a goodbye, while erstellen() replaces the client
  // and sends QUIT first. The command counts at the server tell the two apart.
  ASSERT_TRUE(p.verbinden(1));  // drops the live connection, logs in anew
  EXPECT_EQ(server.verbindungenGesamt(), 2u);
  EXPECT_EQ(zaehle(server.befehle(), "AUTHINFO USER"), 2u);
  EXPECT_EQ(zaehle(server.befehle(), "QUIT"), 0u);
  p.erstellen(1);  // a new client says goodbye on the old connection first
  EXPECT_EQ(zaehle(server.befehle(), "QUIT"), 1u);
  EXPECT_TRUE(p.stand(1).vorhanden);
  p.erstellen(3);
  p.alleFreigeben();
  for (int n = 1; n <= core::kMaxLeitungen; ++n) EXPECT_FALSE(p.stand(n).vorhanden);
}

TEST_F(LeitungenTest, FuenfNullZweiImBanner) {
  struct Fall {
    const char* banner;
    // One wait for each known phrase in the banner, whatever its case: a banner with both phrases
    // waits twice, and any other 502 not at all.
    std::size_t wartezeilen;
  };
  const Fall faelle[] = {
      {"502 Too many connections", 1},
      {"502 too many CONNECTIONS for you", 1},
      {"502 No accountsharing", 1},
      {"502 Too many connections, No accountsharing", 2},
      {"502 Access denied", 0},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.banner);
    server.regel("BANNER", antwort(f.banner));
    // The cases write the same texts, so the log has to be empty for the exact counts below.
    ui->vergessen();
    const std::size_t vorher = server.verbindungenGesamt();
    Leitungen& p = neuerPool();
    lauf->StartLeitungenStop = false;  // the reconnect runs as the watchdog's
    p.erstellen(1);
    LeitungNeuVerbinden(p.leitung(1), kStandardPortzyklus, *lauf);
    const auto log = leitungsLog();
    EXPECT_EQ(server.verbindungenGesamt() - vorher, 1u);  // a 502 is not retried
    // The text names 60 seconds as a fixed number; the pause itself is scaled down like the other
    // durations.
    EXPECT_EQ(zaehle(log, "Warte 60 Sekunden"), f.wartezeilen);
    EXPECT_EQ(zaehle(log, "Versuche erneute Verbindung !"), 1u);
    EXPECT_EQ(zaehle(log, "Verbindung kann nicht hergestellt werden ! (502)"), 1u);
    EXPECT_TRUE(p.stand(1).neuVerbinden);
  }
}

TEST_F(LeitungenTest, QuitOhneAntwortHaeltNichtAuf) {
  // A connection that died unnoticed takes the goodbye and never answers:
  // the new client comes after the short goodbye limit, not the reply limit.
  auto z = core::skaliert(core::Zeitvorgaben{}, 0.01);
  // Far above the 5 s checked below, so a goodbye that waited for the reply limit would fail the
  // test.
  z.antwortFrist = 20s;
  zeiten(z);
  Leitungen& p = bereit();
  // Set after bereit(), so the line is connected and logged in before the server falls silent.
  server.regel("QUIT", stoerung(Stoerung::Stocken, 0));
  const auto start = std::chrono::steady_clock::now();
  p.erstellen(1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(zaehle(server.befehle(), "QUIT"), 1u);
  EXPECT_TRUE(p.stand(1).vorhanden);
  EXPECT_FALSE(p.leitung(1).zustand().anfrageLaeuft.load());
}

TEST_F(LeitungenTest, ServerDerNieAntwortet) {
  // A full backlog (the connect hangs), a server that never greets, and one
  // that never answers the login: each attempt ends within its limit.
  test::VolleWarteschlange voll;
  struct Fall {
    const char* name;
    const char* befehl;  // stalled command; none: the full backlog
  };
  for (const Fall& f : {Fall{"connect", nullptr}, Fall{"banner", "BANNER"}, Fall{"authinfo", "AUTHINFO"}}) {
    SCOPED_TRACE(f.name);
    server.keineRegeln();
    if (f.befehl) server.regel(f.befehl, stoerung(Stoerung::Stocken, 0));
    // Without a stalled command the line is pointed at the port with the full backlog, where the
    // connect itself gets no answer. The pool is created afterwards and so works with this port.
    einstellen(std::stoi(f.befehl ? server.port() : voll.port()));
    Leitungen& p = neuerPool();
    p.erstellen(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.verbinden(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(p.stand(1).belegt);
  }
}

TEST_F(LeitungenTest, ZuVieleVerbindungenDannAngenommen) {
  // Line 1 is refused once; line 2 connects, so the run goes on and line 1
  // is tried again in a later pass.
  server.regel("BANNER", antwort("502 Too many connections", 1));
  Leitungen& p = neuerPool();
  p.leitungsstatusZuruecksetzen();
  p.erstellen(1);
  p.erstellen(2);
  p.watchdogStarten(keineLeitung());
  EXPECT_TRUE(bald([&] { return !p.stand(1).neuVerbinden && !p.stand(2).neuVerbinden; }, 10s));
  p.hilfsthreadsBeenden();
  const auto log = leitungsLog();
  EXPECT_EQ(zaehle(log, "Versuche erneute Verbindung ! (502) 502 Too many connections"), 1u);
  EXPECT_EQ(zaehle(log, "Warte 60 Sekunden auf den Verbindungsabbau der Gegenstelle !"), 1u);
  // Logged once for the failed pass; the success below comes from a later one.
  EXPECT_EQ(zaehle(log, "Verbindung kann nicht hergestellt werden ! (502)"), 1u);
  EXPECT_EQ(zaehle(log, "Verbindung 1 zum Usenet System hergestellt."), 1u);
  EXPECT_EQ(zaehle(ui->memoVerlauf(2), "Verbindung 2 zum Usenet System hergestellt."), 1u);
  // One connected line is enough to keep the run going: keineLeitung() stops it only when the
  // watchdog reports that none connects.
  EXPECT_EQ(lauf->DownloadStatus.load(), core::kDownloadLaeuft);
}

TEST_F(LeitungenTest, PauseWirdBestaetigt) {
  Leitungen& p = neuerPool();
  p.leitungsstatusZuruecksetzen();
  p.erstellen(1);
  EXPECT_FALSE(p.pauseBestaetigungAbwarten());  // no watchdog runs
  p.watchdogStarten(keineLeitung());
  // The line must be connected first, or the flag set by the test below could not be told from the
  // one of the reset.
  ASSERT_TRUE(bald([&] { return !p.stand(1).neuVerbinden; }));
  p.pausieren(true);
  EXPECT_TRUE(p.pauseBestaetigungAbwarten());
  // While paused no line is reconnected.
  p.leitung(1).zustand().neuVerbinden = true;
  // Ten pauses between passes: a watchdog that still served lines would have reconnected this one
  // by then.
  std::this_thread::sleep_for(10 * core::zeitvorgaben().wachdogDurchgang);
  EXPECT_TRUE(p.stand(1).neuVerbinden);
  EXPECT_TRUE(p.pauseBestaetigungAbwarten());
  // The request was kept, not dropped, and is served once the pause ends.
  p.pausieren(false);
  EXPECT_TRUE(bald([&] { return !p.stand(1).neuVerbinden; }));
  p.hilfsthreadsBeenden();
}

TEST_F(LeitungenTest, WaechterWartetKeinenTaktAb) {
  // The watchdog's pauses are upper bounds: a line that asks for a connection
  // and a pause of the run are served at once, a line it could not connect
  // waits for the next pass.
  auto z = core::skaliert(core::Zeitvorgaben{}, 0.01);
  // With both pauses at a minute, anything that waited for a full one would miss the 5 s of
  // bald().
  z.wachdogTakt = 60s;
  z.wachdogDurchgang = 60s;
  zeiten(z);
  server.regel("BANNER", antwort("400 Nicht jetzt", 3));  // line 1's three attempts
  Leitungen& p = neuerPool();
  p.leitungsstatusZuruecksetzen();
  p.erstellen(1);
  p.erstellen(2);
  p.watchdogStarten(keineLeitung());
  EXPECT_TRUE(bald([&] { return !p.stand(2).neuVerbinden; }));
  // Long enough for a second pass to show if the failed line woke the watchdog again. The count of
  // one below proves that it waits for the next regular pass.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(p.stand(1).neuVerbinden);
  EXPECT_EQ(zaehle(leitungsLog(), "Verbinden zum Usenet Server 1..."), 1u);

  // Setting the flag is the request and wakes the watchdog by itself; no other call is needed.
  p.leitung(2).zustand().neuVerbinden = true;
  EXPECT_TRUE(bald([&] { return !p.stand(2).neuVerbinden; }));
  EXPECT_EQ(zaehle(ui->memoVerlauf(2), "Verbindung 2 zum Usenet System hergestellt."), 2u);

  const auto start = std::chrono::steady_clock::now();
  p.pausieren(true);
  EXPECT_TRUE(p.pauseBestaetigungAbwarten());
  // A second confirmation must come as quickly as the first while the pause lasts.
  EXPECT_TRUE(p.pauseBestaetigungAbwarten());
  p.hilfsthreadsBeenden();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(lauf->DownloadStatus.load(), core::kDownloadLaeuft);
}

TEST_F(LeitungenTest, VieleLeitungenVieleArtikel) {
  // Four lines share forty articles, each article once, as the dispatcher
  // hands them out.
  constexpr int kLeitungen = 4;
  constexpr int kArtikelAnzahl = 40;
  for (int i = 0; i < kArtikelAnzahl; ++i)
    server.artikel({"a" + std::to_string(i) + "@test", "Subject: x\r\n", std::string(2000, 'x') + "\r\n"});
  Leitungen& p = neuerPool();
  p.leitungsstatusZuruecksetzen();
  for (int n = 1; n <= kLeitungen; ++n) p.erstellen(n);
  p.watchdogStarten(keineLeitung());
  int naechster = 0;
  const auto ende = std::chrono::steady_clock::now() + 20s;
  while (naechster < kArtikelAnzahl && std::chrono::steady_clock::now() < ende) {
    // Offers the next article to each line in turn and skips busy or unconnected ones.
    for (int n = 1; n <= kLeitungen && naechster < kArtikelAnzahl; ++n) {
      if (!p.frei(n)) continue;
      core::ArtikelAuftrag a = auftrag();
      a.messageId = "a" + std::to_string(naechster) + "@test";
      a.cacheDatei = cache() / a.messageId;
      // Moves on only after a line accepted the article. A refused one is offered again, so none
      // is left out and none is given away twice.
      if (p.uebergeben(n, std::move(a))) ++naechster;
    }
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(meldungen->warte(kArtikelAnzahl, 10s));
  p.hilfsthreadsBeenden();
  std::uint64_t artikel = 0;
  for (int n = 1; n <= kLeitungen; ++n) {
    artikel += p.stand(n).artikel;
    EXPECT_EQ(p.stand(n).aktiv, 0);
  }
  // Summed over the lines: 40 means that each article was fetched once, however they were shared
  // out.
  EXPECT_EQ(artikel, static_cast<std::uint64_t>(kArtikelAnzahl));
  // 2000 characters plus the line end of 2 bytes.
  for (int i = 0; i < kArtikelAnzahl; ++i) EXPECT_EQ(fs::file_size(cache() / ("a" + std::to_string(i) + "@test")), 2002u);
  EXPECT_FALSE(teilDateiUebrig());
}

// --- port rotation --------------------------------------------------------

struct RotationsFall {
  // A starting port and the ports a failing reconnect must try from there, written as places in
  // the cycle since the real numbers differ from run to run.
  const char* name;
  int start;  // index into the cycle (0 = "119", 3 = "563")
  const char* portSsl;
  std::vector<int> versuche;  // indices of the attempted ports
  int ende;                   // index of the port setting afterwards
};

// The ports of the retry lines in the line's log, in order.
std::vector<int> versuchtePorts(const std::vector<std::string>& log) {
  std::vector<int> versucht;
  const std::regex portText("fehlgeschlagen\\. Port: (\\d+), Versuche");
  for (const auto& zeile : log) {
    std::smatch m;
    if (std::regex_search(zeile, m, portText)) versucht.push_back(std::stoi(m[1]));
  }
  return versucht;
}

TEST_F(LeitungenTest, PortRotation) {
  // Plain and TLS ports each take turns among their own kind: a failed
  // reconnect ends on the port it started from.
  constexpr int kSonstiger = -1;  // a port outside the cycle
  const RotationsFall faelle[] = {
      {"119, PortSSL 0: plain stays plain", 0, "0", {0, 1, 0}, 0},
      {"80, PortSSL 0: plain stays plain", 1, "0", {1, 0, 1}, 1},
      {"443, PortSSL 0: never from TLS to plain", 2, "0", {2, 3, 2}, 2},
      {"563, PortSSL 0: never from TLS to plain", 3, "0", {3, 2, 3}, 3},
      {"563, PortSSL 1", 3, "1", {3, 3, 3}, 3},
      {"119, PortSSL 1", 0, "1", {0, 0, 0}, 0},
      {"a port outside the cycle, PortSSL 0", kSonstiger, "0", {kSonstiger, kSonstiger, kSonstiger}, kSonstiger},
  };
  for (const RotationsFall& f : faelle) {
    SCOPED_TRACE(f.name);
    // Keeps the kinds of the four places, plain at 0 and 1 and TLS at 2 and 3, but puts ports
    // there on which nothing listens. Each attempt fails and the rotation runs to its end.
    Portzyklus zyklus = kStandardPortzyklus;
    for (auto& e : zyklus) e.port = freierPort();
    const int sonstiger = freierPort();
    // The place outside the cycle is -1 and must be caught before the cast, which would turn it
    // into a huge index.
    const auto portAn = [&](int i) { return i == kSonstiger ? sonstiger : zyklus[static_cast<std::size_t>(i)].port; };
    einstellen(portAn(f.start), f.portSsl);
    ui->vergessen();
    Leitungen& p = neuerPool(mitPorts(zyklus));
    lauf->StartLeitungenStop = false;  // the reconnect runs as the watchdog's
    p.leitungsstatusZuruecksetzen();
    p.erstellen(1);
    LeitungNeuVerbinden(p.leitung(1), zyklus, *lauf);
    std::vector<int> erwartet;
    for (int i : f.versuche) erwartet.push_back(portAn(i));
    // For example a start at place 2 without PortSSL tries 2, 3, 2: three attempts, the middle one
    // on the other TLS port. With PortSSL, or outside the cycle, the port stays the same.
    EXPECT_EQ(versuchtePorts(leitungsLog()), erwartet);
    // Each attempt stores the port it uses, so the setting left behind is the one of the last
    // attempt.
    EXPECT_EQ(core::einstellungen()->Port, portAn(f.ende));
    EXPECT_TRUE(p.stand(1).neuVerbinden);
  }
}

TEST_F(LeitungenTest, TwoOutagesInARowLeaveThePlainPortStoredForTheNextStart) {
  // A plain-only server on the cycle's "119"; the TLS ports serve nothing.
  Portzyklus zyklus = kStandardPortzyklus;
  for (auto& e : zyklus) e.port = freierPort();
  zyklus[0].port = std::stoi(server.port());
  einstellen(zyklus[0].port, "0");
  // The connection is closed before a greeting, so attempts on the server's port fail like those
  // on the unused ones.
  server.regel("BANNER", stoerung(Stoerung::Schliessen, 0));  // the outage
  Leitungen& p = neuerPool(mitPorts(zyklus));
  lauf->StartLeitungenStop = false;
  p.leitungsstatusZuruecksetzen();
  p.erstellen(1);
  for (int ausfall = 1; ausfall <= 2; ++ausfall) {
    SCOPED_TRACE("outage " + std::to_string(ausfall));
    ui->vergessen();
    LeitungNeuVerbinden(p.leitung(1), zyklus, *lauf);
    EXPECT_TRUE(p.stand(1).neuVerbinden);
    // The second outage must try the same ports as the first. That works because the first ended
    // on the port it started from.
    EXPECT_EQ(versuchtePorts(leitungsLog()), (std::vector<int>{zyklus[0].port, zyklus[1].port, zyklus[0].port}));
    EXPECT_EQ(core::einstellungen()->Port, zyklus[0].port);
  }

  // The program ends and starts again: the lines take the stored port.
  core::EinstellungenSpeichern();
  ASSERT_TRUE(core::PasswortAbwarten(std::chrono::seconds(10)));
  // Back to the defaults, so the port found after loading can only come from the store.
  core::setzeEinstellungen(core::Einstellungen{});
  core::EinstellungenLaden();
  ASSERT_EQ(core::einstellungen()->Port, zyklus[0].port);
  server.keineRegeln();
  ui->vergessen();
  Leitungen& neu = neuerPool(mitPorts(zyklus));
  neu.leitungsstatusZuruecksetzen();
  neu.erstellen(1);
  LeitungNeuVerbinden(neu.leitung(1), zyklus, *lauf);
  EXPECT_FALSE(neu.stand(1).neuVerbinden);
  // The stored port is a plain one, and the line must not have ended up on a TLS port through the
  // outages.
  EXPECT_FALSE(neu.leitung(1).klient()->istTls());
  EXPECT_EQ(zaehle(leitungsLog(), "hergestellt. Port: " + server.port() + ", (281)"), 1u);
}

TEST_F(LeitungenTest, RotationVerbindetBeimZweitenVersuch) {
  Portzyklus zyklus = kStandardPortzyklus;
  for (auto& e : zyklus) e.port = freierPort();
  // The start port has no listener, so the first attempt fails and the second reaches the server.
  zyklus[1].port = std::stoi(server.port());  // the plain "80"
  einstellen(zyklus[0].port, "0");
  Leitungen& p = neuerPool(mitPorts(zyklus));
  p.leitungsstatusZuruecksetzen();
  p.erstellen(1);
  LeitungNeuVerbinden(p.leitung(1), zyklus, *lauf);
  EXPECT_FALSE(p.stand(1).neuVerbinden);
  const auto log = leitungsLog();
  EXPECT_EQ(zaehle(log, "Verbinden zum Usenet Server 1..."), 1u);
  EXPECT_EQ(zaehle(log, "Versuche erneute Verbindung !"), 1u);
  EXPECT_EQ(zaehle(log, "hergestellt. Port: " + server.port() + ", (281)"), 1u);
  // The port that worked stays in the settings; the next reconnect begins there.
  EXPECT_EQ(core::einstellungen()->Port, zyklus[1].port);
}

TEST_F(LeitungenTest, TlsNachDemPortDesVersuchs) {
  TestNewsServerOptionen tlsOptionen;
  tlsOptionen.tls = true;
  TestNewsServer tlsServer(tlsOptionen);
  struct Fall {
    const char* name;
    // Places 0 and 1 are plain ports, 2 and 3 TLS ports. The place alone decides how the line
    // speaks, whatever the server behind it expects.
    std::size_t platz;  // place in the cycle that the server takes
    bool tlsServer;
    bool verbunden;
  };
  const Fall faelle[] = {
      {"TLS port, TLS server", 2, true, true},
      {"plain port, plain server", 0, false, true},
      {"TLS port, plain server: no fallback to plain text", 3, false, false},
      {"plain port, TLS server", 1, true, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    Portzyklus zyklus = kStandardPortzyklus;
    for (auto& e : zyklus) e.port = freierPort();
    zyklus[f.platz].port = std::stoi(f.tlsServer ? tlsServer.port() : server.port());
    einstellen(zyklus[f.platz].port);
    LeitungenOptionen o = mitPorts(zyklus);
    // The lines trust the authority that signed the test server's certificate; without it the TLS
    // case that must connect would fail.
    o.tls = std::make_shared<platform::TlsKontext>(TestNewsServer::caDatei().string());
    Leitungen& p = neuerPool(std::move(o));
    p.erstellen(1);
    // In the mixed cases the connection has to fail. A line that fell back to plain text on a TLS
    // port would send the password in the clear.
    EXPECT_EQ(p.verbinden(1), f.verbunden);
    if (f.verbunden) {
      EXPECT_EQ(p.leitung(1).klient()->istTls(), f.tlsServer);
    }
  }
}

// --- connection watch -------------------------------------------------------

TEST_F(LeitungenTest, StockenderKoerperLoestDieVerbindungswacheEinmalAus) {
  // The line's own limit is far away; the watch must find the stall.
  auto z = core::skaliert(core::Zeitvorgaben{}, 0.01);
  // The test waits 10 s for the report, half of this limit, so a report in time can only stem from
  // the watch.
  z.antwortFrist = 20s;
  z.stillstand = 200ms;
  zeiten(z);
  // Only the first body stalls; the repeated article below comes whole.
  server.regel("BODY", stoerung(Stoerung::Stocken, 60, 1));
  Leitungen& p = bereit();
  p.verbindungswacheStarten();
  ASSERT_TRUE(p.uebergeben(1, auftrag()));
  const auto m = meldungen->warte(1, 10s);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ergebnis, ArtikelErgebnis::Zurueck);
  // Waits for the flag instead of reading it once, since the report of the line may arrive before
  // the watch has set it.
  EXPECT_TRUE(core::warteBis([&] { return lauf->Verbindungsabbruch.load(); }, 5s));
  EXPECT_TRUE(enthaelt(ui->memoVerlauf(core::kFehlerLog),
                       "Information: Der Download auf Leitung 1 wurde abgebrochen wegen folgendem Status : Die "
                       "Verbindung wurde abgebrochen"));
  EXPECT_FALSE(fs::exists(cacheDatei()));
  EXPECT_FALSE(teilDateiUebrig());
  const auto s = p.stand(1);
  EXPECT_TRUE(s.neuVerbinden);
  EXPECT_FALSE(s.belegt);
  EXPECT_EQ(s.aktiv, 0);

  // The row restarts: the watchdog connects the line again and the article
  // comes whole; the watch stays quiet.
  lauf->Verbindungsabbruch = false;
  p.watchdogStarten(keineLeitung());
  ASSERT_TRUE(bald([&] { return p.frei(1); }, 10s));
  ASSERT_TRUE(p.uebergeben(1, auftrag()));
  const auto zweite = meldungen->warte(2, 10s);
  ASSERT_TRUE(zweite);
  EXPECT_EQ(zweite->ergebnis, ArtikelErgebnis::Fertig);
  EXPECT_TRUE(fs::exists(cacheDatei()));
  // Four times the round plus the standstill limit: time enough for the watch to report a second
  // loss if the idle line misled it.
  std::this_thread::sleep_for(4 * (z.verbindungswacheTakt * z.verbindungswacheTakte + z.stillstand));
  p.hilfsthreadsBeenden();
  EXPECT_EQ(zaehle(ui->memoVerlauf(core::kHauptLog), "Die Verbindung zum Internet ist verloren gegangen"), 1u);
  EXPECT_FALSE(lauf->Verbindungsabbruch.load());
}

// The connection watch aborts every line while the watchdog may be connecting
// one of them: a success that the abort overtook keeps the line flagged, and
// a line whose connection the abort closed takes no article. A plain request
// (the run's line reset) leaves the new connection in use.
TEST_F(LeitungenTest, AnAbortThatOvertakesAReconnectLeavesTheLineFlaggedAndWithoutArticles) {
  Leitungen& p = neuerPool();
  p.erstellen(1);
  lauf->StartLeitungenStop = false;  // the reconnect runs as the watchdog's
  auto& wunsch = p.leitung(1).zustand().neuVerbinden;
  // The count of disconnections before an attempt. A successful reconnect clears the flag only if
  // this count is still the same afterwards.
  std::uint64_t stand = wunsch.trennungen();
  // A plain assignment sets the flag but leaves the count alone, so the success of this attempt
  // satisfies it.
  wunsch = true;  // the line reset, while the attempt below connects
  LeitungNeuVerbinden(p.leitung(1), kStandardPortzyklus, *lauf, stand);
  EXPECT_FALSE(p.stand(1).neuVerbinden);
  EXPECT_TRUE(p.frei(1));

  // Taken anew before the abort, to play an attempt that began earlier and finishes later.
  stand = wunsch.trennungen();
  p.leitung(1).abbrechen();  // as the abort of all lines does, before it flags the line
  EXPECT_FALSE(p.frei(1));
  EXPECT_FALSE(p.uebergeben(1, auftrag()));
  // Raises the count and sets the flag, as opposed to the plain assignment above.
  wunsch.getrennt();
  LeitungNeuVerbinden(p.leitung(1), kStandardPortzyklus, *lauf, stand);  // began before the abort
  // 281 shows that the login itself worked. The flag stays because of the count, not because of a
  // failure.
  EXPECT_EQ(p.leitung(1).statusCode(), 281);
  EXPECT_TRUE(p.stand(1).neuVerbinden);
  EXPECT_FALSE(p.frei(1));
  LeitungNeuVerbinden(p.leitung(1), kStandardPortzyklus, *lauf);  // after it
  EXPECT_TRUE(p.frei(1));
  // Refused orders are not reported; the caller learns of them through the return value of
  // uebergeben().
  EXPECT_EQ(meldungen->anzahl(), 0u);
}

// --- stop -------------------------------------------------------------------

TEST_F(LeitungenTest, StoppEndetZuegig) {
  // Every time-out is long; only the stop can end the waits.
  auto z = core::skaliert(core::Zeitvorgaben{}, 0.01);
  // Six times the 5 s allowed below, so a wait that ignored the stop would be noticed.
  z.antwortFrist = 30s;
  z.zuVieleVerbindungen = 30s;
  zeiten(z);
  for (const char* befehl : {"HEAD", "BODY"}) {
    SCOPED_TRACE(befehl);
    lauf->DownloadStatus = core::kDownloadLaeuft;
    server.keineRegeln();
    // HEAD gets no byte of a reply, BODY breaks off within the data: the stop must end the wait
    // for a status as well as the reading of a body.
    server.regel(befehl, stoerung(Stoerung::Stocken, std::string(befehl) == "BODY" ? 60u : 0u));
    Leitungen& p = bereit();
    const std::size_t vorher = meldungen->anzahl();
    const std::size_t befehleVorher = zaehle(server.befehle(), befehl);
    ASSERT_TRUE(p.uebergeben(1, auftrag()));
    // The command has to be at the server before the stop, or the line might be stopped while it
    // is still sending; the short sleep then lets it settle into the wait.
    ASSERT_TRUE(bald([&] { return zaehle(server.befehle(), befehl) > befehleVorher; }));
    std::this_thread::sleep_for(50ms);
    const auto start = std::chrono::steady_clock::now();
    // Setting the status is all the test does. The line is not told, so the pool has to notice the
    // stop by itself.
    lauf->DownloadStatus = core::kDownloadStopp;
    const auto m = meldungen->warte(vorher + 1, 10s);
    ASSERT_TRUE(m);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(m->ergebnis, ArtikelErgebnis::Fertig);  // abandoned: the run stops
    EXPECT_TRUE(enthaelt(leitungsLog(), "Der Download wurde abgebrochen auf Leitung 1..."));
    EXPECT_FALSE(fs::exists(cacheDatei()));
    EXPECT_FALSE(teilDateiUebrig());
  }

  // During the back-off after "Too many connections".
  lauf->DownloadStatus = core::kDownloadLaeuft;
  server.keineRegeln();
  server.regel("BANNER", antwort("502 Too many connections"));
  Leitungen& p = neuerPool();
  p.leitungsstatusZuruecksetzen();
  p.erstellen(1);
  p.watchdogStarten(keineLeitung());
  // This line is written as the pause of 30 s begins, so the stop falls inside it.
  ASSERT_TRUE(ui->warteAufZeile(1, "Warte 60 Sekunden", 5s));
  const auto start = std::chrono::steady_clock::now();
  lauf->DownloadStatus = core::kDownloadStopp;
  p.hilfsthreadsBeenden();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(p.stand(1).neuVerbinden);
  // The back-off was broken off, which is no failed connection; the line stays flagged without the
  // final message.
  EXPECT_FALSE(enthaelt(leitungsLog(), "Verbindung kann nicht hergestellt werden"));
}

TEST_F(LeitungenTest, EndeDesWatchdogsWaehrendDesVerbindens) {
  // The connect would hang for its whole time-out.
  auto z = core::skaliert(core::Zeitvorgaben{}, 0.01);
  z.verbindungsAufbau = 30s;
  zeiten(z);
  test::VolleWarteschlange voll;
  einstellen(std::stoi(voll.port()));
  Leitungen& p = neuerPool();
  p.leitungsstatusZuruecksetzen();
  p.erstellen(1);
  p.watchdogStarten(keineLeitung());
  // Shows that the watchdog is inside the attempt. Ending it earlier would test nothing but an
  // idle thread.
  ASSERT_TRUE(bald([&] { return p.leitung(1).zustand().anfrageLaeuft.load(); }));
  const auto start = std::chrono::steady_clock::now();
  p.hilfsthreadsBeenden();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(p.stand(1).neuVerbinden);
  // Ending the helper threads is no verdict on the lines, so the run must not be stopped for want
  // of a connection.
  EXPECT_EQ(lauf->DownloadStatus.load(), core::kDownloadLaeuft);
}

}  // namespace
}  // namespace zelvarin::lines

namespace zelvarin::lines {
namespace {

// How many threads of this process run at `nice`.
int threadsMit(int nice) {
  // Reads the process's threads from the kernel's list, so it also sees threads that this test has
  // no handle for.
  int n = 0;
  for (const auto& t : fs::directory_iterator("/proc/self/task"))
    n += platform::niceVon(std::stoi(t.path().filename().string())) == nice;
  return n;
}

// Threads that start take their place in the group a moment later.
int wenigstensThreadsMit(int nice, int anzahl) {
  // Counts once before looking at the clock and returns the last count even if it stayed too low;
  // the caller's check then shows the number it got.
  const auto bis = std::chrono::steady_clock::now() + 5s;
  int n = threadsMit(nice);
  for (; n < anzahl && std::chrono::steady_clock::now() < bis; n = threadsMit(nice))
    std::this_thread::sleep_for(5ms);
  return n;
}

TEST(LeitungenPrioritaet, EveryWorkerOfTheLinesRunsAtTheDownloadPriorityAndTheCallerKeepsItsOwn) {
  const int eigen = platform::niceVon(platform::threadId());
  core::downloadPrioritaet().setzen(eigen + 1);
  // Threads that already run at this priority, from earlier tests for instance, are subtracted
  // below.
  const int vorher = threadsMit(eigen + 1);
  {
    Leitungen leitungen;
    // The article workers and the stop guard; the watchdog and the
    // connection watch start with a run.
    EXPECT_GE(wenigstensThreadsMit(eigen + 1, vorher + core::kMaxLeitungen + 1) - vorher, core::kMaxLeitungen + 1);
    // The threads are running by now, so the new value must reach them at once; hence the count
    // without waiting.
    core::downloadPrioritaet().setzen(eigen + 2);
    EXPECT_GE(threadsMit(eigen + 2), core::kMaxLeitungen + 1);
  }
  // The test's own thread set the priority twice and created the pool, yet must not have moved
  // itself.
  EXPECT_EQ(platform::niceVon(platform::threadId()), eigen);
}

}  // namespace
}  // namespace zelvarin::lines

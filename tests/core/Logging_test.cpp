/*
 * Exercises the log functions at both of their ends: the interface, whose memos and status texts
 * the recorder ui_ keeps, and the files in a temporary directory. DebugModus decides whether files
 * are written and whether the error log is fed, Logs whether the memos of the numbered lines show
 * anything; modus() sets the two together. Memos, settings and log directory are global state, so
 * the fixture resets them around its cases, and loops over tables reset them again for each row.
 * Further cases cover password masking, saving to a chosen file and writing from several threads.
 */
#include "core/base/Logging.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "core/base/Einstellungen.h"
#include "core/run/Ereignisse.h"
#include "support/Dateien.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogsZuruecksetzen();
    setzeLogVerzeichnis(dir_.path());
  }
  // Runs before dir_ is destroyed, so the logger no longer points at the directory when it is
  // deleted.
  void TearDown() override {
    setzeEinstellungen(Einstellungen{});
    setzeLogVerzeichnis({});
    LogsZuruecksetzen();
  }
  // Changes just these two settings; others, such as a password set earlier in the case, stay as
  // they are.
  static void modus(bool debug, bool zeilenZeigen) {
    aendereEinstellungen([&](Einstellungen& e) {
      e.DebugModus = debug;
      e.Logs = zeilenZeigen;
    });
  }
  static int zaehle(const std::vector<std::string>& zeilen, std::string_view text) {
    int n = 0;
    // Adds a bool per line, so a line that holds the text twice still counts once.
    for (const auto& z : zeilen) n += z.find(text) != std::string::npos;
    return n;
  }

  test::TempDir dir_;
  test::ScopedUiRecorder ui_;
};

TEST_F(LoggingTest, AMemoOverItsLimitIsEmptiedBeforeTheNextLine) {
  // The limit depends on memo and mode: debug doubles the main log's from 500 to 1000 and halves a
  // numbered line's from 1000 to 500.
  struct Fall {
    const char* name;
    bool debug;
    int memo;
    std::size_t grenze;
  } faelle[] = {
      {"main, normal", false, kHauptLog, 500}, {"main, debug", true, kHauptLog, 1000},
      {"line, normal", false, 7, 1000},        {"line, debug", true, 7, 500},
      {"error, debug", true, kFehlerLog, 1000},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    LogsZuruecksetzen();
    ui_->vergessen();
    modus(f.debug, true);
    auto schreiben = [&](const std::string& zeile) {
      if (f.memo == kHauptLog) HauptLogSchreiben(zeile);
      else if (f.memo == kFehlerLog) FehlerLogSchreiben(zeile);
      else LeitungsLogSchreiben(f.memo, zeile);
    };
    // The count is compared before a line is added, and the memo is emptied only when it is above
    // the limit. With 500, the loop fills 500 lines, the next makes 501 and stays, and the one
    // after finds 501, clears the memo and stands alone.
    for (std::size_t i = 0; i < f.grenze; ++i) schreiben("z" + std::to_string(i));
    schreiben("an der Grenze");
    EXPECT_EQ(memoZeilenAnzahl(f.memo), f.grenze + 1);
    EXPECT_EQ(ui_->memoLeerungen(f.memo), 0);
    schreiben("darueber");
    EXPECT_EQ(memoZeilenAnzahl(f.memo), 1u);
    // The logger's own count and the interface's content are checked separately, since both must
    // see the clearing.
    EXPECT_EQ(ui_->memo(f.memo), std::vector<std::string>{"darueber"});
    EXPECT_EQ(ui_->memoLeerungen(f.memo), 1);
  }
}

TEST_F(LoggingTest, StatusWithTextLogsItAndAnEmptyOneOnlyClears) {
  StatusMelden("Beginne mit Download");
  EXPECT_EQ(LetzteMeldung(), "Beginne mit Download");
  ASSERT_EQ(ui_->memo(kHauptLog).size(), 1u);
  // The time stamp belongs to the memo line only; the status text and LetzteMeldung() carry the
  // bare message.
  EXPECT_TRUE(std::regex_match(ui_->memo(kHauptLog)[0],
                               std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d Beginne mit Download)")))
      << ui_->memo(kHauptLog)[0];

  StatusMelden("");
  EXPECT_EQ(ui_->statusTexte(), (std::vector<std::string>{"Beginne mit Download", ""}));
  EXPECT_EQ(LetzteMeldung(), "");
  EXPECT_EQ(ui_->memo(kHauptLog).size(), 1u);
}

TEST_F(LoggingTest, AnErrorReportGoesToTheStatusAndInDebugModeToTheErrorLogOnly) {
  const std::string text = "Fehler Debug LOG : std::runtime_error kaputt";
  modus(false, true);
  FehlerMelden(text);
  EXPECT_EQ(ui_->letzterStatus(), text);
  EXPECT_EQ(LetzteMeldung(), text);
  EXPECT_TRUE(ui_->memo(kFehlerLog).empty());
  EXPECT_TRUE(ui_->memo(kHauptLog).empty());
  // Outside debug mode an error report leaves no trace but the status: no memo line and not even
  // an empty file.
  EXPECT_TRUE(fs::is_empty(dir_.path()));

  modus(true, true);
  FehlerMelden(text);
  ASSERT_EQ(ui_->memo(kFehlerLog).size(), 1u);
  EXPECT_TRUE(std::regex_match(ui_->memo(kFehlerLog)[0],
                               std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d Fehler Debug LOG : std::runtime_error kaputt)")))
      << ui_->memo(kFehlerLog)[0];
  // Memo and file get the identical line, so the time stamp is taken once and not per target.
  EXPECT_EQ(test::dateiInhalt(dir_ / "FehlerLog.log"), ui_->memo(kFehlerLog)[0] + "\r\n");
  EXPECT_TRUE(ui_->memo(kHauptLog).empty());

  // The empty text that follows clears the status and writes nothing.
  FehlerMelden("");
  EXPECT_EQ(ui_->letzterStatus(), "");
  EXPECT_EQ(LetzteMeldung(), "");
  EXPECT_EQ(ui_->memo(kFehlerLog).size(), 1u);
}

TEST_F(LoggingTest, DebugLinesAreAppendedAsCp1252WithCrLf) {
  modus(true, false);
  const auto datei = dir_ / "HauptLog.log";
  HauptLogSchreiben("Prüfung erfolgreich");
  // The literal is split because f is a hex digit and would otherwise be read as part of the
  // escape. The two UTF-8 bytes of ü become the single byte FC.
  EXPECT_EQ(test::dateiInhalt(datei), "Pr\xfc" "fung erfolgreich\r\n");  // created by the first line
  HauptLogSchreiben("zweite");
  EXPECT_EQ(test::dateiInhalt(datei), "Pr\xfc" "fung erfolgreich\r\nzweite\r\n");
  // The comparison is exact, so group and others get no rights on a newly created log.
  EXPECT_EQ(fs::status(datei).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  FehlerLogSchreiben("f");
  LeitungsLogSchreiben(12, "l");  // "Logs" 1: file yes, memo no
  EXPECT_EQ(test::dateiInhalt(dir_ / "FehlerLog.log"), "f\r\n");
  EXPECT_EQ(test::dateiInhalt(dir_ / "LeitungsLog12.log"), "l\r\n");
  EXPECT_TRUE(ui_->memo(12).empty());
}

TEST_F(LoggingTest, NormalModeWritesNoFiles) {
  // Three kinds of log are written with default settings; none may create a file, and the error
  // memo stays empty as well.
  HauptLogSchreiben("a");
  FehlerLogSchreiben("b");
  LeitungsLogSchreiben(1, "c");
  EXPECT_TRUE(fs::is_empty(dir_.path()));
  EXPECT_TRUE(ui_->memo(kFehlerLog).empty());
}

// The first two characters pick the target: 00 is the error log, which needs debug mode, and 01 to
// 20 are the numbered lines, which need Logs. A message is dropped without error when it has no
// text after the digits, is too short, names 21, or does not begin with two digits, as in -1Hallo.
TEST_F(LoggingTest, ThreadMessagesGoWhereTheirTwoDigitsSay) {
  struct Fall {
    const char* nachricht;
    bool debug, zeilenZeigen;
    int memo;  // the memo that gets the line; 0 none
  } faelle[] = {
      {"00Fehler", false, true, 0},   {"00Fehler", true, false, kFehlerLog},
      {"05Hallo", false, false, 0},   {"05Hallo", false, true, 5},
      {"20Hallo", false, true, 20},   {"05", false, true, 0},
      {"0", false, true, 0},          {"21Hallo", false, true, 0},
      {"x5Hallo", false, true, 0},    {"-1Hallo", false, true, 0},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.nachricht);
    LogsZuruecksetzen();
    ui_->vergessen();
    modus(f.debug, f.zeilenZeigen);
    ThreadLogMelden(f.nachricht);
    // Walks over the other memos too, so a line that lands in a second place fails the case.
    for (int memo = 1; memo <= kFehlerLog; ++memo) {
      const auto zeilen = ui_->memo(memo);
      if (memo == f.memo) {
        ASSERT_EQ(zeilen.size(), 1u);
        // Skips the two digits: 05Hallo has to end in a blank and Hallo, with the time stamp in
        // front.
        EXPECT_TRUE(zeilen[0].ends_with(std::string(" ") + (f.nachricht + 2))) << zeilen[0];
      } else {
        EXPECT_TRUE(zeilen.empty()) << "memo " << memo;
      }
    }
  }
}

// The typed overload keeps the range of the digit form: channels 0 and 21 are dropped although
// both settings are on.
TEST_F(LoggingTest, ThreadMessagesGoToTheirTypedChannel) {
  struct Fall {
    Logkanal kanal;
    int memo;  // the memo that gets the line; 0 none
  } faelle[] = {
      {Logkanal::FehlerLog, kFehlerLog}, {LeitungsKanal(1), 1}, {LeitungsKanal(20), 20},
      {LeitungsKanal(0), 0},             {LeitungsKanal(21), 0},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(static_cast<int>(f.kanal));
    LogsZuruecksetzen();
    ui_->vergessen();
    modus(true, true);
    ThreadLogMelden(f.kanal, "Hallo");
    for (int memo = 1; memo <= kFehlerLog; ++memo)
      EXPECT_EQ(ui_->memo(memo).size(), memo == f.memo ? 1u : 0u) << "memo " << memo;
  }
}

// Two separate rules are at work: the argument of AUTHINFO PASS is masked whatever it is, and the
// password from the settings is masked wherever it turns up, as in the 481 reply, which holds no
// command at all.
TEST_F(LoggingTest, NoPasswordReachesAMemoOrAFile) {
  aendereEinstellungen([](Einstellungen& e) {
    e.DebugModus = true;
    e.Logs = true;
    e.Password = "Sesam0815";
  });
  ThreadLogMelden("03>> AUTHINFO PASS geheim1");
  ThreadLogMelden("03<< 481 Sesam0815 ist falsch");
  // Lower case and a tab between the words must not get past the mask.
  StatusMelden("authinfo\tpass geheim2");
  // The command stands on the middle line of a multi-line text, so looking at the start of the
  // text alone would miss it.
  FehlerLogZeile("a\r\nAUTHINFO PASS geheim3\r\nb");
  std::string alles;
  for (int memo = 1; memo <= kFehlerLog; ++memo)
    for (const auto& z : ui_->memoVerlauf(memo)) alles += z + "\n";
  for (const auto& s : ui_->statusTexte()) alles += s + "\n";
  for (const auto& e : fs::directory_iterator(dir_.path())) alles += test::dateiInhalt(e.path());
  for (const char* geheim : {"geheim1", "geheim2", "geheim3", "Sesam0815"})
    EXPECT_EQ(alles.find(geheim), std::string::npos) << geheim << " in\n" << alles;
  // Guards against an empty success: the line must have arrived in memo 3, masked, rather than
  // been lost.
  EXPECT_EQ(zaehle(ui_->memo(3), "AUTHINFO PASS ****"), 1);
}

// The mask covers the rest of the line, so pass a b c leaves a single ****, while case, spacing
// and line breaks stay untouched. Text that is masked already comes out the same, so masking twice
// does no harm. AUTHINFO PASS without an argument and AUTHINFOPASS written as one word are left
// alone.
TEST(OhnePasswortTest, MasksOnlyTheArgumentOfPass) {
  struct Fall {
    std::string ein, aus;
  } faelle[] = {
      {"AUTHINFO PASS geheim", "AUTHINFO PASS ****"},
      {"AUTHINFO PASS ****", "AUTHINFO PASS ****"},
      {">> authinfo   pass a b c", ">> authinfo   pass ****"},
      {"AUTHINFO USER bob", "AUTHINFO USER bob"},
      {"AUTHINFO PASS", "AUTHINFO PASS"},
      {"AUTHINFOPASS x", "AUTHINFOPASS x"},
      {"1\r\nAUTHINFO PASS x\r\nAUTHINFO PASS y\n2", "1\r\nAUTHINFO PASS ****\r\nAUTHINFO PASS ****\n2"},
  };
  for (const auto& f : faelle) EXPECT_EQ(ohnePasswort(f.ein), f.aus) << f.ein;
}

// Searching for three letters would garble ordinary text, such as the ID abc@news.
TEST(OhnePasswortTest, AVeryShortPasswordIsNotSearchedFor) {
  aendereEinstellungen([](Einstellungen& e) { e.Password = "abc"; });
  EXPECT_EQ(ohnePasswort("abc@news"), "abc@news");
  // There is no fixture here to restore the global settings, so the case does it itself.
  setzeEinstellungen(Einstellungen{});
}

TEST_F(LoggingTest, AnUnwritableLogFileIsReportedOnceAndLoggingGoesOn) {
  modus(true, true);
  // This folder is never created, so opening a log in it fails every time; the last check makes
  // sure that the logger does not create it either.
  setzeLogVerzeichnis(dir_ / "fehlt");
  for (int i = 0; i < 3; ++i) {
    EXPECT_NO_THROW(HauptLogSchreiben("h" + std::to_string(i)));
    EXPECT_NO_THROW(LeitungsLogSchreiben(2, "l"));
  }
  const auto haupt = ui_->memo(kHauptLog);
  EXPECT_EQ(zaehle(haupt, "kann nicht geschrieben werden"), 1);
  // Four lines are h0, h1, h2 and one notice. Two different files fail three times each, yet the
  // notice appears once for both, and in the main log only, since memo 2 holds just its own three
  // lines.
  EXPECT_EQ(haupt.size(), 4u);
  EXPECT_EQ(haupt.back(), "h2");
  EXPECT_EQ(ui_->memo(2).size(), 3u);
  EXPECT_FALSE(fs::exists(dir_ / "fehlt"));
}

TEST_F(LoggingTest, SavingInNormalModeAppendsEveryMemoInTheCallersOrder) {
  modus(false, true);
  const auto ziel = dir_ / "gespeichert.txt";
  // Saving must append: this older content has to be the first line of the result.
  test::dateiSchreiben(ziel, "alt\r\n");
  HauptLogSchreiben("Haupt ä");
  LeitungsLogSchreiben(1, "eins");
  LeitungsLogSchreiben(20, "zwanzig");
  EXPECT_TRUE(LogsSpeichern(ziel, kHauptLog));
  // Just the memos 1 and 20 hold lines. Saving an empty one succeeds and adds nothing, not even a
  // line break.
  for (int n = 1; n <= 20; ++n) EXPECT_TRUE(LogsSpeichern(ziel, n));
  EXPECT_TRUE(LogsSpeichern(ziel, kFehlerLog));
  EXPECT_EQ(test::dateiInhalt(ziel), "alt\r\nHaupt \xe4\r\neins\r\nzwanzig\r\n");
}

TEST_F(LoggingTest, SavingInDebugModeCopiesTheWholeFileAndSkipsAMissingOne) {
  // With Logs off, the line memos stay empty, so the saved text can only come from the log file.
  modus(true, false);
  for (int i = 0; i < 3; ++i) LeitungsLogSchreiben(4, "z" + std::to_string(i));
  const auto ziel = dir_ / "gespeichert.txt";
  EXPECT_TRUE(LogsSpeichern(ziel, 4));
  EXPECT_TRUE(LogsSpeichern(ziel, 5));  // no file for line 5
  EXPECT_EQ(test::dateiInhalt(ziel), "z0\r\nz1\r\nz2\r\n");
  // A missing source counts as success, but a target that cannot be opened does not.
  EXPECT_FALSE(LogsSpeichern(dir_ / "fehlt" / "x.txt", 4));
}

TEST_F(LoggingTest, SavingIntoAFifoOrADeviceIsRefusedAtOnceAndWritesNothing) {
  modus(false, true);
  HauptLogSchreiben("Haupt");
  const auto fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without a reader a blocking open would never return; with one the bytes
  // would go to it.
  const int leser = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leser, 0);
  for (const bool mitLeser : {true, false}) {
    SCOPED_TRACE(mitLeser ? "with a reader" : "without a reader");
    // Closing the only reader sets up the second round, in which a blocking open for writing would
    // hang.
    if (!mitLeser) ::close(leser);
    // Runs in a thread of its own so that a hang becomes a time-out the test can see.
    auto ergebnis = std::async(std::launch::async, [&] { return LogsSpeichern(fifo, kHauptLog); });
    if (ergebnis.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Free the blocked writer, so the test ends with its failure.
      const int frei = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      // The future of std::async waits in its destructor as well, so the writer has to be freed
      // before FAIL leaves the function.
      ergebnis.wait();
      ::close(frei);
      FAIL() << "the save waits on the FIFO";
    }
    EXPECT_FALSE(ergebnis.get());
    if (mitLeser) {
      char puffer[16];
      // Zero means that no writer has the pipe open and -1 that it is empty; either way no byte
      // arrived.
      EXPECT_LE(::read(leser, puffer, sizeof puffer), 0);
    }
  }
  EXPECT_FALSE(LogsSpeichern("/dev/null", kHauptLog));
}

TEST_F(LoggingTest, WritersFromManyThreadsKeepMemoAndInterfaceInStep) {
  modus(false, true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 300; ++i) {
        HauptLogSchreiben("x");
        // The digit is put together by hand, giving 01y to 06y; this holds for thread numbers up
        // to 9.
        ThreadLogMelden("0" + std::to_string(t + 1) + "y");
        // An odd i logs a line in the main log and an even one only clears the status. Each thread
        // thus adds 450 lines, 2700 in all, which forces several clearings while others write.
        StatusMelden(i % 2 ? "s" : "");
      }
    });
  for (auto& t : threads) t.join();
  // Equal only if lines and clearings reach the interface in the order in which the logger counted
  // them.
  EXPECT_EQ(memoZeilenAnzahl(kHauptLog), ui_->memo(kHauptLog).size());
  EXPECT_LE(memoZeilenAnzahl(kHauptLog), 501u);
  // 300 lines stay below the limit of 1000, so no clearing can hide a lost line.
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(ui_->memo(n).size(), 300u);
}

}  // namespace
}  // namespace zelvarin::core

#include "core/run/Cacheablage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "core/codec/Bytepuffer.h"
#include "core/run/FestplattenWache.h"
#include "core/run/LeitungsPool.h"

namespace zelvarin::core {
namespace fs = std::filesystem;
namespace {

// A body being written: the data lines go to a temporary file that becomes
// the cache file only when the body is complete and every write succeeded.
// The client's blocks go to the file as they are; only the short runs between
// two dot-stuffed lines are gathered first, so a block costs one write(2).
// There is no fsync: a cache file lost in a crash is fetched again, and one
// that was never renamed never counts.
class CacheSchreiber final : public ArtikelSenke {
 public:
  CacheSchreiber(fs::path teil, fs::path ziel, Laufzustand* lauf)
      : teil_(std::move(teil)), ziel_(std::move(ziel)), lauf_(lauf) {
    fd_ = ::open(teil_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      const int fehler = errno;
      if (lauf_) SchreibfehlerMelden(*lauf_, SchreibOrdner::Cache, teil_, fehler);
      throw std::system_error(fehler, std::generic_category(),
                              "Die Datei " + teil_.string() + " kann nicht angelegt werden");
    }
    sammel_.reserve(kSammelGrenze);
  }
  ~CacheSchreiber() override { verwerfen(); }
  CacheSchreiber(const CacheSchreiber&) = delete;
  CacheSchreiber& operator=(const CacheSchreiber&) = delete;

  void schreiben(const char* daten, std::size_t laenge) override {
    if (fd_ < 0) return;
    groesse_ += laenge;
    if (sammel_.size() + laenge <= kSammelGrenze) {
      sammel_.append(daten, laenge);
      return;
    }
    leeren();
    if (laenge < kSammelGrenze) sammel_.append(daten, laenge);
    else allesSchreiben(daten, laenge);
  }

  // Closes the file and gives it its cache name; none when it failed.
  std::optional<std::uint64_t> uebernehmen() override {
    if (fd_ < 0) return std::nullopt;
    leeren();
    if (::close(fd_) != 0) fehlgeschlagen(errno);
    fd_ = -1;
    std::error_code ec;
    if (!fehler_) fs::rename(teil_, ziel_, ec);
    if (ec) fehlgeschlagen(ec.value());
    if (fehler_) {
      fs::remove(teil_, ec);
      return std::nullopt;
    }
    return groesse_;
  }

  // Closes the file and removes what was written.
  void verwerfen() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    std::error_code ec;
    fs::remove(teil_, ec);
  }

 private:
  static constexpr std::size_t kSammelGrenze = 1 << 16;

  void leeren() {
    if (sammel_.empty()) return;
    allesSchreiben(sammel_.data(), sammel_.size());
    sammel_.clear();
  }

  void allesSchreiben(const char* daten, std::size_t laenge) {
    while (laenge > 0 && !fehler_) {
      const ssize_t n = ::write(fd_, daten, laenge);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fehlgeschlagen(n < 0 ? errno : ENOSPC);
        return;
      }
      daten += n;
      laenge -= static_cast<std::size_t>(n);
    }
  }

  // A disk that takes no more stops the run: fetching on would fetch the
  // same articles again and again.
  void fehlgeschlagen(int fehler) {
    if (!fehler_ && lauf_) SchreibfehlerMelden(*lauf_, SchreibOrdner::Cache, teil_, fehler);
    fehler_ = true;
  }

  fs::path teil_, ziel_;
  Laufzustand* const lauf_;
  int fd_ = -1;
  std::string sammel_;
  std::uint64_t groesse_ = 0;
  bool fehler_ = false;
};

// A body for the row's working file: held in memory until it is complete,
// then decoded there. What the working file does not take, and a body too
// large to hold, goes to the cache file instead.
class ArtikelSammler final : public ArtikelSenke {
 public:
  ArtikelSammler(Direktausgabe& direkt, std::string messageId, fs::path teil, fs::path ziel, Laufzustand* lauf)
      : direkt_(direkt), messageId_(std::move(messageId)), teil_(std::move(teil)), ziel_(std::move(ziel)),
        lauf_(lauf), puffer_(threadPuffer()) {
    puffer_.clear();
  }
  ~ArtikelSammler() override {
    if (puffer_.capacity() > kGrenze) puffer_.release();
  }
  ArtikelSammler(const ArtikelSammler&) = delete;
  ArtikelSammler& operator=(const ArtikelSammler&) = delete;

  void schreiben(const char* daten, std::size_t laenge) override {
    if (!schreiber_ && puffer_.size() + laenge > kGrenze) {
      schreiber_.emplace(teil_, ziel_, lauf_);
      schreiber_->schreiben(reinterpret_cast<const char*>(puffer_.data()), puffer_.size());
      puffer_.clear();
    }
    if (schreiber_) schreiber_->schreiben(daten, laenge);
    else puffer_.append(daten, laenge);
  }

  // Stores the complete body; none when that failed.
  std::optional<std::uint64_t> uebernehmen() override {
    if (schreiber_) return schreiber_->uebernehmen();
    std::string grund;
    const Aufnahme a = direkt_.aufnehmen(messageId_, puffer_.bytes(), &grund);
    if (a == Aufnahme::Genommen || a == Aufnahme::Vorhanden) return puffer_.size();
    CacheSchreiber schreiber(teil_, ziel_, lauf_);
    schreiber.schreiben(reinterpret_cast<const char*>(puffer_.data()), puffer_.size());
    return schreiber.uebernehmen();
  }

 private:
  // Bodies of usual posts are well below this; the buffer of each line
  // thread is kept from one article to the next.
  static constexpr std::size_t kGrenze = std::size_t{16} << 20;

  static Bytepuffer& threadPuffer() {
    thread_local Bytepuffer puffer;
    return puffer;
  }

  Direktausgabe& direkt_;
  const std::string messageId_;
  const fs::path teil_, ziel_;
  Laufzustand* const lauf_;
  Bytepuffer& puffer_;
  std::optional<CacheSchreiber> schreiber_;
};

}  // namespace

fs::path TeilDatei(const fs::path& cacheDatei, int leitung) {
  char nummer[4];
  std::snprintf(nummer, sizeof nummer, "%02d", leitung);
  fs::path teil = cacheDatei;
  teil += std::string(".teil") + nummer;
  return teil;
}

Cacheablage::Cacheablage(std::shared_ptr<Direktausgabe> direkt, std::shared_ptr<Laufzustand> lauf)
    : direkt_(std::move(direkt)), lauf_(std::move(lauf)) {}

std::unique_ptr<ArtikelSenke> Cacheablage::oeffnen(const ArtikelAuftrag& auftrag, int leitung,
                                                   std::string_view mimeKopf) {
  fs::path teil = TeilDatei(auftrag.cacheDatei, leitung);
  // A body with MIME fields from its head is no yEnc part: it goes to its
  // cache file behind them.
  if (direkt_ && mimeKopf.empty())
    return std::make_unique<ArtikelSammler>(*direkt_, auftrag.messageId, std::move(teil), auftrag.cacheDatei,
                                            lauf_.get());
  auto schreiber = std::make_unique<CacheSchreiber>(std::move(teil), auftrag.cacheDatei, lauf_.get());
  schreiber->schreiben(mimeKopf.data(), mimeKopf.size());
  return schreiber;
}

}  // namespace zelvarin::core

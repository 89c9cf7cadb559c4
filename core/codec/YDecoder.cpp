#include "core/codec/YDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <map>
#include <set>
#include <span>

#include "core/codec/Crc32.h"
#include "core/codec/Schreibfehler.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {

namespace {

constexpr std::size_t kPuffer = 2097152;         // input and output block
constexpr std::int64_t kFortschrittAlle = 150000;  // input bytes between progress events
constexpr std::int64_t kOhneGrenze = std::numeric_limits<std::int64_t>::max();

std::string systemFehler() { return std::strerror(errno); }

// The two blocks of a run, kept per thread between runs: fresh 2 MiB blocks
// cost a page fault per 4 KiB on every run.
struct Puffer {
  std::unique_ptr<std::uint8_t[]> ein, aus;
  bool belegt = false;
};
thread_local Puffer tPuffer;

// Lends the thread's blocks to one run (or fresh ones to a nested run).
class PufferLeihe {
 public:
  bool holen() {
    eigen_ = tPuffer.belegt;
    Puffer& p = eigen_ ? eigene_ : tPuffer;
    if (!p.ein) p.ein.reset(new (std::nothrow) std::uint8_t[kPuffer]);
    if (!p.aus) p.aus.reset(new (std::nothrow) std::uint8_t[kPuffer + yenc::kAusgabeReserve]);
    if (!p.ein || !p.aus) return false;
    p.belegt = true;
    ein = p.ein.get();
    aus = p.aus.get();
    return true;
  }
  void freigeben() {
    if (!eigen_) tPuffer.belegt = false;
    eigene_ = Puffer{};
    ein = aus = nullptr;
  }
  ~PufferLeihe() { freigeben(); }
  std::uint8_t* ein = nullptr;
  std::uint8_t* aus = nullptr;

 private:
  bool eigen_ = false;
  Puffer eigene_;
};

}  // namespace

// One record per output file name.
struct TyDecoder::PartInfo {
  std::string name;
  std::int32_t MaxPart = 0, PartsSeen = 0, CorruptParts = 0;
  bool LastPartSeen = false, Reported = false;
  std::set<std::int32_t> teile;  // distinct part numbers: duplicates count once
  std::int64_t dateiGroesse = -1;
  std::int64_t dateiCrc = -1;    // stated CRC of the whole file
  struct Stueck {
    std::int64_t offset, laenge;
    std::uint32_t crc;
  };
  std::vector<Stueck> gute;      // parts whose length and CRC held

  bool vollstaendig() const {
    return LastPartSeen && static_cast<std::int32_t>(teile.size()) == MaxPart && MaxPart > 0;
  }
  // The whole file's CRC from its parts, when they cover it without gaps.
  std::optional<std::uint32_t> gesamtCrc() const {
    std::vector<Stueck> s = gute;
    std::sort(s.begin(), s.end(), [](const Stueck& a, const Stueck& b) { return a.offset < b.offset; });
    std::uint32_t crc = 0;
    std::int64_t pos = 0;
    for (const auto& st : s) {
      if (st.offset < pos) continue;  // the same part twice
      if (st.offset > pos) return std::nullopt;
      crc = CRC32Combine(crc, st.crc, static_cast<std::uint64_t>(st.laenge));
      pos += st.laenge;
    }
    if (pos != dateiGroesse) return std::nullopt;
    return crc;
  }
};

// The working state of one DecodeFile.
struct TyDecoder::Run {
  TyDecoder& d;
  yenc::DecodeFn kern;
  PufferLeihe puffer;

  // Input.
  int inFd = -1;
  std::int64_t inGroesse = 0;
  std::int32_t blockNr = 0;
  std::int64_t fortschrittBytes = 0;

  // Keyword slots in type order: unknown, begin, end, part.
  std::array<TKeyword, 4> slot;
  int Keywords = 0;
  bool escaped = false;
  bool amKeyword = true;       // at a keyword line, or skipping to the next one
  bool beginGefunden = false;  // in the current input file
  std::size_t ausPos = 0;

  // Output.
  int outFd = -1;
  std::string outName;     // the header's name of the open output file
  std::string outPfad;     // where it is meant to end up
  std::string tempPfad;    // written here until done; empty once in place
  // Output paths created in this run, each with the path it got in place
  // (empty until then).
  std::map<std::string, std::string> dieserLauf;
  std::int64_t schreibPos = 0, grenze = kOhneGrenze;
  std::uint32_t calcPart = 0xFFFFFFFFu, calcFile = 0xFFFFFFFFu;
  // The output file could not be created or written: marked as such, so the
  // run can tell a full disk from a damaged article.
  SchreibfehlerAls<EyDecoder> Ausgabefehler(const std::string& text, int fehler) const {
    return {text, outPfad, fehler};
  }

  // The current part.
  std::int64_t partBytes = 0;
  std::int64_t partOffset = -1;      // file offset of the part's first byte
  std::string kopfFehler;            // why the part's header cannot be used
  std::int64_t partEnde = -1;

  std::vector<std::unique_ptr<PartInfo>> PartData;
  PartInfo* aktuell = nullptr;  // record of the current multi-part file
  PartInfo* datei = nullptr;    // record of the file of the last begin line

  explicit Run(TyDecoder& dec) : d(dec), kern(yenc::kernFunktion(dec.kern_)) {}
  ~Run() {
    eingabeSchliessen();
    if (outFd >= 0) ::close(outFd);
    if (!tempPfad.empty()) ::unlink(tempPfad.c_str());  // an unfinished file never counts
  }

  template <typename... A>
  void trace(const char* fmt, A... args) {
    if (!d.OnDebugMessage) return;
    char b[512];
    if constexpr (sizeof...(A) == 0) std::snprintf(b, sizeof b, "%s", fmt);
    else std::snprintf(b, sizeof b, fmt, args...);
    d.OnDebugMessage(b);
  }
  void traceText(const std::string& s) {
    if (d.OnDebugMessage) d.OnDebugMessage(s);
  }

  void eingabeSchliessen() {
    if (inFd >= 0) ::close(inFd);
    inFd = -1;
  }

  PartInfo* record(const std::string& name) {
    for (auto& r : PartData)
      if (platform::gleichOhneGross(r->name, name)) return r.get();
    PartData.push_back(std::make_unique<PartInfo>());
    PartData.back()->name = name;
    return PartData.back().get();
  }

  bool fortschritt(std::uint16_t prozent) {
    if (!d.OnProgress) return true;
    bool abort = false;
    d.OnProgress(prozent, abort);
    return !abort;
  }
  std::uint16_t prozent() const {
    if (inGroesse <= 0) return 100;
    const std::int64_t gelesen =
        std::min<std::int64_t>(static_cast<std::int64_t>(blockNr) * kPuffer, inGroesse);
    return static_cast<std::uint16_t>(gelesen * 100 / inGroesse);
  }

  // --- output ---------------------------------------------------------------

  void FlushOutput() {
    if (outFd < 0 || ausPos == 0) {
      ausPos = 0;
      return;
    }
    calcPart = CRC32Chain(calcPart, puffer.aus, ausPos);
    calcFile = CRC32Chain(calcFile, puffer.aus, ausPos);
    d.calcPartCRC32_ = calcPart;
    d.calcFileCRC32_ = calcFile;
    // A part never writes past its stated end, so a damaged part cannot spoil
    // its neighbour; the length check reports it.
    std::int64_t n = static_cast<std::int64_t>(ausPos);
    if (grenze != kOhneGrenze) n = std::clamp<std::int64_t>(grenze - schreibPos, 0, n);
    const std::uint8_t* p = puffer.aus;
    std::int64_t pos = schreibPos;
    while (n > 0) {
      const ssize_t w = ::pwrite(outFd, p, static_cast<std::size_t>(n), pos);
      if (w <= 0) {
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = ENOSPC;
        const int fehler = errno;
        throw Ausgabefehler("Could not write output file: " + d.outputFileName_ + ": " + systemFehler(), fehler);
      }
      p += w;
      pos += w;
      n -= w;
    }
    schreibPos += static_cast<std::int64_t>(ausPos);
    partBytes += static_cast<std::int64_t>(ausPos);
    ausPos = 0;
  }

  // Puts a finished output file in place, beside a file of that name that
  // is there already.
  void anSeinenPlatz() {
    if (tempPfad.empty()) return;
    const std::optional<std::filesystem::path> datei = platform::OhneErsetzenAblegen(tempPfad, outPfad);
    if (!datei) throw Ausgabefehler("Could not create output file: " + outPfad, errno);
    tempPfad.clear();
    dieserLauf[outPfad] = datei->string();
    d.abgelegt_.push_back({outPfad, datei->string()});
  }

  void CloseOutput() {
    FlushOutput();
    if (outFd >= 0) ::close(outFd);
    outFd = -1;
    anSeinenPlatz();
  }

  int neueTempDatei(const std::filesystem::path& ordner) {
    std::filesystem::path pfad;
    const int fd = platform::NeueTempDatei(ordner, pfad);
    if (fd >= 0) tempPfad = pfad.string();
    return fd;
  }

  void OpenOutputFile(const TKeyword& kw) {
    if (!kw.Filename.empty() && kw.Filename != outName) {
      if (!outName.empty()) {
        traceText("OpenOutputFile: preclosing " + outName);
        CloseOutput();
      }
      std::string ordner = d.OutputPath;
      if (!ordner.empty() && ordner.back() != '/') ordner += '/';
      const auto bereinigt = platform::NamensteilBereinigen(kw.Filename);
      d.outputFileName_ = ordner + (bereinigt ? *bereinigt : kw.Filename);
      if (!bereinigt) throw EyDecoder("Could not create output file: " + d.outputFileName_);
      outPfad = d.outputFileName_;
      // The first open in a run starts the file afresh (so no tail of an older,
      // longer file survives); later parts of the run write into it in place.
      const auto [frueher, neu] = dieserLauf.try_emplace(outPfad);
      if (neu) {
        outFd = neueTempDatei(ordner.empty() ? std::filesystem::path(".") : std::filesystem::path(ordner));
      } else {
        // The file this run put in place, under the name it got.
        const std::string& datei = frueher->second.empty() ? outPfad : frueher->second;
        outFd = ::open(datei.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
      }
      if (outFd < 0) throw Ausgabefehler("Could not create output file: " + outPfad, errno);
      outName = kw.Filename;
    } else {
      trace("OpenOutputFile(): no action");
    }
    if (kw.PartBegin >= 0 && kopfFehler.empty()) SeekOutput(kw.PartBegin);
  }

  void SeekOutput(std::int64_t begin) {
    trace("SeekOutput(%lld)", static_cast<long long>(begin));
    if (outFd < 0) return;
    struct stat st {};
    if (::fstat(outFd, &st) != 0) throw EyDecoder("Could not create output file: " + outPfad);
    const std::int64_t ziel = begin - 1;
    if (st.st_size >= ziel) {
      trace("seek: %lld", static_cast<long long>(ziel));
    } else {
      // A hole, not gigabytes of zeros: it reads as zeros all the same.
      if (::ftruncate(outFd, ziel) != 0) {
        const int fehler = errno;
        throw Ausgabefehler("Could not write output file: " + outPfad + ": " + systemFehler(), fehler);
      }
      trace("pad %lld : %lld (%lld bytes)", static_cast<long long>(st.st_size),
            static_cast<long long>(ziel), static_cast<long long>(ziel - st.st_size));
    }
    schreibPos = ziel;
  }

  // --- keywords -------------------------------------------------------------

  void setzeKorrupt(const std::string& grund) {
    d.fileCorrupt_ = true;
    d.corruptReason_ = grund;
  }

  // Takes what the keyword lines of the part state, in type order.
  void angabenUebernehmen() {
    for (std::size_t i = 0; i < slot.size(); ++i) {
      const TKeyword& k = slot[i];
      if (!k.Filename.empty()) d.filename_ = k.Filename;
      if (k.PartNo >= 0) d.partNo_ = k.PartNo, d.multiPart_ = true;
      if (k.TotalParts >= 0) d.totalParts_ = k.TotalParts, d.multiPart_ = true;
      if (k.PartCRC32 >= 0) d.partCRC32_ = k.PartCRC32;
      if (k.CRC32 >= 0) d.fileCRC32_ = k.CRC32;
      if (k.PartBegin >= 0 && k.PartEnd >= 0) d.partSize_ = k.PartEnd - k.PartBegin + 1;
      if (i == static_cast<std::size_t>(TKeywordType::kwdBegin)) d.fileSize_ = k.Size;
      if (k.PartEnd >= 0) partEnde = k.PartEnd;
    }
  }

  // Every keyword line against what was taken.
  void zeilenPruefen() {
    for (const TKeyword& k : slot) {
      if (k.PartCRC32 >= 0 && k.PartCRC32 != static_cast<std::int64_t>(calcPart))
        setzeKorrupt("Inconsistent CRC in part " + std::to_string(d.partNo_));
      if (!d.multiPart_ && k.CRC32 >= 0 && k.CRC32 != d.fileCRC32_)
        setzeKorrupt("Inconsistent file CRC");
      if (k.PartBegin >= 0 && k.PartEnd >= 0 && k.PartEnd - k.PartBegin + 1 != d.partSize_)
        setzeKorrupt("Invalid part length");
      if (d.partNo_ < 0 && k.Size >= 0 && k.Size != d.fileSize_) setzeKorrupt("Invalid file size");
    }
  }

  // The header itself and the bytes actually decoded.
  void bytesPruefen() {
    if (!kopfFehler.empty()) {
      setzeKorrupt(kopfFehler);
    } else if (d.multiPart_ && partOffset >= 0) {
      if (partBytes != d.partSize_) setzeKorrupt("Invalid part length");
    } else if (!d.multiPart_ && d.fileSize_ >= 0 && partBytes != d.fileSize_) {
      setzeKorrupt("Invalid file size");
    }
    trace("CheckKeywords(): FCalcPartCRC32=(%.8x)", calcPart);
    if (!d.multiPart_ && d.fileCRC32_ >= 0 && d.fileCRC32_ != static_cast<std::int64_t>(calcFile))
      setzeKorrupt("Bad CRC");
    const TKeyword& ende = slot[static_cast<std::size_t>(TKeywordType::kwdEnd)];
    if (d.partNo_ >= 0 && ende.PartCRC32 >= 0 && ende.PartCRC32 != static_cast<std::int64_t>(calcPart))
      setzeKorrupt("Bad CRC in part " + std::to_string(d.partNo_));
  }

  // At an end line: whether the part holds.
  void CheckKeywords() {
    d.corruptReason_.clear();
    d.fileCorrupt_ = false;
    if (Keywords > 0) {
      angabenUebernehmen();
      zeilenPruefen();
      bytesPruefen();
    }
    if (d.fileCorrupt_) traceText("CheckKeywords(): setting corrupt (" + d.corruptReason_ + ")");
  }

  // Whole-file CRC of a complete multi-part file, from the CRCs of its parts.
  bool gesamtCrcFalsch(const PartInfo& r) const {
    if (r.dateiCrc < 0) return false;
    const auto crc = r.gesamtCrc();
    return crc && static_cast<std::int64_t>(*crc) != r.dateiCrc;
  }

  void doneDecode(PartInfo& r, bool corrupt, bool complete) {
    anSeinenPlatz();
    r.Reported = true;
    if (d.OnDoneDecode) d.OnDoneDecode(r.name, r.dateiGroesse, corrupt, complete);
  }

  void keywordBegin(const TKeyword& kw) {
    d.filename_ = kw.Filename;
    d.partNo_ = kw.PartNo;
    d.totalParts_ = kw.TotalParts;
    d.fileSize_ = kw.Size;
    // Each article says itself whether it is a part, so a single-part file
    // after a multi-part one still has its CRC checked.
    d.multiPart_ = kw.PartNo >= 0 || kw.TotalParts >= 0;
    calcFile = 0;
    d.calcFileCRC32_ = 0;
    // An article without a part line is its own part: a part CRC it states
    // covers its bytes from here.
    calcPart = 0;
    d.calcPartCRC32_ = 0;
    // A new article: its part line (if any) sets offset and bounds.
    aktuell = nullptr;
    datei = record(d.filename_);
    datei->dateiGroesse = d.fileSize_;
    kopfFehler.clear();
    partOffset = -1;
    partBytes = 0;
    partEnde = -1;
  }

  void keywordPart(const TKeyword& kw) {
    aktuell = record(d.filename_);
    aktuell->MaxPart = std::max(aktuell->MaxPart, d.partNo_);
    ++aktuell->PartsSeen;
    calcPart = 0;
    d.calcPartCRC32_ = 0;
    partBytes = 0;
    kopfFehler.clear();
    partOffset = -1;
    // 1 <= begin <= end <= size, or the part's bytes go nowhere.
    if (kw.PartBegin < 1 || kw.PartEnd < kw.PartBegin) {
      kopfFehler = "Invalid part length";
    } else if (d.fileSize_ >= 0 && kw.PartEnd > d.fileSize_) {
      kopfFehler = "Invalid file size";
    } else {
      partOffset = kw.PartBegin - 1;
      // Only a part that lands in the file counts towards completeness.
      if (d.partNo_ >= 0) aktuell->teile.insert(d.partNo_);
    }
    if (d.partNo_ >= 0 && d.OnStartPart) d.OnStartPart(d.filename_, d.partNo_);
  }

  void keywordEnd() {
    CheckKeywords();
    if (aktuell) {
      PartInfo& r = *aktuell;
      if (d.fileCorrupt_) {
        ++r.CorruptParts;
      } else if (partOffset >= 0) {
        r.gute.push_back({partOffset, partBytes, calcPart});
      }
      const TKeyword& ende = slot[static_cast<std::size_t>(TKeywordType::kwdEnd)];
      if (ende.CRC32 >= 0) r.dateiCrc = ende.CRC32;
      if (partEnde >= 0 && partEnde == d.fileSize_ && partOffset >= 0) {
        r.LastPartSeen = true;
        trace("this part end (%lld) = total file size (%lld)", static_cast<long long>(partEnde),
              static_cast<long long>(d.fileSize_));
      }
      if (d.OnDonePart) d.OnDonePart(d.filename_, d.partNo_, d.fileCorrupt_);
      if (!r.Reported && r.vollstaendig()) {
        trace("processed %d parts, assuming done", static_cast<int>(r.teile.size()));
        if (gesamtCrcFalsch(r)) setzeKorrupt("Bad CRC");
        doneDecode(r, d.fileCorrupt_ || r.CorruptParts > 0, true);
      }
    } else {
      if (datei == nullptr) datei = record(d.filename_);
      if (d.fileCorrupt_) ++datei->CorruptParts;
      doneDecode(*datei, d.fileCorrupt_, true);
    }
    // Whatever follows up to the next begin line belongs to no part.
    grenze = schreibPos;
  }

  // Handles one keyword line (without "=" and line end); true at an end line,
  // after which everything up to the next keyword is skipped.
  bool keyword(std::string_view zeile) {
    TKeyword kw = ParseKeyword(zeile, [this](const std::string& s) { traceText(s); });
    if (kw.KeywordType == TKeywordType::kwdBegin) slot.fill(TKeyword{});
    slot[static_cast<std::size_t>(kw.KeywordType)] = kw;
    ++Keywords;
    switch (kw.KeywordType) {
      case TKeywordType::kwdBegin:
        beginGefunden = true;
        keywordBegin(kw);
        break;
      case TKeywordType::kwdPart:
        keywordPart(kw);
        break;
      case TKeywordType::kwdEnd:
        keywordEnd();
        return true;
      case TKeywordType::kwdUnknown:
        break;
    }
    OpenOutputFile(kw);
    if (kw.KeywordType == TKeywordType::kwdBegin) {
      schreibPos = 0;
      grenze = d.fileSize_ >= 0 ? d.fileSize_ : kOhneGrenze;
    } else if (kw.KeywordType == TKeywordType::kwdPart) {
      grenze = partOffset >= 0 ? kw.PartEnd : schreibPos;
    }
    return false;
  }

  // --- input ----------------------------------------------------------------

  // Decodes in[0, n); returns false on user abort. Stops at a keyword.
  bool decodeBuffer(const std::uint8_t* in, std::size_t n, std::size_t& gelesen, bool& keywordDa) {
    std::size_t pos = 0;
    keywordDa = false;
    while (pos < n) {
      std::size_t stueck = n - pos;
      if (d.OnProgress)
        stueck = std::min<std::size_t>(stueck, static_cast<std::size_t>(kFortschrittAlle));
      const yenc::Schritt s = kern(in + pos, stueck, puffer.aus + ausPos, escaped);
      ausPos += s.erzeugt;
      pos += s.gelesen;
      if (d.OnProgress) {
        fortschrittBytes += static_cast<std::int64_t>(s.gelesen);
        if (fortschrittBytes >= kFortschrittAlle) {
          fortschrittBytes = 0;
          if (!fortschritt(prozent())) {
            trace("user abort");
            return false;
          }
        }
      }
      if (s.keyword) {
        keywordDa = true;
        break;
      }
    }
    gelesen = pos;
    FlushOutput();
    return true;
  }

  void eingabeOeffnen(const std::string& pfad) {
    d.inputFileName_ = pfad;
    if (pfad.empty()) throw EyDecoder("Input file not found: " + pfad);
    inFd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
    if (inFd < 0) throw EyDecoder("Input file not found: " + pfad);
    traceText("if=(" + pfad + ")");
    if (d.DecodeToInputFolder) d.OutputPath = std::filesystem::path(pfad).parent_path().string();
    beginGefunden = false;
    blockNr = 0;
    struct stat st {};
    if (::fstat(inFd, &st) != 0) throw EyDecoder("Input file not found: " + pfad);
    inGroesse = st.st_size;
    trace("ifs=(%lld)", static_cast<long long>(inGroesse));
  }

  // Reads the block at `dateiPos` into the input buffer; its length, 0 at the end.
  std::size_t blockLesen(const std::string& pfad, std::int64_t dateiPos) {
    // Read, not mapped: a file cut short by someone else while it is read
    // then ends early instead of killing the process.
    ssize_t n;
    do n = ::pread(inFd, puffer.ein, kPuffer, dateiPos);
    while (n < 0 && errno == EINTR);
    if (n < 0) throw EyDecoder("Could not read input file: " + pfad + ": " + systemFehler());
    ++blockNr;
    trace("read %lld bytes, fp@%lld", static_cast<long long>(n), static_cast<long long>(dateiPos + n));
    return static_cast<std::size_t>(n);
  }

  // Where the next block starts when a keyword line at `k` has no line end
  // in this full block.
  std::int64_t ueberBlockende(std::size_t k, std::int64_t dateiPos) {
    if (k == 0) {
      // A keyword line longer than the whole block cannot be a header.
      trace("keyword line longer than %lld bytes, skipped", static_cast<long long>(kPuffer));
      return dateiPos + static_cast<std::int64_t>(kPuffer);
    }
    trace("buf ends mid-keyword");
    const std::int64_t naechste = dateiPos + static_cast<std::int64_t>(k);
    trace("reposition to fp@%lld", static_cast<long long>(naechste));
    return naechste;
  }

  // Decodes the block of `laenge` bytes read at `dateiPos`: data up to each
  // keyword, then the keyword line. Returns where the next block starts;
  // nothing when the run was aborted.
  std::optional<std::int64_t> blockDecodieren(std::size_t laenge, std::int64_t dateiPos) {
    const std::span<const std::uint8_t> block(puffer.ein, laenge);
    const bool voll = laenge == kPuffer;
    // A "=" at the end of a full block is read again with the next one, so
    // no keyword or escape is split.
    const std::size_t ende = voll && block[laenge - 1] == '=' ? laenge - 1 : laenge;
    std::size_t pos = 0;
    while (pos < ende) {
      if (!amKeyword) {
        trace("decodeBuffer(%lld,%lld)", static_cast<long long>(pos), static_cast<long long>(ende - 1));
        std::size_t gelesen = 0;
        bool keywordDa = false;
        if (!decodeBuffer(block.data() + pos, ende - pos, gelesen, keywordDa)) return std::nullopt;
        pos += gelesen;
        amKeyword = keywordDa;
        continue;
      }
      trace("FindNextKeyword ret 1");
      const std::size_t k = KeywordSuchen(block, pos);
      if (k == std::string_view::npos) {
        trace("no kwd this buf, next");
        break;
      }
      const KeywordZeile zeile = KeywordZeileAb(block, k);
      if (zeile.offen && voll) return ueberBlockende(k, dateiPos);
      amKeyword = keyword(zeile.text);
      pos = zeile.weiter;
    }
    return dateiPos + static_cast<std::int64_t>(ende);
  }

  // The end of an input file: an article cut off inside its data is damaged.
  void eingabeBeenden(const std::string& pfad) {
    FlushOutput();
    trace("close input file");
    eingabeSchliessen();
    if (!beginGefunden) {
      if (d.OnNotice) d.OnNotice("No yEncoded data found in input file: " + pfad);
    } else if (!amKeyword) {
      setzeKorrupt("Missing end-of-encoded-data marker");
      if (aktuell) ++aktuell->CorruptParts;
      else if (datei) ++datei->CorruptParts;
    }
  }

  // Returns false when the run was aborted.
  bool eingabeDatei(const std::string& pfad) {
    eingabeOeffnen(pfad);
    if (d.OnProgress && !fortschritt(0)) return false;
    fortschrittBytes = 0;
    escaped = false;
    amKeyword = true;
    for (std::int64_t dateiPos = 0;;) {
      const std::size_t laenge = blockLesen(pfad, dateiPos);
      if (laenge == 0) {
        trace("eof detected, bailing");
        break;
      }
      trace("enter decode loop");
      const std::optional<std::int64_t> naechste = blockDecodieren(laenge, dateiPos);
      if (!naechste) return false;
      dateiPos = *naechste;
    }
    eingabeBeenden(pfad);
    return true;
  }

  // The files not reported yet: the end of the run decides on them.
  void restMelden() {
    for (auto it = PartData.rbegin(); it != PartData.rend(); ++it) {
      PartInfo& r = **it;
      if (!d.OnDoneDecode || r.Reported) continue;
      bool corrupt = r.CorruptParts > 0;
      const bool complete = r.vollstaendig();
      if (complete && gesamtCrcFalsch(r)) {
        corrupt = true;
        setzeKorrupt("Bad CRC");
      }
      r.Reported = true;
      d.OnDoneDecode(r.name, r.dateiGroesse, corrupt, complete);
    }
  }

  void laufen() {
    d.multiPart_ = d.fileCorrupt_ = false;
    d.filename_.clear();
    d.partNo_ = d.totalParts_ = -1;
    d.partCRC32_ = d.calcPartCRC32_ = d.partSize_ = -1;
    d.fileCRC32_ = d.calcFileCRC32_ = d.fileSize_ = -1;
    trace("DecodeFile() init");
    if (!puffer.holen()) throw EyDecoder("Insufficient memory to allocate buffers");
    trace("ibs=(%lld) obs=(%lld)", static_cast<long long>(kPuffer), static_cast<long long>(kPuffer));

    const std::size_t anzahl = d.InputFileList.size();
    for (std::size_t i = 0; i < anzahl; ++i) {
      if (i >= d.InputFileList.size()) break;
      const std::string pfad = d.InputFileList[i];
      if (!eingabeDatei(pfad)) return;  // aborted: no further event
    }

    trace("close output file");
    CloseOutput();
    puffer.freigeben();
    restMelden();
    PartData.clear();
    trace("end decode");
    outName.clear();
  }
};

TyDecoder::TyDecoder() : kern_(yenc::schnellsterKern()) {}
TyDecoder::~TyDecoder() = default;

void TyDecoder::setKern(yenc::Kern kern) { kern_ = kern; }

void TyDecoder::setActive(bool active) {
  if (!active) return;
  active_ = true;
  if (OnDebugMessage) OnDebugMessage("activated");
  struct Aus {
    bool& a;
    ~Aus() { a = false; }
  } aus{active_};
  DecodeFile();
  if (OnDebugMessage) OnDebugMessage("done");
}

void TyDecoder::DecodeFile() {
  abgelegt_.clear();
  Run run(*this);
  run.laufen();
}

}  // namespace zelvarin::core

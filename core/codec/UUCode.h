#pragma once
// UU, XX and Base64 file coder. Every algorithm streams: input and output
// pass through fixed buffers, so a file of any size needs a few MiB at most.
// The decoders take the output name from the "begin" header and put it through
// the name sanitiser, so a header can never point outside the output folder.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::core {

enum class TAlgorithm { filecopy, uuencode, uudecode, xxencode, xxdecode, base64encode, base64decode };
enum class TUnixCRLF { CRLF, LF };
using TProgressEvent = std::function<void(std::uint16_t percent)>;

class EUUCode : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TQuelmUUCode {
 public:
  TQuelmUUCode() = default;

  std::string About() const { return "TQuelmUUCode 2.0: UU, XX and Base64 file coder"; }

  // Setting true runs UUCode; errors pass to the caller.
  void setActive(bool aktiv);
  bool Active() const { return aktiv_; }

  // Runs the selected algorithm from InputFile to OutputFile (the decoders
  // set OutputFile from the header when Headers is on). The encoders replace
  // OutputFile; a decoder never replaces a file there but takes a free name
  // ("name (2).ext"), and OutputFile then names the file it wrote.
  void UUCode();
  // After a decode: the path the output was asked for (OutputFile unless a
  // file of that name was there already).
  const std::filesystem::path& GewuenschteDatei() const { return gewuenscht_; }

  // After a decode: whether the data ended at its "end" line (or "====" for
  // Base64), and not because the input ran out.
  bool EndeGefunden() const { return endeGefunden_; }

  TAlgorithm Algorithm = TAlgorithm::filecopy;
  std::uint16_t FileMode = 644;
  bool Headers = true;
  std::filesystem::path InputFile;
  std::filesystem::path OutputFile;
  std::filesystem::path OutputDir;
  TUnixCRLF UnixCRLF = TUnixCRLF::CRLF;
  TProgressEvent OnProgress;

 private:
  void kopieren();
  void kodieren();
  void dekodieren();
  void fortschritt(std::uint64_t teil, std::uint64_t ganzes);

  bool aktiv_ = false;
  bool endeGefunden_ = false;
  std::filesystem::path gewuenscht_;
  int letzterFortschritt_ = -1;
};

// Reads a file line by line through one fixed buffer. A line comes without its
// LF and without a CR before that; a line longer than the buffer comes in
// pieces, every piece but the first marked as a continuation.
class ZeilenLeser {
 public:
  static constexpr std::size_t kPuffer = 1 << 20;
  explicit ZeilenLeser(const std::filesystem::path& datei, std::size_t puffer = kPuffer);
  ~ZeilenLeser();
  ZeilenLeser(const ZeilenLeser&) = delete;
  ZeilenLeser& operator=(const ZeilenLeser&) = delete;

  bool offen() const { return datei_ != nullptr; }
  // False at the end of the file; throws std::runtime_error on a read error.
  bool naechste(std::string_view& zeile, bool& fortsetzung);
  std::uint64_t gelesen() const { return gelesen_; }

 private:
  bool nachfuellen();

  std::FILE* datei_ = nullptr;
  std::filesystem::path pfad_;
  std::vector<char> puffer_;
  std::size_t anfang_ = 0, ende_ = 0;
  bool dateiEnde_ = false, fortsetzung_ = false;
  std::uint64_t gelesen_ = 0;
};

// A decoded file being written: the bytes go to a fresh temporary file in the
// target's folder, which fertig() puts in place. An output abandoned by an
// error leaves the folder as it was. By default a file already there is never
// replaced: the output takes the first free name "name (2).ext", ... instead
// (platform::OhneErsetzenAblegen), and ziel() names it afterwards.
class AusgabeDatei {
 public:
  enum class Vorhanden { Behalten, Ersetzen };
  explicit AusgabeDatei(std::filesystem::path ziel, Vorhanden vorhanden = Vorhanden::Behalten);
  ~AusgabeDatei();
  AusgabeDatei(const AusgabeDatei&) = delete;
  AusgabeDatei& operator=(const AusgabeDatei&) = delete;

  void schreiben(const void* daten, std::size_t anzahl);
  void schreiben(std::string_view s) { schreiben(s.data(), s.size()); }
  void fertig();
  std::uint64_t geschrieben() const { return geschrieben_; }
  // The path asked for, and the one the file got (the same until fertig()).
  const std::filesystem::path& gewuenscht() const { return gewuenscht_; }
  const std::filesystem::path& ziel() const { return ziel_; }

 private:
  void leeren();

  std::filesystem::path gewuenscht_, ziel_, temp_;
  Vorhanden vorhanden_;
  int fd_ = -1;
  std::vector<char> puffer_;
  std::uint64_t geschrieben_ = 0;
};

// RFC 2045 Base64 over a stream: bytes outside the alphabet (line ends, "="
// padding, anything else) are skipped; at the end two left-over symbols give
// one byte and three give two.
class Base64Strom {
 public:
  // Appends the bytes that the given symbols complete to `aus`.
  void hinzu(std::string_view text, std::string& aus);
  void ende(std::string& aus);

 private:
  std::uint32_t bits_ = 0;
  int anzahl_ = 0;
};

// Whether the data after the first "begin" header of the file is XX rather
// than UU. Both share the header; the lines that follow it fit one alphabet
// only (a UU line holds punctuation, an XX line small letters and a length
// character that does not match a UU line's symbols).
bool IstXXKodiert(const std::filesystem::path& datei);

// True for a non-empty line of Base64 symbols and "=" only.
bool istBase64Zeile(std::string_view zeile);

// The name of a "begin MODE NAME" header (`kopf` "begin " or "begin-base64 ")
// with an octal mode, without CR, NUL and double quotes; nothing when the line
// is no such header.
std::optional<std::string> KopfzeilenName(std::string_view zeile, std::string_view kopf);

}  // namespace zelvarin::core

#include "services/ArtikelAnzeige.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/base/Hilfsfunktionen.h"
#include "core/codec/UUCode.h"
#include "core/codec/YDecoder.h"
#include "core/run/DateiDecodieren.h"
#include "platform/text.h"

namespace zelvarin::services {

namespace {

namespace fs = std::filesystem;

bool istBild(const fs::path& datei) {
  const std::string endung = platform::asciiUpper(datei.extension().string());
  return endung == ".PNG" || endung == ".JPG" || endung == ".JPEG" || endung == ".BMP" || endung == ".PCX";
}

// The decoded file, when one came out inside `ordner`; a path outside is
// removed and not used.
fs::path dekodieren(core::Kodierung art, const fs::path& eingabe, const fs::path& ordner, ArtikelAnsicht& a) {
  fs::path datei;
  try {
    switch (art) {
      case core::Kodierung::YEnc: {
        core::TyDecoder d;
        d.InputFileList = {eingabe.string()};
        d.OutputPath = ordner.string() + "/";
        d.DecodeFile();
        if (!d.Abgelegt().empty()) datei = d.Abgelegt().front().datei;
        if (datei.empty()) {
          a.meldungen.push_back("(Newsreader) Decodieren fehlgeschlagen (YEnc). Ausgabedatei konnte nicht erzeugt werden !");
          return {};
        }
        break;
      }
      case core::Kodierung::UU: {
        core::TQuelmUUCode uu;
        uu.InputFile = eingabe;
        uu.OutputDir = ordner;
        uu.Algorithm = core::TAlgorithm::uudecode;
        uu.Headers = true;
        uu.FileMode = 664;
        uu.UnixCRLF = core::TUnixCRLF::CRLF;
        uu.UUCode();
        datei = uu.OutputFile;
        break;
      }
      case core::Kodierung::Base64:
        datei = core::Base64Decodieren(eingabe, ordner);
        break;
      case core::Kodierung::Unbekannt:
        return {};
    }
  } catch (const std::exception&) {
    if (art == core::Kodierung::YEnc) {
      a.meldungen.push_back("(Newsreader) Decodieren fehlgeschlagen (YEnc). Ausgabedatei konnte nicht erzeugt werden !");
      return {};
    }
    a.meldungen.push_back(art == core::Kodierung::UU
                              ? "(Newsreader) Decodieren fehlgeschlagen (UUCode). Ausgabedatei konnte nicht erzeugt werden !"
                              : "(Newsreader) Decodieren fehlgeschlagen (Base64). Ausgabedatei konnte nicht erzeugt werden !");
    return {};
  }
  std::error_code ec;
  if (datei.empty() || !fs::is_regular_file(datei, ec)) return {};
  if (!core::liegtInnerhalb(ordner, datei)) {
    fs::remove(datei, ec);
    return {};
  }
  return datei;
}

}  // namespace

fs::path PrivatenOrdnerAnlegen() {
  std::error_code ec;
  std::string muster = (fs::temp_directory_path(ec) / "zelvarin-news-XXXXXX").string();
  if (ec || !::mkdtemp(muster.data())) return {};
  return muster;
}

ArtikelAnsicht ArtikelAnzeigen(const NewsArtikel& artikel, const fs::path& ordner) {
  ArtikelAnsicht a;
  const auto& zeilen = artikel.Body();
  if (zeilen.empty()) return a;
  std::string vorlage = (ordner / "GRKXXXXXX").string();
  int fd = ::mkstemp(vorlage.data());
  const fs::path temp = vorlage;
  bool geschrieben = fd >= 0;
  if (fd >= 0) {
    ::close(fd);
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    for (const auto& z : zeilen) f << z << "\r\n";
    geschrieben = static_cast<bool>(f.flush());
  }
  std::error_code ec;
  if (!geschrieben) {
    if (fd >= 0) fs::remove(temp, ec);
    a.meldungen.push_back(
        "(Newsreader) Datei konnte aufgrund eines Fehlers im Dateinamen (ungültiges Zeichen) nicht gespeichert werden.");
    return a;
  }
  const core::Kodierung art = core::KodierungErmitteln(zeilen);
  if (art == core::Kodierung::Unbekannt) {
    a.textZeigen = true;
    for (const auto& z : zeilen) a.text.append(z).push_back('\n');
    if (!a.text.empty()) a.text.pop_back();
    fs::remove(temp, ec);
    return a;
  }
  const fs::path datei = dekodieren(art, temp, ordner, a);
  if (!datei.empty()) {
    if (istBild(datei)) {
      std::ifstream f(datei, std::ios::binary);
      a.bildDaten.assign(std::istreambuf_iterator<char>(f), {});
      a.bildName = datei.filename().string();
    } else {
      a.meldungen.push_back("(Newsreader) Datei konnte nicht geladen werden.");
    }
    fs::remove(datei, ec);
  }
  fs::remove(temp, ec);
  return a;
}

}  // namespace zelvarin::services

// Any bytes as an NZB file: the import never takes a malformed message-ID or
// a duplicate name, and its rows survive a job file unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "core/queue/Auftragsdatei.h"
#include "core/queue/NzbImport.h"
#include "platform/text.h"
#include "tests/fuzz/Arbeitsordner.h"

using namespace zelvarin::core;
using zelvarin::fuzz::pruefen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TTransferListe liste;
  const auto r = NZBTextLaden(liste, bytes, "fuzz.nzb", "fuzz.nzb");
  // A file that could not be read must leave no rows behind.
  pruefen(r.gelesen || liste.Count() == 0);
  pruefen(r.neueZeilen == liste.Count());

  std::set<std::string> namen;
  for (const auto& row : liste.Items()) {
    // Names are compared in ASCII upper case, so "A.bin" and "a.bin" count as duplicates; insert
    // reports false for the second one.
    pruefen(namen.insert(zelvarin::platform::asciiUpper(row->Name())).second);
    for (const auto& id : row->Articles()) pruefen(MessageIdGueltig(id));
  }

  TTransferListe zurueck;
  const std::string datei = AuftragsdateiBytes(liste);
  // No companion is passed here, so the written job file has to load by itself.
  pruefen(AuftragsdateiLesen(zurueck, datei, "fuzz.zvr", nullptr).ok());
  // Has to come before the loop, which uses the same index in both lists and so also checks that
  // the order of rows is kept.
  pruefen(zurueck.Count() == liste.Count());
  for (int i = 0; i < liste.Count(); ++i) {
    pruefen(zurueck[i]->Name() == liste[i]->Name());
    pruefen(zurueck[i]->Verzeichnis() == liste[i]->Verzeichnis());
    pruefen(zurueck[i]->Articles() == liste[i]->Articles());
  }
  return 0;
}

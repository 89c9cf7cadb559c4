// Any bytes as a job file (and as its own companion): the reader never reads
// past the data, takes no malformed message-ID, and what it took is written
// and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/queue/Auftragsdatei.h"
#include "tests/fuzz/Arbeitsordner.h"

using namespace zelvarin::core;
using zelvarin::fuzz::pruefen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TTransferListe liste;
  const auto r = AuftragsdateiLesen(liste, bytes, "fuzz.zvr", [&] { return bytes; });
  pruefen(r.neueZeilen == liste.Count());
  for (const auto& row : liste.Items())
    for (const auto& id : row->Articles()) pruefen(MessageIdGueltig(id));

  TTransferListe zurueck;
  pruefen(AuftragsdateiLesen(zurueck, AuftragsdateiBytes(liste), "fuzz.zvr", nullptr).ok());
  pruefen(zurueck.Count() == liste.Count());
  for (int i = 0; i < liste.Count(); ++i) {
    const bool beginn = liste[i]->Status() == kBeginneMitDownload;
    pruefen(zurueck[i]->Status() == (beginn ? kWarteAufDownload : liste[i]->Status()));
    pruefen(zurueck[i]->Name() == liste[i]->Name());
    pruefen(zurueck[i]->Teile() == liste[i]->Teile());
    pruefen(zurueck[i]->Groesse() == liste[i]->Groesse());
    pruefen(zurueck[i]->Gruppe3() == liste[i]->Gruppe3());
    pruefen(zurueck[i]->Datum() == liste[i]->Datum());
    pruefen(zurueck[i]->Articles() == liste[i]->Articles());
  }
  return 0;
}

#pragma once
// The par/rar toggle of the transfer-list toolbar: its new down state
// decides `ParNRarPause`, a missing "Tools/settings.dat" is written with the
// defaults first, the tool is started or stopped, and the settings are
// stored. Blocks while the tool stops (see core::ParRarSteuerung), so the
// app calls it on a worker.
#include <filesystem>

#include "core/run/ParRarSteuerung.h"
#include "services/ParRarEinstellungen.h"

namespace zelvarin::services {

// Fehler with the German reason when the settings file could not be written
// (the tool is then neither started nor stopped, nothing is stored) or the
// tool could not be started or stopped (the settings are stored anyway, as
// the button shows the user's choice).
core::ParRarSteuerung::Ergebnis ParRarUmschalten(bool gedrueckt, core::ParRarSteuerung& steuerung,
                                                 const std::filesystem::path& einstellungsDatei = ParRarEinstellungenDatei());

}  // namespace zelvarin::services

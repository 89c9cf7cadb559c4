#pragma once
// OK's half that needs no dialog state: the tests of the input in their
// order, and taking the controls' values into a settings value. GUI thread
// only (the tests touch the disk, never the network).
#include <filesystem>
#include <optional>
#include <string>

#include "app/settings/EinstellungenSeiten.h"
#include "core/base/Einstellungen.h"

namespace zelvarin::app::settings {

// The tests of OK before the line check: account and host, the download and
// cache folders, the par/rar check folder, the silent download folder (its
// "erledigt" folder is created). The first failure's message, or none. With
// the par/rar switch on, the tool's settings file `parRarDatei` is written
// once its test passed, before the later tests, as the tool reads it at once.
std::optional<std::string> EingabenPruefen(const EinstellungenSeiten& s, const std::filesystem::path& parRarDatei);

// The account the line check asks about: `e` with the user and host fields.
void KontoUebernehmen(const EinstellungenSeiten& s, core::Einstellungen& e);

// OK's take-over from the controls into `e`: folders, account, skin, tariff
// and lines, silent download, the switches, port, language and priority
// (the autosave interval changed at once already and is not taken again).
void EingabenUebernehmen(const EinstellungenSeiten& s, core::Einstellungen& e);

}  // namespace zelvarin::app::settings

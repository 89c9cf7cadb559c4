#pragma once
// Filling the settings dialog's controls from a settings value
// (`EinstellungenAnzeigen`), and the par/rar tool's values of its second
// page. GUI thread only; the controls belong to the dialog.
#include <filesystem>

#include "app/settings/EinstellungenSeiten.h"
#include "core/base/Einstellungen.h"
#include "services/HostFamilie.h"
#include "services/ParRarEinstellungen.h"

namespace zelvarin::app::settings {

// Fills every control from `e`, in the order of the dialog's filling (the
// skins from the program folder `appVerzeichnis`); the
// par/rar settings file `parDatei` ("settings.dat" of the tool)
// overrides the par/rar values when it exists. Controls that the filling
// sets only in some cases (silent download, par/rar options) are first put
// back to what a new dialog shows, so a refill never keeps an edit that was
// dropped. Ticking the par/rar switch runs its handler through the switch's
// signal. Returns the host family of `e.HostName`.
services::HostFamilie EinstellungenAnzeigen(EinstellungenSeiten& s, const core::Einstellungen& e,
                                            const std::filesystem::path& appVerzeichnis,
                                            const std::filesystem::path& parDatei);

// The host and tariff lists, the account fields and the pages of `familie`;
// the host text stays.
void HostFamilieAnzeigen(EinstellungenSeiten& s, services::HostFamilie familie, const core::Einstellungen& e);

services::ParRarWerte ParRarWerteLesen(const EinstellungenSeiten& s);
void ParRarWerteZeigen(EinstellungenSeiten& s, const services::ParRarWerte& w);

}  // namespace zelvarin::app::settings

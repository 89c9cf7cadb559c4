#pragma once
// Versions of the program, help, skins and updater: texts of decimal digits
// ("0000" by default), always compared as numbers, so "0010" equals "10".
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zelvarin::services {

// The number of a version text (blanks around it allowed); nullopt when it
// is empty, holds anything but digits, or has more than 18 digits.
std::optional<long long> versionZahl(std::string_view text);

// "<", "=" or ">" for installed against offered; empty when either is not a number.
std::string versionVergleich(std::string_view installiert, std::string_view angeboten);

// The four versions of the version file "GUpdate.txt": updater, program,
// help, skins (lines 0 to 3; further lines are ignored).
struct OnlineVersionen {
  std::string updater, programm, hilfe, skins;
};
// nullopt when the text has fewer than four lines or one of them is not a
// number. Line ends may be LF or CR LF.
std::optional<OnlineVersionen> versionsDateiLesen(std::string_view text);

}  // namespace zelvarin::services

#pragma once
// The status of a row of the transfer list. Rows hold it as this value; its
// German text is made only where a status is shown or stored: the view, the
// job files, the logs and the driver's report.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace zelvarin::core {

enum class ItemStatus : std::uint8_t {
  kWarteAufDownload,          // waiting for a download or check run
  kBeginneMitDownload,        // the row the current run fetches or checks
  kDecodiereDownload,         // its cached parts are being decoded
  kDownloadErfolgreich,       // downloaded and decoded
  kDecodierenFehlgeschlagen,  // downloaded, the decode failed
  kDownloadDeaktiviert,       // excluded from runs
  kPruefungErfolgreich,       // a check run found every article
  kPruefungFehlgeschlagen,    // a check run found missing articles
};
// The statuses are named without their type wherever rows are handled.
using enum ItemStatus;

// The German text of a status ("Warte auf Download", ...).
std::string_view StatusText(ItemStatus status);
// The status whose text equals `text` exactly (case-sensitive); none for any
// other text.
std::optional<ItemStatus> StatusAusText(std::string_view text);

// Writes the status's text (reports, test messages).
std::ostream& operator<<(std::ostream& out, ItemStatus status);

}  // namespace zelvarin::core

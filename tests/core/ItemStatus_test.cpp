/*
 * Checks that status values and their display texts map onto each other in both directions, and
 * that streaming a status prints the same text.
 */
#include "core/queue/ItemStatus.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

namespace zelvarin::core {
namespace {

TEST(ItemStatus, EachStatusHasItsTextAndIsReadBackFromIt) {
  const std::vector<std::pair<ItemStatus, std::string_view>> faelle = {
      {kWarteAufDownload, "Warte auf Download"},
      {kBeginneMitDownload, "Beginne mit Download"},
      {kDecodiereDownload, "Decodiere Download"},
      {kDownloadErfolgreich, "Download erfolgreich"},
      {kDecodierenFehlgeschlagen, "Decodieren fehlgeschlagen"},
      {kDownloadDeaktiviert, "Download deaktiviert"},
      {kPruefungErfolgreich, "Prüfung erfolgreich"},
      {kPruefungFehlgeschlagen, "Prüfung fehlgeschlagen"},
  };
  for (const auto& [status, text] : faelle) {
    EXPECT_EQ(StatusText(status), text);
    EXPECT_EQ(StatusAusText(text), status) << text;
    std::ostringstream out;
    out << status;
    EXPECT_EQ(out.str(), text);
  }
}

// Reading back does no trimming, case folding or umlaut replacement: a trailing space, a small "w"
// or "ue" for "ü" each gives no value, as does the empty text.
TEST(ItemStatus, OnlyTheExactTextIsAStatus) {
  for (const std::string_view text :
       {"", "warte auf Download", "Warte auf Download ", "Pruefung erfolgreich", "Aktiv", "Fertig"})
    EXPECT_FALSE(StatusAusText(text).has_value()) << text;
}

}  // namespace
}  // namespace zelvarin::core

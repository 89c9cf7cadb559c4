#pragma once
// A question or message to the user, and the buttons that answer it.
#include <string>
#include <vector>

namespace zelvarin::core {

enum class Knopf { Ok, Ja, Nein, Abbrechen };

struct Dialog {
  enum class Art { Information, Warnung, Fehler, Frage };
  Art art = Art::Information;
  std::string titel;
  std::string text;
  std::vector<Knopf> knoepfe{Knopf::Ok};
  Knopf standard = Knopf::Ok;  // the answer of a headless run
};

}  // namespace zelvarin::core

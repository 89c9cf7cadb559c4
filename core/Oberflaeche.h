#pragma once
// The one way the engine talks to the user: status text, log memos and
// dialogs. The app implements it with queued calls into the GUI thread; tests
// and the headless driver install a recorder. Every call may come from any
// thread; `dialog` blocks its caller until the user has answered.
#include <memory>
#include <string>
#include <vector>

namespace zelvarin::core {

// Memo numbers as the log saving counts them: 1..20 the line logs.
inline constexpr int kHauptLog = 21;
inline constexpr int kFehlerLog = 22;

enum class Knopf { Ok, Ja, Nein, Abbrechen };

struct Dialog {
  enum class Art { Information, Warnung, Fehler, Frage };
  Art art = Art::Information;
  std::string titel;
  std::string text;
  std::vector<Knopf> knoepfe{Knopf::Ok};
  Knopf standard = Knopf::Ok;  // the answer of a headless run
};

class Oberflaeche {
 public:
  virtual ~Oberflaeche() = default;
  // The last panel of the status bar.
  virtual void statusSetzen(const std::string& text) = 0;
  // Appends a finished log line (date and time already in front) to a memo.
  virtual void memoZeile(int memo, const std::string& zeile) = 0;
  virtual void memoLeeren(int memo) = 0;
  virtual Knopf dialog(const Dialog& d) = 0;
};

// Installs the interface for the whole program; nullptr installs one that
// shows nothing and answers every dialog with its default.
void setzeOberflaeche(std::shared_ptr<Oberflaeche> ui);
std::shared_ptr<Oberflaeche> oberflaeche();

}  // namespace zelvarin::core

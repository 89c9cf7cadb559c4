#pragma once
// Controls built from a table: a tab of a later version lays out its
// controls from such a list, so they exist with their names (the enable
// groups and the user mode switch them) before their work does.
#include <QString>
#include <initializer_list>

class QBoxLayout;
class QWidget;

namespace zelvarin::app {

struct Steuerelement {
  enum class Art { Knopf, Feld, Passwort, Auswahl, Liste, Memo, Trenner, Label };
  Art art;
  QString name;
  QString text;  // caption, or the hint of a control without one
};

// Adds the controls to `layout`, each disabled until its enable group runs;
// a button tells that the function is not there yet.
void steuerelementeAnlegen(QWidget* eltern, QBoxLayout* layout, std::initializer_list<Steuerelement> plan,
                           const QString& funktion);

}  // namespace zelvarin::app

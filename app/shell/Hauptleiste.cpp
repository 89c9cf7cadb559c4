/*
 * Builds the tool bar in a fixed order and turns its use into two signals. Each button, divider,
 * label and field leaves its action in `eintraege_` under its control name, and `sichtbar` and
 * `istSichtbar` work through that table. Button clicks leave as `gewaehlt` with the name, while a
 * picked host or Enter in the host field leaves as `hostGewechselt`.
 */
#include "app/shell/Hauptleiste.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app/widgets/Steuerelemente.h"

namespace zelvarin::app {

Hauptleiste::Hauptleiste(QWidget* eltern) : QToolBar(eltern) {
  setObjectName("tbrHauptLeiste");
  setAccessibleName("Hauptleiste");
  setMovable(false);
  knopfAnlegen("cmdHauptLeisteSuche", "Suche", "Usenet Suchmaschinen");
  knopfAnlegen("cmdHauptLeisteDownload", "Transferliste", "Transferliste zum Verwalten der Downloads");
  knopfAnlegen("cmdHauptLeisteNewsreader", "Newsreader", "Text Newsreader");
  trenner("cmdHauptLeisteTrenner1");
  knopfAnlegen("cmdHauptLeisteCommunity", "Community", "Kontakt zur Usenet Community");
  knopfAnlegen("cmdHauptLeisteLinkListe", "Link Liste", "Eine von Benutzern verwaltete Linkliste");
  knopfAnlegen("cmdHauptLeisteSupport", "Support", "Der Account Support");
  trenner("cmdHauptLeisteTrenner2");
  knopfAnlegen("cmdHauptLeisteExplorer", "Dateien", "Der Downloadordner wird in einem neuen Explorerfenster geöffnet");
  knopfAnlegen("cmdHauptLeisteEinstellungen", "Einstellungen", "Die Programm Einstellungen");
  trenner("cmdHauptLeisteTrenner3");
  knopfAnlegen("cmdHauptLeisteHilfe", "Hilfe", "Die Programm Hilfe");
  trenner("cmdHauptLeisteTrenner4");

  // The table keeps the action that `addWidget` returns, not the widget, because a tool bar
  // decides an item's visibility by its action; hiding the widget itself would not last.
  auto feld = [this](QWidget* w, const QString& name) { eintraege_.insert(name, addWidget(w)); };
  feld(neuesLabel(this, "lblHauptLeisteUserdatenUsername", "User :"), "lblHauptLeisteUserdatenUsername");
  benutzer_ = neuesFeld(this, "txtHauptLeisteUserdatenUsername",
                        "Ihr Username wird gebraucht, damit Sie sich im News System anmelden können");
  benutzer_->setMaximumWidth(100);
  feld(benutzer_, "txtHauptLeisteUserdatenUsername");
  feld(neuesLabel(this, "lblHauptLeisteUserdatenUserpasswort", "Pass :"), "lblHauptLeisteUserdatenUserpasswort");
  passwort_ = neuesFeld(this, "txtHauptLeisteUserdatenUserpasswort",
                        "Ihr Passwort wird gebraucht, damit Sie sich im News System anmelden können");
  passwort_->setEchoMode(QLineEdit::Password);
  passwort_->setMaximumWidth(100);
  feld(passwort_, "txtHauptLeisteUserdatenUserpasswort");
  feld(neuesLabel(this, "lblHauptLeisteUserdatenHost", "Host :"), "lblHauptLeisteUserdatenHost");
  host_ = new QComboBox(this);
  benennen(host_, "txtHauptLeisteUserdatenHost",
           "Hier können Sie den Host/server auswählen. Bei manueller Eingabe bitte mit Return/Enter abschließen.");
  host_->setToolTip(host_->accessibleName());
  host_->setEditable(true);
  // Without a completer a typed host is not completed to a similar entry, and NoInsert keeps it
  // from being added to the list on Enter.
  host_->setCompleter(nullptr);
  host_->setInsertPolicy(QComboBox::NoInsert);
  host_->setMinimumWidth(150);
  // Typing goes to the box's inner line edit, so the filter must sit there to see the Enter key.
  host_->lineEdit()->installEventFilter(this);
  // `activated` comes only from a choice by the user, so filling the list from code does not
  // report a new host.
  connect(host_, &QComboBox::activated, this, [this] { emit hostGewechselt(); });
  feld(host_, "txtHauptLeisteUserdatenHost");
}

// `name` is both the key in `eintraege_` and the value reported on a click. The lambda holds its
// own copy because it outlives this call.
void Hauptleiste::knopfAnlegen(const QString& name, const QString& text, const QString& hinweis) {
  auto* k = neuerKnopf(this, name, text, hinweis);
  eintraege_.insert(name, addWidget(k));
  connect(k, &QToolButton::clicked, this, [this, name] { emit gewaehlt(name); });
}

void Hauptleiste::trenner(const QString& name) {
  QAction* t = addSeparator();
  t->setObjectName(name);
  eintraege_.insert(name, t);
}

bool Hauptleiste::eventFilter(QObject* o, QEvent* e) {
  if (o == host_->lineEdit() && e->type() == QEvent::KeyPress) {
    const int taste = static_cast<QKeyEvent*>(e)->key();
    if (taste == Qt::Key_Return || taste == Qt::Key_Enter) {
      emit hostGewechselt();
      return true;  // the Enter key is consumed
    }
  }
  return QToolBar::eventFilter(o, e);
}

// Searches by object name among the child buttons, so a divider, label, field or unknown name
// gives null.
QToolButton* Hauptleiste::knopf(const QString& name) const { return findChild<QToolButton*>(name); }

void Hauptleiste::sichtbar(const QString& name, bool an) {
  // An unknown name yields a null action and is ignored.
  if (auto* a = eintraege_.value(name)) a->setVisible(an);
}

bool Hauptleiste::istSichtbar(const QString& name) const {
  auto* a = eintraege_.value(name);
  // Asks the action, so the answer does not depend on whether the window is on screen.
  return a && a->isVisible();
}

}  // namespace zelvarin::app

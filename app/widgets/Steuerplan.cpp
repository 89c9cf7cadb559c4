/*
 * Walks the table once, builds a control for each row through the helpers of Steuerelemente or
 * directly, and appends it to the layout in table order. Rows that can be operated start disabled;
 * a button, once enabled, reports that its function is not there yet.
 */
#include "app/widgets/Steuerplan.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/widgets/Steuerelemente.h"

namespace zelvarin::app {

void steuerelementeAnlegen(QWidget* eltern, QBoxLayout* layout, std::initializer_list<Steuerelement> plan,
                           const QString& funktion) {
  using A = Steuerelement::Art;
  for (const auto& s : plan) {
    QWidget* w = nullptr;
    switch (s.art) {
      case A::Knopf: {
        auto* k = neuerKnopf(eltern, s.name, s.text, s.text);
        // funktion is copied because the click comes after this call has returned; eltern as
        // context ends the connection with it.
        QObject::connect(k, &QToolButton::clicked, eltern, [eltern, funktion] { meldeNochNichtVorhanden(eltern, funktion); });
        w = k;
        break;
      }
      case A::Feld:
      case A::Passwort: {
        auto* f = neuesFeld(eltern, s.name, s.text);
        if (s.art == A::Passwort) f->setEchoMode(QLineEdit::Password);
        w = f;
        break;
      }
      case A::Auswahl: {
        auto* c = new QComboBox(eltern);
        benennen(c, s.name, s.text);
        w = c;
        break;
      }
      case A::Liste: {
        auto* l = new QListWidget(eltern);
        benennen(l, s.name, s.text);
        w = l;
        break;
      }
      case A::Memo: w = neuesMemo(eltern, s.name, s.text); break;
      case A::Trenner: {
        auto* t = new QFrame(eltern);
        // In a left-to-right row the line stands upright, in a column it lies flat.
        t->setFrameShape(layout->direction() == QBoxLayout::LeftToRight ? QFrame::VLine : QFrame::HLine);
        benennen(t, s.name, QStringLiteral("Trenner"));
        w = t;
        break;
      }
      case A::Label: w = neuesLabel(eltern, s.name, s.text); break;
    }
    // Each case must set w, which is used unchecked from here on.
    if (s.art != A::Trenner && s.art != A::Label) w->setEnabled(false);
    layout->addWidget(w);
  }
}

}  // namespace zelvarin::app

#include "app/shell/TfrmLizenz.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/Programmzustand.h"
#include "app/shell/Skin.h"
#include "app/widgets/Steuerelemente.h"
#include "core/base/Einstellungen.h"

namespace zelvarin::app {

TfrmLizenz::TfrmLizenz(Programmzustand& zustand, QWidget* eltern)
    : QDialog(eltern, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), zustand_(zustand) {
  setObjectName("frmLizenz");
  setWindowTitle("Disclaimer / Vereinbarung");
  setAccessibleName(windowTitle());
  resize(606, 575);
  auto* layout = new QVBoxLayout(this);
  auto* text = neuesMemo(this, "sRichEdit1", "Vereinbarung");
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  const QString pfad = QString::fromStdString((zustand_.AppVerzeichnis / "Daten" / "Lizenz.txt").string());
  QFile datei(pfad);
  QString bedingungen;
  if (datei.open(QIODevice::ReadOnly)) bedingungen = QString::fromUtf8(datei.readAll());
  // Nobody accepts terms they were not shown: without the text only the
  // refusal is left.
  const bool vorhanden = !bedingungen.trimmed().isEmpty();
  text->setPlainText(vorhanden ? bedingungen
                               : "Die Nutzungsbedingungen (" + pfad +
                                     ") fehlen oder sind leer. Ohne sie kann Zelvarin nicht verwendet werden; "
                                     "bitte installieren Sie das Programm neu.");
  layout->addWidget(text, 1);
  auto* unten = new QHBoxLayout;
  auto* ja = new QPushButton("&Einverstanden", this);
  benennen(ja, "cmdEinverstanden", ja->text());
  auto* nein = new QPushButton("&Ablehnen  und schliessen", this);
  benennen(nein, "cmdAblehnen", nein->text());
  ja->setEnabled(vorhanden);
  unten->addWidget(ja);
  unten->addStretch();
  unten->addWidget(nein);
  layout->addLayout(unten);
  connect(ja, &QPushButton::clicked, this, [this] { antworten(true); });
  connect(nein, &QPushButton::clicked, this, [this] { antworten(false); });
  SkinAnwenden(zustand_.AppVerzeichnis);
  if (auto* schirm = QGuiApplication::primaryScreen()) move(schirm->geometry().center() - rect().center());
}

void TfrmLizenz::antworten(bool einverstanden) {
  zustand_.ProgrammBeenden = einverstanden ? "no" : "yes";
  core::aendereEinstellungen([&](core::Einstellungen& e) {
    e.Disclaimer = einverstanden ? core::Zustimmung::Ja : core::Zustimmung::Nein;
  });
  core::EinstellungenSpeichern();
  einverstanden ? accept() : reject();
}

}  // namespace zelvarin::app

/*
 * Turns the program's own dialog descriptions into Qt message boxes and the pressed button back
 * into the program's answer. Small builders prepare the usual descriptions, and `Meldungsfenster`
 * shows them. It also opens the folder-name dialog and passes itself along, so that dialog's error
 * boxes take the same path.
 */
#include "app/transfer/Rueckfragen.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/transfer/FrmSaveDlg.h"

namespace zelvarin::app {

namespace {

QMessageBox::StandardButton knopfNachQt(core::Knopf k) {
  switch (k) {
    case core::Knopf::Ja: return QMessageBox::Yes;
    case core::Knopf::Nein: return QMessageBox::No;
    case core::Knopf::Abbrechen: return QMessageBox::Cancel;
    case core::Knopf::Ok: break;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon symbol(core::Dialog::Art art) {
  switch (art) {
    case core::Dialog::Art::Warnung: return QMessageBox::Warning;
    case core::Dialog::Art::Fehler: return QMessageBox::Critical;
    case core::Dialog::Art::Frage: return QMessageBox::Question;
    case core::Dialog::Art::Information: break;
  }
  return QMessageBox::Information;
}

core::Dialog dialog(core::Dialog::Art art, std::string titel, std::string text) {
  core::Dialog d;
  d.art = art;
  d.titel = std::move(titel);
  d.text = std::move(text);
  return d;
}

}  // namespace

core::Knopf Meldungsfenster::frage(const core::Dialog& d, QWidget* eltern) {
  // Created without buttons, so that just those of `d.knoepfe` are added, in their order.
  QMessageBox box(symbol(d.art), QString::fromStdString(d.titel), QString::fromStdString(d.text),
                  QMessageBox::NoButton, eltern);
  for (const core::Knopf k : d.knoepfe) {
    QPushButton* b = box.addButton(knopfNachQt(k));
    // The answer travels on the button itself, so no reverse mapping from Qt's button values is
    // needed. A button added without this property would read back as 0.
    b->setProperty("knopf", static_cast<int>(k));
    if (k == core::Knopf::Ja) b->setText(QStringLiteral("&Ja"));
    if (k == core::Knopf::Nein) b->setText(QStringLiteral("&Nein"));
    if (k == core::Knopf::Abbrechen) b->setText(QStringLiteral("Abbrechen"));
    if (k == d.standard) box.setDefaultButton(b);
  }
  box.exec();
  QAbstractButton* gewaehlt = box.clickedButton();
  // When no button was recorded, the last one of the list is the answer: for {Ja, Nein} that is
  // `Nein`.
  if (!gewaehlt) return d.knoepfe.empty() ? core::Knopf::Ok : d.knoepfe.back();
  return static_cast<core::Knopf>(gewaehlt->property("knopf").toInt());
}

std::optional<std::string> Meldungsfenster::verzeichnisname(const std::string& vorschlag, QWidget* eltern) {
  FrmSaveDlg dlg(*this, eltern);
  QString name = QString::fromStdString(vorschlag);
  // Anything but OK yields no value, which keeps a cancel distinct from an entered text.
  if (dlg.ShowModal(name) != QDialog::Accepted) return std::nullopt;
  return name.toStdString();
}

core::Dialog JaNeinFrage(std::string text) {
  core::Dialog d = dialog(core::Dialog::Art::Frage, "Bestätigen", std::move(text));
  // The order matters: `Nein` stands last and so is the answer of a box that ends without a
  // button, while `Ja` is the default for Enter.
  d.knoepfe = {core::Knopf::Ja, core::Knopf::Nein};
  d.standard = core::Knopf::Ja;
  return d;
}

// Buttons and default stay as `core::Dialog` initialises them, as for `Fehlermeldung`.
core::Dialog Information(std::string text) {
  return dialog(core::Dialog::Art::Information, "Information", std::move(text));
}

core::Dialog Fehlermeldung(std::string text) {
  return dialog(core::Dialog::Art::Fehler, "Fehler", std::move(text));
}

}  // namespace zelvarin::app

/*
 * Checks how the status bar fits its panel texts into the width of the window. Texts are set
 * through Statusleiste, the window is resized and shown, and after the events have run the labels
 * are found by object name and measured. The bar keeps the full text of a panel apart from what
 * its label displays, so both are compared. A panel that gave up width for a long message must get
 * it back afterwards.
 */
#include "app/shell/Statusleiste.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>

#include "support/QtUmgebung.h"

namespace zelvarin::app {
namespace {

using test::ereignisseVerarbeiten;

// Texts the program puts into the panels, the longest of their kind.
const std::pair<int, QString> kTexte[] = {
    {0, "Restvolumen : 123.456,78 MB"},
    {2, "1.234.567 MB"},
    {3, "(8 L) ca. 16601,8 KB/s"},
    {4, "Aufträge : 1234"},
    {5, "ca. 123 Std. 59 min."},
    {6, "Frei : 12.345.678 MB"},
    {7, "Achtung !!!! Das Download Verzeichnis existiert nicht !"},
};

// Every panel either shows its whole text in room enough for it, or the text
// cut with "…" and the whole of it as its tooltip.
void pruefeGanzOderGekuerzt(QMainWindow& fenster, Statusleiste& leiste, bool ganzErwartet) {
  for (const auto& [nummer, text] : kTexte) {
    SCOPED_TRACE(nummer);
    auto* feld = fenster.findChild<QLabel*>("stbStatusPanel" + QString::number(nummer));
    ASSERT_NE(feld, nullptr);
    EXPECT_EQ(leiste.panel(nummer), text);
    // Screen readers get the full text even where the label shows a cut one.
    EXPECT_EQ(feld->accessibleDescription(), text);
    if (feld->text() == text) {
      EXPECT_LE(feld->fontMetrics().horizontalAdvance(text), feld->contentsRect().width());
      EXPECT_TRUE(feld->toolTip().isEmpty());
    } else {
      // The flag only forbids cutting. With false, a panel whose text happens to fit may still
      // show it whole.
      EXPECT_FALSE(ganzErwartet) << feld->text().toStdString();
      EXPECT_TRUE(feld->text().endsWith(QChar(0x2026))) << feld->text().toStdString();
      // The ellipsis is one character, so chopping one leaves what must be a true beginning of the
      // text.
      EXPECT_TRUE(text.startsWith(feld->text().chopped(1))) << feld->text().toStdString();
      EXPECT_EQ(feld->toolTip(), text);
    }
  }
}

TEST(Statusleiste, APanelShowsItsWholeTextWhenThereIsRoomAndElseCutsItWithTheWholeAsTooltip) {
  QMainWindow fenster;
  auto* leiste = new Statusleiste(&fenster);
  fenster.setStatusBar(leiste);
  for (const auto& [nummer, text] : kTexte) leiste->panel(nummer, text);
  fenster.show();

  struct Fall {
    int breite;
    bool ganz;
  };
  // The order matters: the narrowest window first, then 2000 pixels, where cut texts have to come
  // back whole and lose their tooltips, then 1000, where cutting may set in again.
  for (const Fall f : {Fall{fenster.minimumSizeHint().width(), false}, Fall{2000, true}, Fall{1000, false}}) {
    SCOPED_TRACE(f.breite);
    fenster.resize(f.breite, 400);
    // The new width reaches the labels only through events, so measuring before this would see the
    // old layout.
    ereignisseVerarbeiten();
    pruefeGanzOderGekuerzt(fenster, *leiste, f.ganz);
  }
  // A shorter text later needs no tooltip.
  leiste->panel(7, "Fertig");
  ereignisseVerarbeiten();
  EXPECT_EQ(fenster.findChild<QLabel*>("stbStatusPanel7")->text(), "Fertig");
  EXPECT_TRUE(fenster.findChild<QLabel*>("stbStatusPanel7")->toolTip().isEmpty());
}

TEST(Statusleiste, AtTheWindowsFirstWidthAWarningIsShownWholeAndThePanelsTakeTheirWidthsAgainWhenItGoes) {
  QMainWindow fenster;
  auto* leiste = new Statusleiste(&fenster);
  fenster.setStatusBar(leiste);
  const std::pair<int, QString> ruhe[] = {{0, "Tarif: N/A"},   {2, "0 MB"},          {3, "(0 L) 0.00 KB/s"},
                                          {4, "Aufträge : 0"}, {5, "0 Std. 0 min."}, {6, "Frei : 55.901 MB"}};
  for (const auto& [nummer, text] : ruhe) leiste->panel(nummer, text);
  fenster.resize(1043, 842);  // the window's first size
  fenster.show();
  ereignisseVerarbeiten();
  auto* status = fenster.findChild<QLabel*>("stbStatusPanel7");
  auto* tarif = fenster.findChild<QLabel*>("stbStatusPanel0");
  // The width of this panel at rest. It is checked again after the message has gone, when the
  // panel must have returned to at least 210 pixels.
  EXPECT_GE(tarif->width(), 210);

  const QString warnung = "Achtung !!!! Das Download Verzeichnis existiert nicht !";
  leiste->panel(7, warnung);
  ereignisseVerarbeiten();
  EXPECT_EQ(status->text(), warnung);
  EXPECT_LE(status->fontMetrics().horizontalAdvance(warnung), status->contentsRect().width());
  // The message may take spare width from its neighbours, but none of their texts may be cut for
  // it.
  for (const auto& [nummer, text] : ruhe) {
    auto* feld = fenster.findChild<QLabel*>("stbStatusPanel" + QString::number(nummer));
    EXPECT_EQ(feld->text(), text) << nummer;
  }

  leiste->panel(7, "");
  ereignisseVerarbeiten();
  EXPECT_GE(tarif->width(), 210);
}

}  // namespace
}  // namespace zelvarin::app

// zelvarin-hilfepdf: makes a help document of the program ("Help/*.pdf") at
// build time from its Markdown source, so the shipped PDF always matches the
// text kept in the sources.
//   zelvarin-hilfepdf QUELLE.md ZIEL.pdf
// Runs on Qt's offscreen platform; needs no display.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication anwendung(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "Aufruf: %s QUELLE.md ZIEL.pdf\n", argv[0]);
    return 2;
  }
  QFile quelle(QString::fromLocal8Bit(argv[1]));
  if (!quelle.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s kann nicht gelesen werden.\n", argv[1]);
    return 1;
  }
  QTextDocument dokument;
  dokument.setMarkdown(QString::fromUtf8(quelle.readAll()));
  // Written to a temporary name and renamed, so a cut-off run never leaves a
  // broken help behind.
  const QString ziel = QString::fromLocal8Bit(argv[2]);
  const QString teil = ziel + ".teil";
  {
    QPdfWriter pdf(teil);
    pdf.setTitle("Zelvarin Hilfe");
    pdf.setCreator("Zelvarin");
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    dokument.print(&pdf);
  }
  QFile::remove(ziel);
  if (!QFile::rename(teil, ziel)) {
    std::fprintf(stderr, "%s kann nicht geschrieben werden.\n", argv[2]);
    return 1;
  }
  return 0;
}

// A start of the program reduced to its single-instance test, for the tests
// that start several at once:
//   einzelinstanz_probe FOLDER EXPECTED TAKES FILE...
// It tries to become the instance of FOLDER with FILE... . The first prints
// "erste", waits until EXPECTED files were handed to it (at most 30 s) and
// prints each as "datei " and its bytes in hex; its receiver takes them when
// TAKES is "1" and none when it is "0". A later start prints
// "uebergeben N" (N taken) or "fehler TEXT", and the message a user would
// see; it exits 1 when not all were taken, as the program does.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>

#include "app/shell/Einzelinstanz.h"

using zelvarin::app::Einzelinstanz;

int main(int argc, char** argv) {
  QCoreApplication anwendung(argc, argv);
  if (argc < 4) return 2;
  const std::size_t erwartet = std::stoul(argv[2]);
  const bool nimmt = std::string(argv[3]) == "1";
  Einzelinstanz::Dateien dateien;
  for (int i = 4; i < argc; ++i) dateien.emplace_back(argv[i]);
  Einzelinstanz instanz(argv[1]);
  const auto start = instanz.starten(dateien);
  if (start.rolle == Einzelinstanz::Rolle::Erste) {
    std::printf("erste\n");
    std::fflush(stdout);
    Einzelinstanz::Dateien empfangen;
    instanz.setzeEmpfaenger([&](const Einzelinstanz::Dateien& d) {
      if (!nimmt) return std::size_t{0};
      empfangen.insert(empfangen.end(), d.begin(), d.end());
      if (empfangen.size() >= erwartet) QTimer::singleShot(0, &anwendung, &QCoreApplication::quit);
      return d.size();
    });
    if (erwartet > 0) {
      QTimer::singleShot(30000, &anwendung, &QCoreApplication::quit);
      anwendung.exec();
    }
    for (const auto& d : empfangen) {
      std::printf("datei ");
      for (unsigned char c : d.native()) std::printf("%02x", c);
      std::printf("\n");
    }
    return 0;
  }
  if (start.rolle == Einzelinstanz::Rolle::Uebergeben) std::printf("uebergeben %zu\n", start.uebernommen);
  else std::printf("fehler %s\n", start.fehler.c_str());
  const auto meldung = Einzelinstanz::meldung(start, dateien.size());
  if (meldung) std::printf("meldung %s\n", meldung->c_str());
  return meldung ? 1 : 0;
}

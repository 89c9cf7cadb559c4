#pragma once
// One instance per user. The first start takes a lock ("zelvarin.lock",
// flock) in the user's private runtime folder and listens on the socket
// beside it; a later start finds the lock taken and hands its files to the
// instance holding it. Both sides check that the other end runs as the same
// user (SO_PEERCRED). Paths travel as bytes with their lengths in front, so
// any name the file system holds arrives unchanged; the running instance
// answers how many it took.
//
// The object lives on the GUI thread; `uebergeben` alone may run on any.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>

class QLocalServer;

namespace zelvarin::app {

class Einzelinstanz : public QObject {
  Q_OBJECT
 public:
  using Dateien = std::vector<std::filesystem::path>;
  // Takes files a later start handed over; returns how many it took.
  using Empfaenger = std::function<std::size_t(const Dateien&)>;

  enum class Rolle {
    Erste,       // this process holds the lock
    Uebergeben,  // another instance runs; `uebernommen` of the files went to it
    Fehler,      // neither: `fehler` says why
  };
  struct Start {
    Rolle rolle = Rolle::Fehler;
    std::size_t uebernommen = 0;
    std::string fehler;  // German; for Erste a reason why later starts cannot reach this one
  };

  // `ordner` holds the lock and the socket (the private runtime folder).
  explicit Einzelinstanz(std::filesystem::path ordner, QObject* eltern = nullptr);
  ~Einzelinstanz() override;

  // Tries to become the user's instance, for at most `frist`: when the lock
  // is free it is taken and held for the life of the object, and the socket
  // listens (a socket left at its place is removed only when nobody answers
  // there). When another process holds it, `dateien` (made absolute) are
  // handed to that one.
  Start starten(const Dateien& dateien, std::chrono::milliseconds frist = std::chrono::seconds(10));

  // Where files handed over go; until one is set they are kept (and count as
  // taken) and passed on when it is.
  void setzeEmpfaenger(Empfaenger empfaenger);

  // Hands `dateien` to the instance listening at `socket`, waiting at most
  // `frist` for it to listen and answer. Uebergeben with the count it took,
  // or Fehler (nobody there, another user's socket, no answer).
  static Start uebergeben(const std::filesystem::path& socket, const Dateien& dateien,
                          std::chrono::milliseconds frist);

  // The German message for a start that handed over `gesendet` files, none
  // when the running instance took them all.
  static std::optional<std::string> meldung(const Start& start, std::size_t gesendet);

  // The hand-over's bytes: "ZVI1", the count, then each path's length and
  // bytes (32-bit big-endian numbers).
  static QByteArray verpacken(const Dateien& dateien);
  enum class Lesen { Unvollstaendig, Fertig, Kaputt };
  static Lesen entpacken(const QByteArray& daten, Dateien& dateien);

  std::filesystem::path socketPfad() const { return ordner_ / "zelvarin.sock"; }

 private:
  // The hand-over until `ende`; without `wiederholen` one attempt to
  // connect. `niemand` tells that nobody listened there (yet).
  static Start uebergebenBis(const std::filesystem::path& socket, const Dateien& dateien,
                             std::chrono::steady_clock::time_point ende, bool wiederholen, bool& niemand);
  bool lauschen(std::string& fehler);
  void verbindungAnnehmen();
  std::size_t annehmen(const Dateien& dateien);

  std::filesystem::path ordner_;
  int sperre_ = -1;
  QLocalServer* server_ = nullptr;
  Empfaenger empfaenger_;
  Dateien wartend_;
};

}  // namespace zelvarin::app

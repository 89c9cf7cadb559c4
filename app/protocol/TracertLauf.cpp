/*
 * Runs the trace program through QProcess and turns its output into log lines. starten checks the
 * host and launches the process; ausgabeLesen cuts the arriving bytes into lines and collects them
 * in the memo. At the end prozessBeendet copies the memo to the main log and emits beendet. rest_
 * carries an unfinished line from one read to the next.
 */
#include "app/protocol/TracertLauf.h"

#include <QStringList>

#include "app/protocol/LogMemo.h"
#include "core/base/Logging.h"
#include "services/HostnamePruefen.h"

namespace zelvarin::app {
namespace {

constexpr int kTrennlinienLaenge = 85;

}  // namespace

TracertLauf::TracertLauf(LogMemo* ausgabe, QObject* eltern)
    : QObject(eltern), ausgabe_(ausgabe), prozess_(new QProcess(this)) {
  prozess_->setObjectName("dcdTracert");
  prozess_->setProcessChannelMode(QProcess::MergedChannels);
  prozess_->setInputChannelMode(QProcess::ManagedInputChannel);
  connect(prozess_, &QProcess::readyReadStandardOutput, this, &TracertLauf::ausgabeLesen);
  connect(prozess_, &QProcess::finished, this, &TracertLauf::prozessBeendet);
  connect(prozess_, &QProcess::errorOccurred, this, &TracertLauf::prozessFehler);
}

TracertLauf::~TracertLauf() {
  if (!laeuft()) return;
  // The lines of a trace nobody waits for any more are not logged.
  prozess_->disconnect(this);
  prozess_->kill();
  prozess_->waitForFinished(3000);
}

bool TracertLauf::starten(const std::string& host) {
  // Checked first, so a second call cannot empty the memo or rest_ under a running trace.
  if (laeuft()) return false;
  ausgabe_->leeren();
  rest_.clear();
  core::HauptLogZeile("Beginne mit Tracert...");
  core::HauptLogZeile("Ein Tracert auf " + host + " wird ausgefüht. Einen Moment Geduld bitte...");
  core::HauptLogZeile(std::string(kTrennlinienLaenge, '-'));

  // An empty host starts the program without a target, which prints its
  // usage; anything else must be a host name or an address.
  if (!host.empty() && !services::istHostnameOderAdresse(host)) {
    core::HauptLogZeile("Der Tracert wird nicht ausgeführt: \"" + host +
                        "\" ist weder ein Hostname noch eine IP-Adresse.");
    return false;
  }
  const auto befehl = services::TracertBefehlBilden(host, suche_);
  if (!befehl) {
    core::HauptLogZeile("Der Tracert kann nicht ausgeführt werden: weder traceroute noch tracepath ist installiert.");
    return false;
  }
  QStringList argumente;
  for (const auto& a : befehl->argumente) argumente << QString::fromStdString(a);
  prozess_->start(QString::fromStdString(befehl->programm), argumente, QIODevice::ReadOnly);
  // True means only that the start was requested; a failed start is reported through
  // prozessFehler.
  return true;
}

void TracertLauf::ausgabeLesen() {
  // Reads need not end at a line break: "ab\ncd" gives the line "ab" and keeps "cd", and a
  // following "e\r\n" completes it to "cde". Decoding waits for the whole line, so a multi-byte
  // character split between reads stays intact.
  rest_ += prozess_->readAllStandardOutput();
  for (qsizetype ende; (ende = rest_.indexOf('\n')) >= 0;) {
    zeileSammeln(rest_.left(ende));
    rest_.remove(0, ende + 1);
  }
}

void TracertLauf::zeileSammeln(QByteArray zeile) {
  if (zeile.endsWith('\r')) zeile.chop(1);
  ausgabe_->zeilenAnhaengen(QString::fromLocal8Bit(zeile));
}

void TracertLauf::prozessBeendet() {
  // Fetches output still buffered when the process ended; a last line without a break is then
  // flushed from rest_.
  ausgabeLesen();
  if (!rest_.isEmpty()) zeileSammeln(std::exchange(rest_, {}));
  for (const QString& zeile : ausgabe_->zeilen())
    if (!zeile.isEmpty()) core::HauptLogZeile(zeile.toStdString());
  emit beendet();
}

void TracertLauf::prozessFehler(QProcess::ProcessError fehler) {
  // Every other error ends in `finished` as well.
  if (fehler != QProcess::FailedToStart) return;
  core::HauptLogZeile("Der Tracert konnte nicht gestartet werden: " + prozess_->program().toStdString());
  emit beendet();
}

}  // namespace zelvarin::app

#pragma once
// The line watchdog: it connects every flagged line, one after the other, as
// soon as a line asks for it and otherwise in a pass about once a second, and
// acknowledges the run's pause requests as soon as they come. A line that
// keeps failing waits longer before each reconnect (Fehlerfolge). When no
// line can be connected (each failed its reconnect in the pass, or fails on
// after the longest pause) it ends and says so; the pool reports it to the run.
#include <array>
#include <cstdint>
#include <memory>

#include "core/run/Laufzustand.h"
#include "core/run/LeitungsPool.h"
#include "lines/Anmeldesperre.h"
#include "lines/LeitungsKlient.h"

namespace zelvarin::lines {

using LeitungsTabelle = std::array<std::unique_ptr<Leitung>, core::kMaxLeitungen>;

// Reconnects line `leitung` with up to three attempts, rotating the port
// when "PortSSL" is "0", and backs off after "Too many connections". Sets
// the line's reconnect flag to the outcome. Gives up early when the run
// stops or the watchdog is told to end. `trennungen` is the line's count of
// aborts from outside when the attempt began (LeitungsZustand::neuVerbinden);
// an abort since then keeps the line flagged even after a success. A login
// the server refuses is not tried again: it goes to `sperre` (when given),
// and a line finds it there and does not try at all.
void LeitungNeuVerbinden(Leitung& leitung, const Portzyklus& zyklus, const core::Laufzustand& lauf,
                         std::uint64_t trennungen, Anmeldesperre* sperre = nullptr);
inline void LeitungNeuVerbinden(Leitung& leitung, const Portzyklus& zyklus, const core::Laufzustand& lauf) {
  LeitungNeuVerbinden(leitung, zyklus, lauf, leitung.zustand().neuVerbinden.trennungen());
}

// Per line, whether the watchdog's pass found it unable to connect: its
// reconnect failed and nothing asked for another since, or it waits out its
// back-off without progress.
using OhneVerbindung = std::array<bool, core::kMaxLeitungen>;

// The watchdog's judgement after a full pass: no line can be connected when
// every line is flagged for reconnection and every line with a client is
// among those the pass found unable to connect. A line flagged anew after it
// connected (the run's line reset, a fault of its article) has not failed.
bool keineLeitungVerbindbar(const LeitungsTabelle& leitungen, const OhneVerbindung& ohneVerbindung);

// Why the watchdog ended.
enum class WaechterEnde { Gestoppt, KeineLeitung };

// The watchdog's loop; returns when the run's `StartLeitungenStop` is set,
// the run stops, or no line could be connected. It reads the run's pause
// flag and writes its acknowledgement. After a refused login (`sperre`) it
// connects no line any more, and those waiting count as not connectable.
WaechterEnde LeitungenUeberwachen(LeitungsTabelle& leitungen, const Portzyklus& zyklus, core::Laufzustand& lauf,
                                  Anmeldesperre* sperre = nullptr);

}  // namespace zelvarin::lines

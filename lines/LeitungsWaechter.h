#pragma once
// The line watchdog: it connects every flagged line, one after the other, as
// soon as a line asks for it and otherwise in a pass about once a second, and
// acknowledges the run's pause requests as soon as they come. When no line
// can be connected it stops the run with the download state "no line".
#include <array>
#include <cstdint>
#include <memory>

#include "core/LeitungsPool.h"
#include "lines/LeitungsKlient.h"

namespace zelvarin::lines {

using LeitungsTabelle = std::array<std::unique_ptr<Leitung>, core::kMaxLeitungen>;

// Reconnects line `leitung` with up to three attempts, rotating the port
// when "PortSSL" is "0", and backs off after "Too many connections". Sets
// the line's reconnect flag to the outcome.
void LeitungNeuVerbinden(Leitung& leitung, const Portzyklus& zyklus);

// Per line, the reconnect request count (`Verbindungswunsch::anfragen`) at
// the watchdog's last attempt on it.
using Versuchsstand = std::array<std::uint64_t, core::kMaxLeitungen>;

// The watchdog's judgement after a full pass: no line can be connected when
// every line is flagged for reconnection and every line with a client still
// carries the flag of the watchdog's own failed attempt. A line flagged anew
// since that attempt (the run's line reset, a fault after it was connected)
// asks for another attempt instead; it has not failed.
bool keineLeitungVerbindbar(const LeitungsTabelle& leitungen, const Versuchsstand& versucht);

// The watchdog's loop; returns when `StartLeitungenStop` is set, the run
// stops, or no line could be connected.
void LeitungenUeberwachen(LeitungsTabelle& leitungen, const Portzyklus& zyklus);

}  // namespace zelvarin::lines

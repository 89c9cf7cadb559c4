#include "lines/Anmeldesperre.h"

#include "core/base/Logging.h"
#include "core/run/LeitungsPool.h"
#include "lines/StatusAuswerten.h"
#include "platform/text.h"

namespace zelvarin::lines {

bool Anmeldesperre::lehntAb(int code, std::string_view antwort, const core::Einstellungen& konto) {
  if (code == 481 || code == 482) return true;
  if (code != 502 || StatusAuswerten(502, konto) == kKlasseNeuVerbinden) return false;
  const std::string gross = platform::asciiUpper(antwort);
  return gross.find("TOO MANY CONNECTIONS") == std::string::npos && gross.find("NO ACCOUNTSHARING") == std::string::npos;
}

void Anmeldesperre::sperren(int leitung, std::string antwort) {
  {
    std::lock_guard lock(mutex_);
    if (antwort_) return;
    antwort_ = antwort;
    gesperrt_ = true;
  }
  core::FehlerLogZeile("Die Anmeldung auf Leitung " + std::to_string(leitung) +
                       " wurde vom Server abgelehnt: " + antwort +
                       ". Die anderen Leitungen versuchen sie in diesem Lauf nicht mehr.");
  core::StatusMelden(std::string(core::kAnmeldungAbgelehnt) + antwort);
}

std::optional<std::string> Anmeldesperre::antwort() const {
  std::lock_guard lock(mutex_);
  return antwort_;
}

void Anmeldesperre::aufheben() {
  std::lock_guard lock(mutex_);
  antwort_.reset();
  gesperrt_ = false;
}

}  // namespace zelvarin::lines

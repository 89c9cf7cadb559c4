#include "core/Downloadstatus.h"

#include <condition_variable>
#include <cstdint>

namespace zelvarin::core {
namespace {

// Every notification counts up `runde`. A waiter notes the count before it
// checks its condition and sleeps only while the count is unchanged, so a
// change made after the check cannot be missed; and the condition runs
// without the lock, so it may take other locks (a row's, say) in any order.
struct Wecker {
  std::mutex mutex;
  std::condition_variable cv;
  std::uint64_t runde = 0;
};

Wecker& wecker() {
  static Wecker w;
  return w;
}

}  // namespace

void benachrichtigen() {
  auto& w = wecker();
  {
    std::lock_guard lock(w.mutex);
    ++w.runde;
  }
  w.cv.notify_all();
}

bool warteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds zeitLimit) {
  auto& w = wecker();
  const auto frist = std::chrono::steady_clock::now() + zeitLimit;
  for (;;) {
    std::uint64_t gesehen;
    {
      std::lock_guard lock(w.mutex);
      gesehen = w.runde;
    }
    if (bedingung()) return true;
    std::unique_lock lock(w.mutex);
    if (!w.cv.wait_until(lock, frist, [&] { return w.runde != gesehen; })) {
      lock.unlock();
      return bedingung();
    }
  }
}

Laufsignal<int> DownloadStatus{kDownloadLaeuft};
Laufsignal<bool> LeitungenPause;
Laufsignal<bool> LeitungenPauseBestaetigt;
Laufsignal<bool> DispatcherFertig;
Laufsignal<bool> AuftragNeuStarten;
Laufsignal<bool> DispatcherStop;
Laufsignal<bool> Verbindungsabbruch;
Laufsignal<bool> StartLeitungenStop;
Laufsignal<bool> DownloadPruefStop;
Laufsignal<bool> ZeitRechnungStop;
Laufsignal<bool> Pruefmodus;
Laufsignal<bool> HerunterfahrenNachDownload;
Laufsignal<bool> FortschrittAnzeigen;
Laufsignal<bool> FestplatteVoll;
ItemVerweis AktuellesItem;

std::shared_ptr<TTransferListeItem> ItemVerweis::load() const {
  std::lock_guard lock(mutex_);
  return item_;
}

void ItemVerweis::store(std::shared_ptr<TTransferListeItem> item) {
  std::shared_ptr<TTransferListeItem> alt;
  {
    std::lock_guard lock(mutex_);
    alt.swap(item_);
    item_ = std::move(item);
  }
  // The old entry may be released here, outside the lock.
  alt.reset();
  benachrichtigen();
}

void LaufzustandZuruecksetzen() {
  DownloadStatus = kDownloadLaeuft;
  for (auto* flag : {&LeitungenPause, &LeitungenPauseBestaetigt, &DispatcherFertig, &AuftragNeuStarten,
                     &DispatcherStop, &Verbindungsabbruch, &StartLeitungenStop, &DownloadPruefStop,
                     &ZeitRechnungStop, &Pruefmodus, &HerunterfahrenNachDownload, &FortschrittAnzeigen,
                     &FestplatteVoll})
    *flag = false;
  AktuellesItem.reset();
}

}  // namespace zelvarin::core

#include "core/Downloadstatus.h"

#include <condition_variable>

namespace zelvarin::core {
namespace {

struct Wecker {
  std::mutex mutex;
  std::condition_variable cv;
};

Wecker& wecker() {
  static Wecker w;
  return w;
}

}  // namespace

void benachrichtigen() {
  auto& w = wecker();
  // Taking the lock orders this wake-up after any waiter's check of its
  // condition, so a waiter between check and sleep cannot miss it.
  { std::lock_guard lock(w.mutex); }
  w.cv.notify_all();
}

bool warteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds zeitLimit) {
  auto& w = wecker();
  std::unique_lock lock(w.mutex);
  return w.cv.wait_for(lock, zeitLimit, bedingung);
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

#pragma once
// The entry a run is fetching, checking or decoding. Readers get their own
// reference, so a row removed from the list stays valid while it is in use.
// Any thread; every change wakes the threads in `warteBis`.
#include <memory>
#include <mutex>

namespace zelvarin::core {

class TTransferListeItem;

class ItemVerweis {
 public:
  std::shared_ptr<TTransferListeItem> load() const;
  void store(std::shared_ptr<TTransferListeItem> item);
  void reset() { store(nullptr); }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<TTransferListeItem> item_;
};

}  // namespace zelvarin::core

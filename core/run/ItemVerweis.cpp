#include "core/run/ItemVerweis.h"

#include "core/run/Warten.h"

namespace zelvarin::core {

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

}  // namespace zelvarin::core

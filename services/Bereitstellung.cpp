#include "services/Bereitstellung.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zelvarin::services {

namespace fs = std::filesystem;

Bereitstellung::~Bereitstellung() {
  for (const auto& d : dateien_) {
    std::error_code fc;
    fs::remove(d.temp, fc);
  }
}

fs::path Bereitstellung::platzFuer(const fs::path& ziel) {
  verwerfen(ziel);
  std::error_code fc;
  fs::create_directories(ziel.parent_path(), fc);
  // A hidden name in the same folder, so the rename stays on one file system.
  std::string muster = (ziel.parent_path() / ("." + ziel.filename().string() + ".neu-XXXXXX")).string();
  const int fd = mkstemp(muster.data());
  if (fd < 0) return {};
  close(fd);
  dateien_.push_back({ziel, muster, false});
  return muster;
}

bool Bereitstellung::fertig(const fs::path& ziel, bool ausfuehrbar) {
  for (auto& d : dateien_) {
    if (d.ziel != ziel) continue;
    if (chmod(d.temp.c_str(), ausfuehrbar ? 0755 : 0644) != 0) return false;
    d.fertig = true;
    return true;
  }
  return false;
}

void Bereitstellung::verwerfen(const fs::path& ziel) {
  const auto it = std::find_if(dateien_.begin(), dateien_.end(), [&](const Datei& d) { return d.ziel == ziel; });
  if (it == dateien_.end()) return;
  std::error_code fc;
  fs::remove(it->temp, fc);
  dateien_.erase(it);
}

bool Bereitstellung::einsetzen(fs::path* fehlgeschlagen) {
  while (!dateien_.empty()) {
    auto& d = dateien_.front();
    // rename() replaces the old file in one step, also the file of a running
    // program (which keeps its own copy open).
    if (!d.fertig || std::rename(d.temp.c_str(), d.ziel.c_str()) != 0) {
      if (fehlgeschlagen) *fehlgeschlagen = d.ziel;
      return false;
    }
    dateien_.erase(dateien_.begin());
  }
  return true;
}

}  // namespace zelvarin::services

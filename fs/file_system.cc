#include "fs/file_system.h"

#include <algorithm>
#include <cstdio>

namespace fs {

const std::vector<FlaggedMetadata>& Volume::Flagged() const {
  static const std::vector<FlaggedMetadata> none;
  return none;
}

int32_t Volume::Files() const {
  const std::vector<Entry>& entries = Entries();
  return static_cast<int32_t>(
      std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.deleted; }));
}

const Entry* Volume::Find(const StoredName& name) const {
  for (const Entry& entry : Entries()) {
    if (!entry.deleted && entry.name == name) return &entry;
  }
  return nullptr;
}

std::string ClusterText(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

}  // namespace fs

/*
 * Supplies what file systems share: defaults a volume or editor inherits unless it overrides them,
 * queries built on the virtual Entries(), and text forms of clusters and dates.
 */
#include "fs/file_system.h"

#include <algorithm>
#include <cstdio>

namespace fs {

const std::vector<FlaggedMetadata>& Volume::Flagged() const {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<FlaggedMetadata> none;
  return none;
}

sys::Status Editor::NextFileAddresses(int32_t, int32_t) {
  return sys::Refused("records no load or execution address");
}

int32_t Volume::Files() const {
  const std::vector<Entry>& entries = Entries();
  return static_cast<int32_t>(std::count_if(
      entries.begin(), entries.end(), [](const Entry& e) { return !e.deleted && !e.directory; }));
}

// With duplicate names the first in entry order wins, where FsEditor::Named refuses. The pointer
// leads into the Entries() vector, so an insertion there can invalidate it.
const Entry* Volume::Find(const StoredName& name) const {
  for (const Entry& entry : Entries()) {
    if (!entry.deleted && entry.name == name) return &entry;
  }
  return nullptr;
}

std::string ClusterText(int32_t value) {
  char text[16];
  // Two digits are a minimum: 10 gives 0x0A, 499 gives 0x1F3.
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

std::string DateTimeText(const DateTime& when) {
  // Only `present` is tested; a date not `possible` is still printed as recorded.
  if (!when.present) return "";
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(when.year),
                static_cast<int>(when.month), static_cast<int>(when.day),
                static_cast<int>(when.hour), static_cast<int>(when.minute),
                static_cast<int>(when.second));
  return text;
}

}  // namespace fs

#include "disks/known_disks.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace disks {

SectorRun RunOf(const CutEntry& entry) {
  return {{entry.track, entry.track >> 1, entry.track & 1, entry.sector}, 1, 0, entry.size};
}

SectorRun IdSectorRun() {
  return {{kIdTrack, kIdCylinder, kIdHead, kIdSector}, kIdSizeCode, 0, kIdSectorSize};
}

void SelectForReading(disk::View& image, int32_t index) {
  image.SelectDisk(index);
  image.SetSectorRange(kFirstSector, kLastSector);
}

const KnownDisk* DiskOfFile(const char* name) {
  for (const KnownDisk& disk : kKnownDisks) {
    for (const CutEntry* entry = disk.files; entry != nullptr && entry->size != 0; ++entry) {
      if (std::strcmp(entry->name, name) == 0) return &disk;
    }
  }
  return nullptr;
}

const KnownDisk* Recognise(const unsigned char* id) {
  for (const KnownDisk& disk : kKnownDisks) {
    if (std::memcmp(id, disk.signature, kSignatureLength) == 0) return &disk;
  }
  return nullptr;
}

}  // namespace disks

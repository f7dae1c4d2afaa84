#include "disks/known_disks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "disks/signatures.h"

namespace disks {

// The recognition lines are stored as Shift-JIS; escapes keep the bytes
// independent of the encoding this file is read in.
const KnownDisk kKnownDisks[3] = {
    {kSystemDiskSignature,
     "system",
     "the system disk (Disk A)",
     {"Disk A \x82\xF0\x94"
      "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
      "Disk A を認識しました.\n"},
     kSystemDiskFiles},
    {kExciteDiskSignature,
     "excite",
     "the Excite disk (Disk B)",
     {"Disk B (\x83G\x83L\x83T\x83"
      "C\x83g) \x82\xF0\x94"
      "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
      "Disk B (エキサイト) を認識しました.\n"},
     kExciteDiskFiles},
    {kUserDiskSignature,
     "user",
     "a user disk",
     {"\x83\x86\x81[\x83U\x81[\x83"
      "f\x83"
      "B\x83X\x83N\x82\xF0\x94"
      "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
      "ユーザーディスクを認識しました.\n"},
     nullptr},
};

SectorRun RunOf(const CutEntry& entry) {
  return {{entry.track, entry.track >> 1, entry.track & 1, entry.sector}, 1, 0, entry.size};
}

SectorRun IdSectorRun() {
  return {{kIdTrack, kIdCylinder, kIdHead, kIdSector}, kIdSizeCode, 0, kIdSectorSize};
}

void SelectForReading(d88::D88Image& image, int32_t index) {
  image.SelectDisk(index);
  image.SetSectorRange(kFirstSector, kLastSector);
}

const KnownDisk* Recognise(const unsigned char* id) {
  for (const KnownDisk& disk : kKnownDisks) {
    if (std::memcmp(id, disk.signature, kSignatureLength) == 0) return &disk;
  }
  return nullptr;
}

}  // namespace disks

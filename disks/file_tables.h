// The files that the system disk and the Excite disk carry at fixed places.
#ifndef DISKS_FILE_TABLES_H_
#define DISKS_FILE_TABLES_H_

#include <cstdint>

namespace disks {

inline constexpr int32_t kMaxNameLength = 260;

// One file: `size` bytes of 256-byte sectors from (track, R = sector) onward,
// with C = track >> 1 and H = track & 1. A `size` of 0 ends a table.
struct CutEntry {
  char name[kMaxNameLength];
  int32_t track;
  int32_t sector;
  int32_t size;
};

// 23 files and a terminator.
extern const CutEntry kSystemDiskFiles[];
// 3 files and a terminator.
extern const CutEntry kExciteDiskFiles[];

}  // namespace disks

#endif  // DISKS_FILE_TABLES_H_

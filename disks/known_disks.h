// What the commands know of the disks: which known disk an image is, by the
// signature in its ID sector, and the run of sectors behind each file of its
// table.
#ifndef DISKS_KNOWN_DISKS_H_
#define DISKS_KNOWN_DISKS_H_

#include <cstdint>

#include "disk/view.h"
#include "disks/buffers.h"
#include "disks/file_tables.h"
#include "disks/signatures.h"

namespace disks {

// The known disks number their sectors R = 1..26 on every track.
inline constexpr int32_t kFirstSector = 1;
inline constexpr int32_t kLastSector = 26;

// One disk that the commands know. What the commands call it lives with
// their words (d88cut's messages, text/disk_words.h), found by its key.
struct KnownDisk {
  const char* signature;  // the first kSignatureLength bytes of its ID sector
  const char* key;        // d88info's JSON "disk", and how the words find it: "system"
  const CutEntry* files;  // its file table, or nullptr for a disk that has none
};

// The system disk, the Excite disk and a user disk, in the order they are
// compared; their signatures differ in their first bytes, so at most one matches.
inline constexpr KnownDisk kKnownDisks[] = {
    {kSystemDiskSignature, "system", kSystemDiskFiles},
    {kExciteDiskSignature, "excite", kExciteDiskFiles},
    {kUserDiskSignature, "user", nullptr},
};

// The known disk whose table holds a file named `name`, or nullptr.
const KnownDisk* DiskOfFile(const char* name);

// skip + size bytes of sectors of size code n from `start` onward, of which
// the first `skip` are read but not kept.
struct SectorRun {
  disk::SectorPlace start;
  int32_t n, skip, size;
};

// The run of a table entry: C and H from its track, 256-byte sectors, no skip.
SectorRun RunOf(const CutEntry& entry);

// The ID sector's run: 256 bytes of track 2, C = 1, H = 0, R = 1.
SectorRun IdSectorRun();

// Makes image `index` current with the known disks' sector range. A failed
// selection needs no check: nothing can then be read.
void SelectForReading(disk::View& image, int32_t index);

// The known disk whose signature the first kSignatureLength bytes of `id`
// hold, or nullptr.
const KnownDisk* Recognise(const unsigned char* id);

}  // namespace disks

#endif  // DISKS_KNOWN_DISKS_H_

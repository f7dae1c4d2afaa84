// How both commands read a container: which known disk an image is, and the
// run of sectors behind each file of its table. d88cut cuts what these read
// and d88info reports it, so the two agree on every file.
#ifndef DISKS_KNOWN_DISKS_H_
#define DISKS_KNOWN_DISKS_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "disks/file_tables.h"

namespace disks {

// The known disks number their sectors R = 1..26 on every track.
inline constexpr int32_t kFirstSector = 1;
inline constexpr int32_t kLastSector = 26;

// Room for a whole disk, 77 cylinders of 2 heads of 26 sectors of 256 bytes:
// the run of every table entry fits.
inline constexpr int32_t kTransferBufferSize = 77 * 2 * 26 * 256;

enum class DiskKind { kNone, kSystem, kExcite, kUser };

// Makes image `index` current with the known disks' sector range. A failed
// selection needs no check: nothing can then be read.
void SelectForReading(d88::D88Image& image, int32_t index);

// Reads the current image's ID sector into `id` (kIdSectorSize bytes).
// Returns the bytes read: kIdSectorSize, or 0 when it cannot be read whole.
int32_t ReadIdSector(d88::D88Image& image, unsigned char* id);

// The disk whose signature the first kSignatureLength bytes of `id` hold.
DiskKind Recognise(const unsigned char* id);

// The files of a disk of `kind`: its table, or nullptr for a disk that has none.
const CutEntry* FilesOf(DiskKind kind);

// skip + size bytes of sectors from (c, h, r, n) on `track` onward, of which
// the first `skip` are read but not kept.
struct SectorRun {
  int32_t track, c, h, r, n, skip, size;
};

// The run of a table entry: C and H from its track, 256-byte sectors, no skip.
SectorRun RunOf(const CutEntry& entry);

// Reads `run` into `buffer`, which holds skip + size bytes. Returns the bytes
// of the whole sectors read before the first one missing or short; 0 when the
// run cannot be held in 32 bits.
int32_t ReadRun(d88::D88Image& image, const SectorRun& run, unsigned char* buffer);

// How many of the run's `size` bytes a read of `read` bytes has delivered.
int32_t KeptBytes(const SectorRun& run, int32_t read);

// The sector at which a read of `read` bytes, short of the whole run, stopped.
d88::SectorPlace StopOf(const d88::D88Image& image, const SectorRun& run, int32_t read);

}  // namespace disks

#endif  // DISKS_KNOWN_DISKS_H_

// What the commands know of the disks: which known disk an image is, by the
// signature in its ID sector, what each command calls it, and the run of
// sectors behind each file of its table.
#ifndef DISKS_KNOWN_DISKS_H_
#define DISKS_KNOWN_DISKS_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "d88/d88_image.h"
#include "disks/file_tables.h"
#include "text/message.h"

namespace disks {

// The known disks number their sectors R = 1..26 on every track.
inline constexpr int32_t kFirstSector = 1;
inline constexpr int32_t kLastSector = 26;

// Room for a whole disk, 77 cylinders of 2 heads of 26 sectors of 256 bytes:
// the run of every table entry fits.
inline constexpr int32_t kTransferBufferSize = 77 * 2 * 26 * 256;

// The program-wide buffers that a run reads into, handed to it with their
// sizes in their types: the transfer buffer, and the records of one track.
using TransferBuffer = std::span<unsigned char, static_cast<size_t>(kTransferBufferSize)>;
using RecordBuffer = std::span<d88::SectorRecord, static_cast<size_t>(d88::kMaxRecordsPerTrack)>;

// One disk that the commands know.
struct KnownDisk {
  const char* signature;     // the first kSignatureLength bytes of its ID sector
  const char* key;           // d88info's JSON "disk": "system"
  const char* description;   // d88info's text: "the system disk (Disk A)"
  text::Message recognised;  // d88cut's line: "Disk A を認識しました.\n"
  const CutEntry* files;     // its file table, or nullptr for a disk that has none
};

// The system disk, the Excite disk and a user disk, in the order they are
// compared; their signatures differ in their first bytes, so at most one matches.
extern const KnownDisk kKnownDisks[3];

// skip + size bytes of sectors of size code n from `start` onward, of which
// the first `skip` are read but not kept.
struct SectorRun {
  d88::SectorPlace start;
  int32_t n, skip, size;
};

// The run of a table entry: C and H from its track, 256-byte sectors, no skip.
SectorRun RunOf(const CutEntry& entry);

// The ID sector's run: 256 bytes of track 2, C = 1, H = 0, R = 1.
SectorRun IdSectorRun();

// Makes image `index` current with the known disks' sector range. A failed
// selection needs no check: nothing can then be read.
void SelectForReading(d88::D88Image& image, int32_t index);

// The known disk whose signature the first kSignatureLength bytes of `id`
// hold, or nullptr.
const KnownDisk* Recognise(const unsigned char* id);

}  // namespace disks

#endif  // DISKS_KNOWN_DISKS_H_

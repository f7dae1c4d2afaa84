// What a run of sectors gives: the one rule by which d88cut writes a file and
// d88info says what d88cut writes.
#ifndef DISKS_OUTCOME_H_
#define DISKS_OUTCOME_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/view.h"
#include "disks/known_disks.h"

namespace disks {

enum class Verdict {
  kWhole,    // every byte of the run was read
  kShort,    // a later sector is missing or short: only the part before it is kept
  kSkipped,  // the first sector cannot be read: nothing is kept, no file is written
};

struct Outcome {
  Verdict verdict = Verdict::kSkipped;
  int32_t read = 0;  // bytes of whole sectors read, skip included
  int32_t kept = 0;  // of the run's `size` bytes, those read: what d88cut writes
  // Unless whole: the sector at which the run stopped, and the data bytes it
  // holds there (0 when it is missing) of the 128 << n the run takes.
  disk::SectorPlace stop = {};
  int32_t stopHeld = 0;
  // The first read of the image that failed during the run; 0 if none did.
  int error = 0;
  // The sectors of the kept part that the image flags, in run order.
  std::vector<disk::FlaggedPiece> flagged;
  // Where the kept bytes stand in the image file, in order: `kept` bytes in all.
  std::vector<disk::Extent> pieces;
};

// Reads `run` from the current image into `buffer`, which holds skip + size
// bytes, and says what it gave. The kept bytes stand at buffer + skip; the
// bytes after them are not the run's. A run that cannot be held in 32 bits,
// or whose size code is out of range, reads nothing and is skipped.
Outcome ReadRun(disk::View& image, const SectorRun& run, unsigned char* buffer);

// What the flags say, as the commands word it: "data CRC error", "deleted
// data", "status 0x42", several joined by ", "; "" when nothing is flagged.
std::string FlagText(const disk::SectorFlags& flags);

}  // namespace disks

#endif  // DISKS_OUTCOME_H_

// Everything that d88cut and d88info read of a container, as labelled pieces:
// two containers of which the commands would say and cut the same have the
// same pieces. d88put holds the container it makes against the one it was
// given with this, so that no put can change a byte that something else reads.
#ifndef DISKS_READING_H_
#define DISKS_READING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "disk/view.h"
#include "disks/buffers.h"
#include "disks/file_tables.h"

namespace disks {

struct ReadPiece {
  enum class Kind { kContainer, kHeader, kRecords, kIdSectorRead, kFile };
  Kind kind = Kind::kContainer;
  int32_t image = -1;
  int32_t track = -1;               // for kRecords
  const CutEntry* entry = nullptr;  // for kFile: its line in a known disk's table
  std::string facts;  // what is read of it but its data, as bytes: fields, verdicts, flags
  std::string data;   // the data bytes a command takes from it: a file's, the ID sector's
};

// What the piece is, for a person: "the records of track 3 (C 1 H 1) of image 0".
std::string What(const ReadPiece& piece);

// Ranges of a file as disjoint intervals [first, second), in order.
using Intervals = std::vector<std::pair<int64_t, int64_t>>;
Intervals Merged(const std::vector<disk::Extent>& ranges);

// True when any of `intervals` overlaps one of `footprint`.
bool Overlaps(const std::vector<disk::Extent>& footprint, const Intervals& intervals);

// Reads the open container as the commands do, image by image, and returns
// the pieces whose reading looked at a byte of `written`, in reading order.
// Every other piece depends on none of those bytes: whatever they become,
// it reads as it did, as long as the index and its image's header do, and
// those are pieces too.
std::vector<ReadPiece> PiecesReaching(disk::View& image, const Intervals& written,
                                      TransferBuffer buffer, RecordBuffer records);

// Reads `pieces`, which PiecesReaching returned for another container, again
// from the open one, in the same order, and returns the index of the first
// that reads otherwise, or pieces.size() when each reads the same.
size_t FirstDifference(disk::View& image, const std::vector<ReadPiece>& pieces,
                       TransferBuffer buffer, RecordBuffer records);

}  // namespace disks

#endif  // DISKS_READING_H_

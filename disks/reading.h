// Everything that d88cut and d88info read of a container, as labelled pieces:
// two containers of which the commands would say and cut the same have the
// same pieces. d88put holds the container it makes against the one it was
// given with this, so that no put can change a byte that something else reads.
#ifndef DISKS_READING_H_
#define DISKS_READING_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_image.h"

namespace disks {

struct ReadPiece {
  enum class Kind { kContainer, kHeader, kRecords, kIdSector, kFile };
  Kind kind = Kind::kContainer;
  int32_t image = -1;
  int32_t track = -1;          // for kRecords
  const char* file = nullptr;  // for kFile: its name in a known disk's table
  std::string facts;           // what is read of it but its data, as bytes: fields, verdicts, flags
  std::string data;            // the data bytes a command takes from it: a file's, the ID sector's
};

// What the piece is, for a person: "the records of track 3 (C 1 H 1) of image 0".
std::string What(const ReadPiece& piece);

// What a reading found, and where in the file it looked.
struct Reading {
  std::vector<ReadPiece> pieces;
  // The ranges of the file read for the container's index (footprints[0])
  // and for each image (footprints[1 + index]): its pieces depend on these
  // bytes alone.
  std::vector<std::vector<d88::Extent>> footprints;
};

// Reads the open container as the commands do, image by image; where
// `images` is given, only the images it marks (the index is read always).
// `buffer` holds kTransferBufferSize bytes, `records` d88::kMaxRecordsPerTrack.
Reading ReadAsTheCommandsDo(d88::D88Image& image, unsigned char* buffer, d88::SectorRecord* records,
                            const std::vector<bool>* images = nullptr);

// Ranges of a file as disjoint intervals [first, second), in order.
using Intervals = std::vector<std::pair<int64_t, int64_t>>;
Intervals Merged(const std::vector<d88::Extent>& ranges);

// True when any of `intervals` overlaps one of `footprint`.
bool Overlaps(const std::vector<d88::Extent>& footprint, const Intervals& intervals);

}  // namespace disks

#endif  // DISKS_READING_H_

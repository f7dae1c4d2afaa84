// Everything that d88cut and d88info read of a container, as labelled pieces:
// two containers of which the commands would say and cut the same have the
// same pieces. d88put holds the container it makes against the one it was
// given with this, so that no put can change a byte that something else reads.
#ifndef DISKS_READING_H_
#define DISKS_READING_H_

#include <string>
#include <vector>

#include "d88/d88_image.h"

namespace disks {

struct ReadPiece {
  std::string what;   // "the records of track 3 (C 1 H 1) of image 0"
  std::string facts;  // what is read of it but its data: fields, verdicts, flags
  std::string data;   // the data bytes a command takes from it: a file's, the ID sector's
  int32_t image = -1;
  const char* file = nullptr;  // the file of a known disk's table, or nullptr
};

// Reads the open container as the commands do, image by image. `buffer`
// holds kTransferBufferSize bytes, `records` d88::kMaxRecordsPerTrack.
std::vector<ReadPiece> ReadAsTheCommandsDo(d88::D88Image& image, unsigned char* buffer,
                                           d88::SectorRecord* records);

}  // namespace disks

#endif  // DISKS_READING_H_

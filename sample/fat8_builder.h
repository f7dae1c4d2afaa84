// Builds synthetic disk BASIC (FAT8) disks in each layout the commands know:
// formatted, with files stored where asked or in the lowest free clusters,
// and deleted entries, for the tests, the fuzz seeds, the benchmarks and the
// shipped fat8.d88.
#ifndef SAMPLE_FAT8_BUILDER_H_
#define SAMPLE_FAT8_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fat8/fat8.h"
#include "sample/image_builder.h"

namespace d88sample {

struct Fat8File {
  std::string name;  // the stored 9 bytes (name, then extension); blanks pad a shorter one
  uint8_t attribute = 0;
  Bytes data;  // padded with zeros to whole sectors
  // The clusters to store it in, in order; empty for the lowest free ones.
  std::vector<int> chain;
  bool deleted = false;  // stored, then removed as the machines do: its chain freed
};

// A formatted disk of `layout` holding `files` in directory order. Free
// sectors hold `fill`. The disk's media type is the layout's.
Disk Fat8Disk(const fat8::Layout& layout, const std::vector<Fat8File>& files, uint8_t fill = 0xE5);

// Where (track index, and its position in tracks[track]) sector `r` of
// `cluster`'s track lies in a disk that Fat8Disk built, and the metadata
// track's index.
int Fat8TrackOf(const fat8::Layout& layout, int cluster);
int Fat8MetaTrack(const fat8::Layout& layout);

// A crafted PC-8801 2D disk, for the bound on walks: every track of its
// table starts at one chain of `records` records, first the empty ones that
// no read wants, then every sector of the disk; its 192 directory entries
// all lead to one chain of `clusters` clusters (from 0x02, at most 156), so that every
// file shares every cluster with every other.
Bytes Fat8SharedChain(int records, int clusters);

// The shipped example: a PC-8801 2D disk of a few files, one of them with a
// katakana name, and one deleted entry.
Bytes Fat8Sample();

}  // namespace d88sample

#endif  // SAMPLE_FAT8_BUILDER_H_

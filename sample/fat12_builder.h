// Builds synthetic MS-DOS (FAT12) disks in the geometries the commands
// know: formatted, with a BPB or without one, holding files and folders
// stored where asked or in the lowest free clusters, and deleted entries,
// for the tests, the fuzz seeds and mtools' checks. A sector's bytes past a
// file's end keep what the formatted disk held there, as real disks do.
#ifndef SAMPLE_FAT12_BUILDER_H_
#define SAMPLE_FAT12_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fat12/fat12.h"
#include "sample/image_builder.h"

namespace d88sample {

struct Fat12File {
  std::string name;    // the stored 11 bytes (name, then extension); blanks pad a shorter one
  std::string folder;  // the stored 11 bytes of the root's folder it is in; "" for the root
  uint8_t attribute = fat12::kAttrArchive;
  Bytes data;              // a folder's is ignored: it gets its "." and ".." and its files
  std::vector<int> chain;  // the clusters to store it in; empty for the lowest free ones
  bool deleted = false;    // stored, then removed as DOS does: its chain freed
  uint16_t time = 0x6000;  // 12:00:00
  uint16_t date = 0x1A21;  // 1993-01-01
};

// A formatted disk of `shape` holding `files` in directory order; with
// `bpb` false its boot sector holds no BPB (another machine's boot code).
Disk Fat12Disk(const fat12::KnownGeometry& shape, const std::vector<Fat12File>& files,
               bool bpb = true);

// The disk's bytes in logical-sector order, as a raw image (what mtools reads).
Bytes Fat12Raw(const fat12::KnownGeometry& shape, const Disk& disk);

// The shipped example: a PC-9801 2HD disk with a BPB holding a text file, a
// program, a Shift-JIS name, a folder with a read-only file in it, and a
// deleted entry.
Bytes Fat12Sample();

}  // namespace d88sample

#endif  // SAMPLE_FAT12_BUILDER_H_

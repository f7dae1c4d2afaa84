// Builds synthetic Hu-BASIC disks in each layout the commands know:
// formatted, with files and subdirectories stored where asked or in the
// lowest free clusters, and deleted entries, for the tests and the fuzz
// seeds. Bytes past a file's end in its last sector keep the fill, as a
// real disk keeps old bytes there.
#ifndef SAMPLE_HU_BUILDER_H_
#define SAMPLE_HU_BUILDER_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/hu/hu.h"
#include "sample/image_builder.h"

namespace d88sample {

struct HuFile {
  std::string name;  // the stored 16 bytes (name 13, then extension 3); blanks pad a shorter one
  uint8_t mode = hu::kModeBinary;  // with kModeDirectory: a subdirectory
  Bytes data;                      // a subdirectory's is its entries, made here
  std::optional<uint16_t> size;    // the size recorded; unset: the data's
  uint16_t load = 0, exec = 0;
  std::array<uint8_t, 5> date = {};
  // The clusters to store it in, in order; empty for the lowest free ones.
  std::vector<int> chain;
  bool deleted = false;  // stored, then removed as the machines do: its chain freed
  int folder = -1;       // the index in the list of the subdirectory it is in; -1 the root
};

// A formatted disk of `layout` holding `files`, each in its folder in the
// order given. Free sectors and the bytes past each file's end hold `fill`.
// The disk's media type is the layout's.
Disk HuDisk(const hu::Layout& layout, const std::vector<HuFile>& files, uint8_t fill = 0xE5);

// The data of logical sector `logical` of a disk that HuDisk built.
Bytes& HuSector(const hu::Layout& layout, Disk& disk, int logical);

// A 2D disk of a few files: text recorded as 0 bytes long, a program with
// its addresses, a katakana and a Shift-JIS name, a read-only file, a
// deleted one and a subdirectory holding one more.
Disk HuSampleDisk();

}  // namespace d88sample

#endif  // SAMPLE_HU_BUILDER_H_

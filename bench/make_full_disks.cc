// Writes a full PC-9801 2HD MS-DOS (FAT12) disk and a full Sharp X1 2HD
// Hu-BASIC disk, every free cluster taken by files of one size, for d88fs
// get against the floor and mtools, and d88conv against the floor's copy.
//
//   make_full_disks FAT12.d88 HU.d88
#include <cstdio>
#include <string>
#include <vector>

#include "fs/fat12/fat12.h"
#include "fs/hu/hu.h"
#include "sample/fat12_builder.h"
#include "sample/hu_builder.h"

namespace {

// Bytes of their own for file `f`, so that no two files are alike.
d88sample::Bytes Data(size_t size, int f) {
  d88sample::Bytes data(size);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + f);
  return data;
}

// 1,221 clusters of 1 KiB: 37 files of 33 clusters, in the root.
d88sample::Bytes FullFat12() {
  const fat12::KnownGeometry& shape = fat12::kKnownGeometries[0];
  std::vector<d88sample::Fat12File> files;
  for (int f = 0; f < 37; ++f) {
    char name[12];
    std::snprintf(name, sizeof name, "FILE%02d  DAT", f);
    d88sample::Fat12File file;
    file.name = name;
    file.data = Data(33 * 1024, f);
    files.push_back(file);
  }
  return d88sample::Fat12Disk(shape, files).Build();
}

// 247 free clusters of 4 KiB: 19 files of 13 clusters (53,248 bytes, under
// the 64 KiB an entry's size can record).
d88sample::Bytes FullHu() {
  const hu::Layout& layout = hu::kLayouts[0];
  std::vector<d88sample::HuFile> files;
  for (int f = 0; f < 19; ++f) {
    char name[8];
    std::snprintf(name, sizeof name, "FILE%02d", f);
    std::string stored = name;
    stored.resize(hu::kNameLength, ' ');
    stored += "DAT";
    d88sample::HuFile file;
    file.name = stored;
    file.data = Data(13 * hu::kClusterSectors * hu::kSectorSize, f);
    files.push_back(file);
  }
  return d88sample::HuDisk(layout, files).Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FAT12.d88 HU.d88\n", argc > 0 ? argv[0] : "make_full_disks");
    return 1;
  }
  d88sample::WriteFile(argv[1], FullFat12());
  d88sample::WriteFile(argv[2], FullHu());
  return 0;
}

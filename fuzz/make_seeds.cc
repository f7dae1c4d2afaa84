// Writes the seed corpus of the fuzz targets into the folder given: small
// well-formed disks, a multi-image container and a few damaged ones.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <string>

#include "d88/little_endian.h"
#include "disks/signatures.h"
#include "fs/fat8/fat8.h"
#include "sample/fat8_builder.h"
#include "testing/image_builder.h"

namespace {

using namespace d88test;
using disks::kExciteDiskSignature;
using disks::kSystemDiskSignature;
using disks::kUserDiskSignature;

Disk SystemDisk() { return FormattedDisk(kSystemDiskSignature, 1, 6); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "make_seeds");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  try {
    std::filesystem::create_directories(folder);
    WriteFile(folder / "system", SystemDisk().Build());
    // A disk BASIC disk of each layout, with a few files and a deleted one.
    for (const fat8::Layout& layout : fat8::kLayouts) {
      std::string name = std::string("fat8-") + layout.name;
      std::replace(name.begin(), name.end(), ' ', '-');
      const std::vector<d88sample::Fat8File> files = {
          {"ONE   DAT", 0, Bytes(300, 1), {}, false},
          {"TWO   BAS", fat8::kAttrBasic, Bytes(5000, 2), {}, false},
          {"OLD   DAT", 0, Bytes(10, 3), {}, true},
      };
      WriteFile(folder / name, d88sample::Fat8Disk(layout, files).Build());
    }
    WriteFile(folder / "excite", FormattedDisk(kExciteDiskSignature, 2, 7).Build());
    WriteFile(folder / "multi", Concat({FormattedDisk(kUserDiskSignature, 3, 3).Build(),
                                        FormattedDisk(kSystemDiskSignature, 1, 5).Build(),
                                        FormattedDisk("XYZ:QWILTO :1.0", 4, 3).Build()}));

    Bytes cut = SystemDisk().Build();
    cut.resize(cut.size() - 3000);
    WriteFile(folder / "cut-short", cut);

    Disk zeroSize = FormattedDisk(kUserDiskSignature, 3, 3);
    zeroSize.imageSize = 0;
    WriteFile(folder / "size-zero", zeroSize.Build());

    Disk odd = SystemDisk();
    odd.tracks[3][5].count = 0;          // ends the walk early
    odd.tracks[4][2].dataSize = 0xFFFF;  // sends the walk past the end
    odd.tracks[4][9].data.resize(100);   // a short sector inside a run
    odd.tracks[5][0].n = 2;              // a sector of another size code
    odd.trackOffset[1] = 0x80000000u;    // top bit set
    WriteFile(folder / "damaged", odd.Build());

    // An FDI file of 2 cylinders, 1 head, 4 sectors of 128 bytes: its
    // header's fields, the padding to 4,096 bytes, the dump.
    Bytes fdi(4096 + 1024, 0);
    const uint32_t fields[] = {0, 0x10, 4096, 1024, 128, 4, 1, 2};
    for (size_t i = 0; i < std::size(fields); ++i) d88::PutLE32(fdi.data() + i * 4, fields[i]);
    for (size_t i = 4096; i < fdi.size(); ++i) fdi[i] = static_cast<uint8_t>(i * 7);
    WriteFile(folder / "fdi", fdi);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

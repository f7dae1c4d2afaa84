// Writes the seed corpus of the fuzz targets into the folder given: small
// well-formed disks, a multi-image container and a few damaged ones.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "disks/signatures.h"
#include "fs/fat8/fat8.h"
#include "sample/fat12_builder.h"
#include "sample/fat8_builder.h"
#include "sample/hu_builder.h"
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
    // An MS-DOS disk of each geometry, with a BPB and without one: a file, a
    // folder with a file in it, a deleted file.
    for (const fat12::KnownGeometry& shape : fat12::kKnownGeometries) {
      for (const bool bpb : {true, false}) {
        std::string name = std::string("fat12-") + shape.layout + (bpb ? "" : "-no-bpb");
        std::replace(name.begin(), name.end(), ' ', '-');
        const std::vector<d88sample::Fat12File> files = {
            {"ONE     DAT", "", fat12::kAttrArchive, Bytes(300, 1), {}, false},
            {"DIR        ", "", fat12::kAttrDirectory, {}, {}, false},
            {"TWO     COM", "DIR", fat12::kAttrArchive, Bytes(5000, 2), {}, false},
            {"OLD     DAT", "", fat12::kAttrArchive, Bytes(10, 3), {}, true},
        };
        WriteFile(folder / name, d88sample::Fat12Disk(shape, files, bpb).Build());
      }
    }
    // A Hu-BASIC disk of each layout, with a subdirectory and a deleted file.
    for (const hu::Layout& layout : hu::kLayouts) {
      std::string name = std::string("hu-") + layout.name;
      std::replace(name.begin(), name.end(), ' ', '-');
      const std::vector<d88sample::HuFile> files = {
          {"ONE          DAT", hu::kModeBinary, Bytes(300, 1), {}, 0, 0, {}, {}, false, -1},
          {"TWO          ASC", hu::kModeAscii, Bytes(5000, 2), 0, 0, 0, {}, {}, false, -1},
          {"OLD          DAT", hu::kModeBinary, Bytes(10, 3), {}, 0, 0, {}, {}, true, -1},
          {"SUB", hu::kModeDirectory, {}, {}, 0, 0, {}, {}, false, -1},
          {"IN           BIN", hu::kModeBinary, Bytes(20, 4), {}, 0, 0, {}, {}, false, 3},
      };
      WriteFile(folder / name, d88sample::HuDisk(layout, files).Build());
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
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

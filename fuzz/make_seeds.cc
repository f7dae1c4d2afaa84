// Writes the seed corpus of the fuzz targets into the folder given: small
// well-formed disks, a multi-image container and a few damaged ones.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disks/signatures.h"
#include "formats/dcp.h"
#include "formats/imd.h"
#include "formats/nfd.h"
#include "fs/fat8/fat8.h"
#include "fs/fbasic/fbasic.h"
#include "sample/fat12_builder.h"
#include "sample/fat8_builder.h"
#include "sample/fbasic_builder.h"
#include "sample/hu_builder.h"
#include "testing/image_builder.h"

namespace {

using namespace d88test;
using disks::kExciteDiskSignature;
using disks::kSystemDiskSignature;
using disks::kUserDiskSignature;

Disk SystemDisk() { return FormattedDisk(kSystemDiskSignature, 1, 6); }

// A 2HD disk of `tracks` tracks of 8 x 1024 as values, for the dump
// formats' seeds; `marks` adds what NFD and IMD hold beyond plain sectors.
disk::Disk DumpDisk(size_t tracks, bool marks) {
  disk::Disk disk;
  disk.mediaType = 0x20;
  disk.tracks.resize(tracks);
  for (size_t track = 0; track < tracks; ++track) {
    for (int r = 1; r <= 8; ++r) {
      disk::Sector sector;
      sector.c = static_cast<uint8_t>(track / 2);
      sector.h = static_cast<uint8_t>(track % 2);
      sector.r = static_cast<uint8_t>(r);
      sector.n = 3;
      sector.data.assign(1024, static_cast<uint8_t>(r == 2 ? 0xE5 : track * 8 + r));
      sector.data[0] = static_cast<uint8_t>(r);
      disk.tracks[track].sectors.push_back(sector);
    }
  }
  if (marks) {
    disk.comment = "IMD 1.18: seed\r\n";
    std::vector<disk::Sector>& first = disk.tracks[0].sectors;
    first[1].flags.deleted = disk::kDeletedData;
    first[2].flags.status = disk::kStatusDataCrcError;
    first[3].n = 1;
    first[3].data.resize(256);
    first[4].data.clear();
    first[4].flags.status = disk::kStatusNoDataMark;
    first[5].c = 9;
  }
  return disk;
}

void WriteDump(const std::filesystem::path& path,
               sys::Status (*write)(const std::vector<disk::Disk>&, std::vector<uint8_t>*),
               const disk::Disk& disk) {
  Bytes bytes;
  if (!write({disk}, &bytes).ok()) throw std::runtime_error("a seed is written");
  WriteFile(path, bytes);
}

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
    // F-BASIC disks: the sample, and one of fragmented, cross-linked and
    // looping chains and each last-cluster form.
    WriteFile(folder / "fbasic", d88sample::FbasicSample());
    {
      d88sample::Disk disk = d88sample::FbasicDisk({
          {"FRAG", 2, 0, 0, Bytes(5000, 1), {9, 3, 7}, false, 0},
          {"WHOLE", 2, 0, 0, Bytes(2048, 2), {10}, false, 0xBF},
          {"NONE", 1, 0xFF, 0, Bytes(2048, 3), {11, 12}, false, 0},
          {"CROSS", 0, 0xFF, 0, Bytes(3000, 4), {13, 7}, false, 0},
          {"LOOP", 0, 0, 0, Bytes(3000, 5), {14, 15}, false, 0},
          {"KILLED", 0, 0, 0, Bytes(100, 6), {16}, true, 0},
      });
      Bytes& fat = disk.tracks[d88sample::kFbasicMetaTrack][d88sample::kFbasicFatSector].data;
      fat[fbasic::kFatOffset + 12] = fbasic::kFatLastNone;
      fat[fbasic::kFatOffset + 15] = 14;
      WriteFile(folder / "fbasic-damaged", disk.Build());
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

    // The dump formats: a DCP of two tracks, the NFD revisions and an IMD with marks.
    WriteDump(folder / "dcp", formats::WriteDcp, DumpDisk(2, false));
    WriteDump(folder / "nfd-r0", formats::WriteNfd, DumpDisk(2, false));
    disk::Disk nfd = DumpDisk(3, true);
    nfd.tracks[0].sectors[4].data.resize(1024);
    nfd.tracks[1].sectors.clear();
    WriteDump(folder / "nfd-r1", formats::WriteNfdR1, nfd);
    WriteDump(folder / "imd", formats::WriteImd, DumpDisk(3, true));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

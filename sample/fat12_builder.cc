/*
 * Lays out a FAT12 disk as one flat list of logical sectors, which is cut into tracks only at the
 * end. The boot sector is written first; then the files are stored in list order, their data going
 * straight into the sectors while their links gather in one FAT buffer. That buffer is copied into
 * both FATs once the last file is in. A folder must come before the files in it, since an entry is
 * put into a directory that already exists. Fat12Raw goes back from the tracks to the flat order,
 * and Fat12Sample feeds the builder a fixed list of files.
 */
#include "sample/fat12_builder.h"

#include <algorithm>
#include <stdexcept>

namespace d88sample {
namespace {

// Stores the low 16 bits, low byte first, and drops the rest; a 32-bit file size therefore takes
// two calls, one for each half.
void PutLe16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// Two 12-bit entries share three bytes, so entry `k` starts at byte k * 3 / 2 and each write must
// keep the neighbour's half byte. Setting entry 2 to 0xABC puts 0xBC in byte 3 and 0xA in the low
// half of byte 4; setting entry 3 to 0xABC puts 0xC in the high half of byte 4 and 0xAB in byte 5.
void SetFat(Bytes* fat, int k, int value) {
  const size_t at = static_cast<size_t>(k) * 3 / 2;
  uint8_t* p = fat->data() + at;
  if ((k & 1) != 0) {
    p[0] = static_cast<uint8_t>((p[0] & 0x0F) | (value & 0x0F) << 4);
    p[1] = static_cast<uint8_t>(value >> 4);
  } else {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>((p[1] & 0xF0) | ((value >> 8) & 0x0F));
  }
}

// The sector header's N, where a sector holds 128 << N bytes: 512 gives 2 and 1024 gives 3.
int SizeCode(int size) {
  int code = 0;
  while ((128 << code) < size) ++code;
  return code;
}

// Cylinders tell 2D from the rest, then the bytes of a track tell the other two apart: 8 sectors
// of 1024 make 8192, over the bound, while 9 of 512 make 4608, under it.
uint8_t MediaTypeOf(const fat12::KnownGeometry& shape) {
  if (shape.cylinders <= 42) return 0x00;                                // 2D
  return shape.sectorsPerTrack * shape.sectorSize > 5000 ? 0x20 : 0x10;  // 2HD, 2DD
}

}  // namespace

Disk Fat12Disk(const fat12::KnownGeometry& shape, const std::vector<Fat12File>& files, bool bpb) {
  const int sectorSize = shape.sectorSize;
  const int total = shape.cylinders * shape.heads * shape.sectorsPerTrack;
  const int fatStart = 1;
  const int rootStart = fatStart + 2 * shape.fatSectors;
  const int rootSectors = shape.rootEntries * 32 / sectorSize;
  const int dataStart = rootStart + rootSectors;
  // The areas follow one another: boot sector, two FATs, root, data. With 1232 sectors of 1024
  // bytes, 2 sectors to a FAT and 192 root entries, the root starts at 5 and takes 6 sectors, so
  // data starts at 11 and 1221 sectors are left for clusters. Sectors too few for a whole cluster
  // belong to none.
  const int clusters = (total - dataStart) / shape.sectorsPerCluster;
  const int clusterBytes = shape.sectorsPerCluster * sectorSize;
  // Formatted: every sector a pattern of its own, so that old bytes show.
  std::vector<Bytes> sectors(static_cast<size_t>(total));
  for (int s = 0; s < total; ++s) {
    Bytes& bytes = sectors[static_cast<size_t>(s)];
    bytes.resize(static_cast<size_t>(sectorSize));
    for (int i = 0; i < sectorSize; ++i)
      bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(s * 7 + i);
  }
  // Zero means a free cluster in the FAT and the end of the entries in a directory, so the fill
  // pattern must not stay here.
  for (int s = fatStart; s < dataStart; ++s) std::fill(sectors[s].begin(), sectors[s].end(), 0);
  Bytes& boot = sectors[0];
  std::fill(boot.begin(), boot.end(), 0);
  if (bpb) {
    boot[0] = 0xEB;
    boot[1] = 0x3C;
    boot[2] = 0x90;
    std::copy_n("D88TEST ", 8, boot.begin() + 3);
    PutLe16(&boot[0x0B], static_cast<uint32_t>(sectorSize));
    boot[0x0D] = static_cast<uint8_t>(shape.sectorsPerCluster);
    // One reserved sector and, below, two FATs: both must agree with fatStart and rootStart, or a
    // reader of the BPB looks for the root elsewhere.
    PutLe16(&boot[0x0E], 1);
    boot[0x10] = 2;
    PutLe16(&boot[0x11], static_cast<uint32_t>(shape.rootEntries));
    PutLe16(&boot[0x13], static_cast<uint32_t>(total));
    boot[0x15] = shape.media;
    PutLe16(&boot[0x16], static_cast<uint32_t>(shape.fatSectors));
    PutLe16(&boot[0x18], static_cast<uint32_t>(shape.sectorsPerTrack));
    PutLe16(&boot[0x1A], static_cast<uint32_t>(shape.heads));
  } else {
    boot[0] = 0xC3;  // another machine's boot code: a jump of the Z80
  }
  // The mark sits in the sector's last two bytes, with or without a BPB: at 510 for 512-byte
  // sectors, at 1022 for 1024-byte ones.
  boot[static_cast<size_t>(sectorSize - 2)] = 0x55;
  boot[static_cast<size_t>(sectorSize - 1)] = 0xAA;

  Bytes fat(static_cast<size_t>(shape.fatSectors * sectorSize), 0);
  // Entries 0 and 1 stand for no cluster: the first repeats the media byte (0xFE gives 0xFFE).
  // Data clusters therefore count from 2, which is why `used` has two places more than there are
  // clusters and why sector numbers are worked out from k - 2.
  SetFat(&fat, 0, 0xF00 | shape.media);
  SetFat(&fat, 1, 0xFFF);
  std::vector<bool> used(static_cast<size_t>(clusters + 2), false);
  // Only finds a cluster; the caller marks it used, or the next call returns the same one.
  const auto lowestFree = [&]() {
    for (int k = 2; k < clusters + 2; ++k) {
      if (!used[static_cast<size_t>(k)]) return k;
    }
    throw std::runtime_error("the disk is full");
  };
  // Each directory: its sectors, and the entries written so far.
  struct Directory {
    std::string name;
    std::vector<int> sectors;
    int next = 0;
  };
  // The root comes first, under the empty name that a file with no folder asks for.
  std::vector<Directory> directories(1);
  for (int s = 0; s < rootSectors; ++s) directories[0].sectors.push_back(rootStart + s);
  for (int s : directories[0].sectors) std::fill(sectors[s].begin(), sectors[s].end(), 0);
  // Appends one 32-byte entry. With 1024-byte sectors, 32 to a sector, entry 33 goes to the
  // directory's second sector at byte 32. A directory never grows: past its last sector this
  // throws.
  const auto addEntry = [&](Directory& directory, const uint8_t* raw) {
    const int perSector = sectorSize / 32;
    if (directory.next >= static_cast<int>(directory.sectors.size()) * perSector) {
      throw std::runtime_error("the directory is full");
    }
    Bytes& sector = sectors[directory.sectors[directory.next / perSector]];
    std::copy_n(raw, 32, sector.begin() + directory.next % perSector * 32);
    ++directory.next;
  };

  for (const Fat12File& file : files) {
    const bool folder = (file.attribute & fat12::kAttrDirectory) != 0;
    // Rounded up to whole clusters: 3000 bytes in 1024-byte clusters need 3. An empty file needs
    // none, while a folder needs one for its dot entries.
    const int needed =
        folder ? 1 : static_cast<int>((file.data.size() + clusterBytes - 1) / clusterBytes);
    // A chain that is given and long enough is taken as it stands, even over clusters already in
    // use, so files can be made to overlap.
    std::vector<int> chain = file.chain;
    while (static_cast<int>(chain.size()) < needed) {
      const int k = lowestFree();
      used[static_cast<size_t>(k)] = true;
      chain.push_back(k);
    }
    for (int k : chain) used[static_cast<size_t>(k)] = true;
    uint8_t raw[32] = {};
    std::string name = file.name;
    name.resize(11, ' ');
    std::copy(name.begin(), name.end(), raw);
    raw[11] = file.attribute;
    PutLe16(raw + 22, file.time);
    PutLe16(raw + 24, file.date);
    // An empty file has no chain, and its first cluster is stored as 0.
    PutLe16(raw + 26, chain.empty() ? 0 : static_cast<uint32_t>(chain.front()));
    const auto size = folder ? 0u : static_cast<uint32_t>(file.data.size());
    PutLe16(raw + 28, size & 0xFFFF);
    PutLe16(raw + 30, size >> 16);
    // Each entry names the next cluster and the last holds 0xFFF: the chain 2, 3, 4 stores 3, 4
    // and 0xFFF.
    for (size_t i = 0; i < chain.size(); ++i) {
      SetFat(&fat, chain[i], i + 1 < chain.size() ? chain[i + 1] : 0xFFF);
    }
    if (folder) {
      Directory made;
      made.name = name;
      for (int k : chain) {
        for (int i = 0; i < shape.sectorsPerCluster; ++i) {
          const int s = dataStart + (k - 2) * shape.sectorsPerCluster + i;
          // Cleared because a zero first byte ends a directory; the fill pattern would read as
          // entries.
          std::fill(sectors[s].begin(), sectors[s].end(), 0);
          made.sectors.push_back(s);
        }
      }
      uint8_t dot[32] = {};
      std::fill_n(dot, 11, ' ');
      dot[0] = '.';
      dot[11] = fat12::kAttrDirectory;
      PutLe16(dot + 26, static_cast<uint32_t>(chain.front()));
      addEntry(made, dot);
      // The same buffer turns into "..", whose first cluster 0 means that the parent is the root.
      dot[1] = '.';
      PutLe16(dot + 26, 0);
      addEntry(made, dot);
      directories.push_back(made);
    } else {
      for (size_t at = 0; at < file.data.size(); at += static_cast<size_t>(sectorSize)) {
        const int index = static_cast<int>(at / static_cast<size_t>(sectorSize));
        // Sector `index` of the file lies in link index / sectorsPerCluster of its chain: with 2
        // sectors to a cluster, sector 3 is the second sector of the second cluster.
        const int s = dataStart +
                      (chain[static_cast<size_t>(index / shape.sectorsPerCluster)] - 2) *
                          shape.sectorsPerCluster +
                      index % shape.sectorsPerCluster;
        const size_t count = std::min(static_cast<size_t>(sectorSize), file.data.size() - at);
        std::copy_n(file.data.begin() + static_cast<long>(at), count, sectors[s].begin());
      }
    }
    // Comes after the data is stored, so a deleted file leaves its bytes, size and first cluster
    // behind. Only the first byte of its name and its links go, and later files may take its
    // clusters.
    if (file.deleted) {
      raw[0] = fat12::kEntryDeleted;
      for (int k : chain) {
        SetFat(&fat, k, 0);
        used[static_cast<size_t>(k)] = false;
      }
    }
    std::string in = file.folder;
    // Padded as the stored names are, or the comparison below would fail; the root's empty name
    // must stay empty.
    if (!in.empty()) in.resize(11, ' ');
    auto into = std::find_if(directories.begin(), directories.end(),
                             [&](const Directory& d) { return d.name == in; });
    if (into == directories.end()) throw std::runtime_error("no such folder");
    addEntry(*into, raw);
  }
  // Waits for the last file, since the links were set in the buffer alone.
  for (int copy = 0; copy < 2; ++copy) {
    for (int s = 0; s < shape.fatSectors; ++s) {
      std::copy_n(fat.begin() + s * sectorSize, sectorSize,
                  sectors[fatStart + copy * shape.fatSectors + s].begin());
    }
  }

  Disk disk;
  disk.name = shape.layout;
  disk.mediaType = MediaTypeOf(shape);
  const int n = SizeCode(sectorSize);
  for (int s = 0; s < total; ++s) {
    // With 8 sectors to a track and 2 heads, sector 25 is on side 3, which is C1 H1 R2 in
    // tracks[3]. A track's index counts two heads to a cylinder whatever the shape has.
    const int side = s / shape.sectorsPerTrack;
    const int c = side / shape.heads;
    const int h = side % shape.heads;
    const int r = s % shape.sectorsPerTrack + 1;
    disk.tracks[c * 2 + h].push_back(MakeSector(static_cast<uint8_t>(c), static_cast<uint8_t>(h),
                                                static_cast<uint8_t>(r), sectors[s],
                                                static_cast<uint8_t>(n)));
  }
  return disk;
}

// `shape` must be the one the disk was built with. Sorting a copy of each track by R gives logical
// order however the sectors are stored, and leaves `disk` as it was.
Bytes Fat12Raw(const fat12::KnownGeometry& shape, const Disk& disk) {
  Bytes raw;
  for (int c = 0; c < shape.cylinders; ++c) {
    for (int h = 0; h < shape.heads; ++h) {
      std::vector<Sector> track = disk.tracks[c * 2 + h];
      std::sort(track.begin(), track.end(),
                [](const Sector& a, const Sector& b) { return a.r < b.r; });
      for (const Sector& sector : track)
        raw.insert(raw.end(), sector.data.begin(), sector.data.end());
    }
  }
  return raw;
}

// GAMES stands before PLAY, which needs it to exist. OLD is last, so no later file takes its freed
// cluster and its text stays on the disk.
Bytes Fat12Sample() {
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  Bytes program(3000);
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 37 + 11);
  Bytes table;
  for (int i = 0; i < 40; ++i) {
    const std::string row = std::to_string(i) + "," + std::to_string(i * i) + "\r\n";
    table.insert(table.end(), row.begin(), row.end());
  }
  // "漢字" in Shift-JIS.
  const std::string kanji = "\x8A\xBF\x8E\x9A    TXT";
  const std::vector<Fat12File> files = {
      {"README  TXT",
       "",
       fat12::kAttrArchive,
       text("A synthetic MS-DOS disk made by d88cut's make_sample.\r\n"),
       {},
       false,
       0x6000,
       0x1A21},
      {"HELLO   BAS",
       "",
       fat12::kAttrArchive,
       text("10 PRINT \"HELLO, PC-98\"\r\n20 END\r\n\x1A"),
       {},
       false,
       0x6000,
       0x1A21},
      {kanji, "", fat12::kAttrArchive, table, {}, false, 0x6000, 0x1A21},
      {"GAMES      ", "", fat12::kAttrDirectory, {}, {}, false, 0x6000, 0x1A21},
      {"PLAY    COM",
       "GAMES",
       fat12::kAttrArchive | fat12::kAttrReadOnly,
       program,
       {},
       false,
       0x6000,
       0x1A21},
      {"OLD     BAK", "", fat12::kAttrArchive, text("gone"), {}, true, 0x6000, 0x1A21},
  };
  return Fat12Disk(fat12::kKnownGeometries[0], files).Build();
}

}  // namespace d88sample

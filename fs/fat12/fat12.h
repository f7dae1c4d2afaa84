// MS-DOS's file system on floppy disks (FAT12), as PC-98 and other
// machines' disks hold it: a boot sector with its BPB, copies of a FAT of
// packed 12-bit entries, a root directory of 32-byte entries and clusters
// holding files and subdirectories. This reads a volume through the view of
// a disk alone, and follows each file's chain; it writes nothing. Every
// field of the disk is untrusted: a BPB that cannot describe the disk is
// refused with the field, and every walk is bounded.
#ifndef FS_FAT12_FAT12_H_
#define FS_FAT12_FAT12_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk/view.h"
#include "fs/file_system.h"
#include "sys/status.h"

namespace fat12 {

inline constexpr int32_t kEntrySize = 32;
inline constexpr int32_t kNameSize = 11;  // the name (8) and the extension (3)

// A directory entry's first byte: the end of the directory, a deleted
// entry, and the stand-in for a name's leading 0xE5.
inline constexpr uint8_t kEntryEnd = 0x00;
inline constexpr uint8_t kEntryDeleted = 0xE5;
inline constexpr uint8_t kLeadingE5 = 0x05;

// Attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrLabel = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
// All four low bits: a VFAT long-name piece, no file of its own.
inline constexpr uint8_t kAttrLongName = 0x0F;

// FAT values: 0 free, 2 to the last cluster the next one, kFatBad a bad
// cluster, kFatLast and above the file's last.
inline constexpr int32_t kFatFree = 0x000;
inline constexpr int32_t kFatBad = 0xFF7;
inline constexpr int32_t kFatLast = 0xFF8;
inline constexpr int32_t kFatEnd = 0xFFF;  // what a writer marks a last cluster with
// FAT12 counts fewer clusters than this; a disk of more is FAT16's.
inline constexpr int32_t kMaxClusters = 4085;

// The shape a volume's BPB (or, where it has none, its media byte and its
// tracks) gives it.
struct Geometry {
  const char* layout = "";  // "PC-9801 2HD": how lines and the JSON name it
  int32_t sectorSize = 0;
  int32_t sizeCode = 0;  // N of its sectors
  int32_t sectorsPerTrack = 0;
  int32_t heads = 0;
  int32_t cylinders = 0;
  int32_t sectorsPerCluster = 0;
  int32_t reservedSectors = 0;
  int32_t fatCopies = 0;
  int32_t fatSectors = 0;  // each copy's
  int32_t rootEntries = 0;
  int32_t totalSectors = 0;
  uint8_t media = 0;
  bool fromBpb = false;

  int32_t RootSectors() const { return (rootEntries * kEntrySize + sectorSize - 1) / sectorSize; }
  int32_t RootStart() const { return reservedSectors + fatCopies * fatSectors; }
  int32_t DataStart() const { return RootStart() + RootSectors(); }
  // Clusters 2 to Clusters() + 1 hold the data.
  int32_t Clusters() const { return (totalSectors - DataStart()) / sectorsPerCluster; }
  int32_t ClusterBytes() const { return sectorsPerCluster * sectorSize; }
  // The sectors of each copy that hold entries of clusters: the rest of a
  // copy is never read or written, however large the BPB says it is.
  int32_t FatSectorsUsed() const {
    const int32_t bytes = ((Clusters() + 2) * 3 + 1) / 2;
    return std::min(fatSectors, (bytes + sectorSize - 1) / sectorSize);
  }
  // The first logical sector of `cluster` (2 or more).
  int32_t SectorOf(int32_t cluster) const {
    return DataStart() + (cluster - 2) * sectorsPerCluster;
  }
};

// The geometries that a disk without a BPB is taken in, by its media byte:
// a media byte alone is ambiguous (0xFE is also IBM's 160 KB, 40 x 1 x 8,
// 0xF9 its 1.2 MB), so the tracks' own records must match it too. The IBM
// rows have the values DOS 2.0 formats (as the readers of DOS 1.x disks
// rebuild them); the PC-9801's 2HD row its DOS's.
struct KnownGeometry {
  const char* layout;
  uint8_t media;
  int32_t cylinders, heads, sectorsPerTrack, sectorSize;
  int32_t sectorsPerCluster, fatSectors, rootEntries;
};
inline constexpr KnownGeometry kKnownGeometries[] = {
    {"PC-9801 2HD", 0xFE, 77, 2, 8, 1024, 1, 2, 192},
    {"1.44 MB 2HD", 0xF0, 80, 2, 18, 512, 1, 9, 224},
    {"720 KB 2DD", 0xF9, 80, 2, 9, 512, 2, 3, 112},
    {"640 KB 2DD", 0xFB, 80, 2, 8, 512, 2, 2, 112},
    {"360 KB 2D", 0xFD, 40, 2, 9, 512, 2, 2, 112},
    {"320 KB 2D", 0xFF, 40, 2, 8, 512, 2, 1, 112},
};

// Where a directory entry lies: its logical sector and its offset in it.
struct EntryPlace {
  int32_t sector = 0;
  int32_t offset = 0;
};

// A date and time as an entry stores them.
struct Stamp {
  uint16_t time = 0;
  uint16_t date = 0;
};

// One directory entry, with the chain its first cluster leads to.
struct Entry {
  // Where it lies, counted in entries from the disk's first sector: the same
  // for an entry whatever is added before it.
  int32_t slot = 0;
  EntryPlace place;
  std::array<uint8_t, kEntrySize> raw = {};
  // The stored names of the folders it is in, outermost first: 11 bytes each.
  std::vector<std::string> folders;
  int32_t parent = -1;         // the slot of its folder's entry; -1 for the root
  std::vector<int32_t> chain;  // the clusters reached, in order
  // Why the chain does not end as a file's should ("" when it does).
  std::string problem;
  // The cluster of the disk that the chain leads to and the FAT marks free
  // (a stale first cluster, a cut chain's next): -1 for none. Its bytes
  // may still be the entry's, so no put takes it.
  int32_t strayCluster = -1;
  // The clusters that another chain reaches too: neither file's for sure.
  std::vector<int32_t> shared;

  bool Deleted() const { return raw[0] == kEntryDeleted; }
  uint8_t Attribute() const { return raw[11]; }
  bool IsDirectory() const { return (Attribute() & kAttrDirectory) != 0; }
  int32_t FirstCluster() const { return raw[26] | raw[27] << 8; }
  uint32_t Size() const {
    return static_cast<uint32_t>(raw[28] | raw[29] << 8 | raw[30] << 16) |
           static_cast<uint32_t>(raw[31]) << 24;
  }
  Stamp Stamped() const {
    return {static_cast<uint16_t>(raw[22] | raw[23] << 8),
            static_cast<uint16_t>(raw[24] | raw[25] << 8)};
  }
  // The stored name and extension, 11 bytes, a leading 0x05 as stored.
  std::string Name() const { return std::string(raw.begin(), raw.begin() + kNameSize); }
  // Its folders' names and its own, joined by '/': the seam's stored name.
  std::string Path() const;
};

// Where a logical sector lies on the image.
struct SectorAt {
  int32_t track, cylinder, head, r;
};

struct Volume {
  Geometry geometry;
  std::vector<int32_t>
      fat;  // by cluster, 0 to Clusters() + 1: copy 1, or another where it lacks a sector
  std::vector<std::string> notes;  // copies that differ, metadata that cannot be read
  std::vector<Entry> entries;      // files, folders and deleted entries, in walk order
  // The metadata sectors (FAT and directory) that cannot be read: a put
  // that would rewrite one is refused.
  std::vector<int32_t> damagedSectors;
  // Those the image flags (a CRC error, deleted data), read as they are: an
  // edit rewrites one only when the user asks.
  std::vector<fs::FlaggedMetadata> flagged;

  SectorAt PlaceOf(int32_t logical) const;
  int32_t FreeClusters() const;
  int32_t Files() const;
  // The entry in use whose Path() is `path`; nullptr for none.
  const Entry* Find(const std::string& path) const;
};

// Reads the current disk of `image` as a FAT12 volume: ok and *volume, or
// refused with why it is none ("its BPB gives 0 sectors a cluster").
sys::Status ReadVolume(disk::View& image, Volume* volume);

// Sectors as an edit leaves them, by logical sector, read in place of the disk's.
using Overlay = std::map<int32_t, std::vector<uint8_t>>;

// Walks the directories from the root over volume->fat into
// volume->entries, with their chains and problems; a sector in `overlay`
// (nullptr for none) is read from it. Damaged directory sectors are noted
// only where there is no overlay.
void WalkEntries(disk::View& image, Volume* volume, const Overlay* overlay);

// Reads logical sector `logical` into `bytes` (sectorSize of them): the
// view's read, whole or not.
disk::RunRead ReadLogical(disk::View& image, const Volume& volume, int32_t logical, uint8_t* bytes);

// Reads the sectors of `entry`'s chain, to its byte size (a folder's to
// its chain's end); a sector that cannot be read is given as `fill` bytes.
fs::FileRead ReadFile(disk::View& image, const Volume& volume, const Entry& entry,
                      uint8_t fill = 0);

// "file, read-only", "directory, hidden": the attribute in words.
std::string AttributeWords(uint8_t attribute);

}  // namespace fat12

#endif  // FS_FAT12_FAT12_H_

// The file system of the FM-7's and FM-77's F-BASIC on 2D disks (40
// cylinders, two heads, 16 sectors of 256 bytes): cylinders 0 and 1 hold
// the boot sectors, the ID sector, the FAT (one byte a cluster) and the
// directory; every other track is two clusters of eight whole sectors. This
// reads a volume through the view alone and follows each file's chain; it
// writes nothing.
#ifndef FS_FBASIC_FBASIC_H_
#define FS_FBASIC_FBASIC_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/view.h"
#include "fs/file_system.h"
#include "sys/status.h"

namespace fbasic {

inline constexpr int32_t kCylinders = 40;
inline constexpr int32_t kHeads = 2;
inline constexpr int32_t kSectors = 16;  // a track's
inline constexpr int32_t kSectorSize = 256;
inline constexpr int32_t kSectorsPerCluster = 8;
inline constexpr int32_t kFirstCylinder = 2;  // of the clusters
// Cylinders 2 to 39, four clusters each.
inline constexpr int32_t kClusters = (kCylinders - kFirstCylinder) * kHeads * 2;

// The ID sector, C0 H0 R3, begins with this.
inline constexpr uint8_t kIdMark = 'S';
// The FAT sector (C1 H0 R1) holds cluster 0's value at this offset.
inline constexpr int32_t kFatOffset = 5;
// The directory runs from C1 H0 R4 to C1 H1 R16, eight 32-byte entries a
// sector. The machines' writers fill its first 152 slots only (as many as
// the disk has clusters); readers scan it all.
inline constexpr int32_t kFirstDirectorySector = 4;
inline constexpr int32_t kDirectorySectors = kSectors - kFirstDirectorySector + 1 + kSectors;
inline constexpr int32_t kEntrySize = 32;
inline constexpr int32_t kEntries = kDirectorySectors * kSectorSize / kEntrySize;
inline constexpr int32_t kWrittenEntries = 152;
inline constexpr int32_t kNameSize = 8;

// FAT values: below kClusters the file's next cluster; kFatLast + n its last
// cluster, of which sectors 0 to n are used.
inline constexpr uint8_t kFatLast = 0xC0;
inline constexpr uint8_t kFatLastWhole = kFatLast + kSectorsPerCluster - 1;
// Forms that independent readers describe beside kFatLast + n: a last
// cluster of which no sector is used, and a whole last cluster as one
// writer stores it (0xC0 + 8 - 1 counted from the wrong end). Both are read;
// neither is written.
inline constexpr uint8_t kFatLastNone = 0xFD;
inline constexpr uint8_t kFatLastWholeOther = 0xBF;
inline constexpr uint8_t kFatReserved = 0xFE;
inline constexpr uint8_t kFatFree = 0xFF;

// A directory entry's first byte: a deleted entry, an entry never used.
inline constexpr uint8_t kEntryDeleted = 0x00;
inline constexpr uint8_t kEntryUnused = 0xFF;

// Where an entry keeps the file's type, its ASCII and random-access flags
// (0x00 or 0xFF) and its first cluster.
inline constexpr int32_t kTypeAt = 0x0B;
inline constexpr int32_t kAsciiAt = 0x0C;
inline constexpr int32_t kRandomAt = 0x0D;
inline constexpr int32_t kFirstClusterAt = 0x0E;
inline constexpr uint8_t kTypeBasic = 0x00;
inline constexpr uint8_t kTypeData = 0x01;
inline constexpr uint8_t kTypeMachine = 0x02;
inline constexpr uint8_t kFlagSet = 0xFF;

// The type and flags of an entry, as fs::Entry::attribute holds them:
// type << 16 | ascii << 8 | random.
int32_t Attribute(const std::vector<uint8_t>& raw);
// The attribute in words: "basic, ascii", "data, random", "machine".
std::string AttributeWords(int32_t attribute);

// Where a cluster's eight sectors lie: cylinder 2 + n / 4, head (n / 2) % 2,
// from R 1 + 8 (n % 2).
disk::SectorPlace ClusterStart(int32_t cluster);
// "C1 H0 R4": how notes and refusals name a sector.
std::string PlaceWords(const disk::SectorPlace& place);
// Directory sector `index` (0 for C1 H0 R4).
disk::SectorPlace DirectorySector(int32_t index);

// What a volume's metadata holds, read once.
struct Volume {
  std::vector<uint8_t> fatSector;  // C1 H0 R1, whole
  disk::Extent fatWhere = {-1, 0};
  // The directory's sectors read, up to the one that holds its end.
  std::vector<uint8_t> directory;
  std::vector<disk::Extent> directoryWhere;
  std::vector<std::string> notes;
  // The FAT and directory sectors that the image flags (an error status, a
  // deleted-data mark), read as they are: an edit rewrites one only when
  // the user asks.
  std::vector<fs::FlaggedMetadata> flagged;
  std::vector<fs::Entry> entries;  // in use and deleted, in slot order

  uint8_t Fat(int32_t cluster) const {
    return fatSector[static_cast<size_t>(kFatOffset + cluster)];
  }
  int32_t FreeClusters() const;
  // The slots the directory sectors read can hold.
  int32_t Slots() const { return static_cast<int32_t>(directory.size()) / kEntrySize; }
};

// "FM7DEMO", "ﾃｽﾄ", "A%2FB": the host's name of a stored name (8 bytes).
std::string HostName(const fs::StoredName& stored);
// The 8 stored bytes `host` stands for, padded with blanks: ok, or refused
// with why the disk cannot hold it.
sys::Status StoredName(const std::string& host, fs::StoredName* stored);

// Reads the current disk of `view` as an F-BASIC volume: ok and *volume, or
// refused with why it is none.
sys::Status ReadVolume(disk::View& view, Volume* volume);

// Follows each entry's chain through the FAT and marks the clusters two
// chains reach: the entries' chain, size, problem and shared.
void WalkChains(const Volume& volume, std::vector<fs::Entry>* entries);

// The sectors of `entry`'s chain, each that cannot be read given as 256
// bytes of `fill`.
fs::FileRead ReadFile(disk::View& view, const fs::Entry& entry, uint8_t fill);

// True with where they lie when all eight sectors of `cluster` are there,
// 256 bytes each, unflagged.
bool ClusterSectors(disk::View& view, int32_t cluster, std::vector<disk::Extent>* sectors);

}  // namespace fbasic

#endif  // FS_FBASIC_FBASIC_H_

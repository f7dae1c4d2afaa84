// The file system of the Sharp X1's Hu-BASIC: 256-byte sectors counted as
// one run of logical sectors over the disk, clusters of 16 of them, a FAT
// of one cluster a byte pair (the low 7 bits of the next cluster in a
// sector's first half, the high bits in its second), and a directory of
// 32-byte entries whose files have a size in bytes. This reads a volume
// from an image through the view, its subdirectories and each file's chain;
// it writes nothing.
#ifndef FS_HU_HU_H_
#define FS_HU_HU_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/view.h"
#include "fs/file_system.h"
#include "sys/status.h"

namespace hu {

// One layout Hu-BASIC formats. Logical sector L is track L / sectors (the
// track index, cylinder * 2 + head), R = L % sectors + 1; cluster k is
// logical sectors 16k to 16k + 15.
struct Layout {
  const char* name;  // "Sharp X1 2D": how lines and the JSON name it
  int32_t cylinders, heads, sectors;
  int32_t clusters;
  int32_t fatSector, fatSectors;  // logical sectors of the FAT
  int32_t directorySector;        // the first of the root directory's 16
  int32_t reserved;               // the first clusters, which hold the above
  uint8_t mediaType;              // the D88 header's media type byte of such a disk
};

// In the order detection tries them, after the one of the image's media
// type: the larger first, since a smaller disk's FAT and directory may lie
// where a larger one's do, but its tracks end before the larger's clusters. 2HD: 77 x 2 x 26 =
// 4,004 sectors make 250 whole clusters, the last four sectors none's.
inline constexpr Layout kLayouts[] = {
    {"Sharp X1 2HD", 77, 2, 26, 250, 28, 2, 32, 3, 0x20},
    {"Sharp X1 2DD", 80, 2, 16, 160, 14, 2, 16, 2, 0x10},
    {"Sharp X1 2D", 40, 2, 16, 80, 14, 1, 16, 2, 0x00},
};

inline constexpr int32_t kSectorSize = 256;
inline constexpr int32_t kClusterSectors = 16;
inline constexpr int32_t kEntrySize = 32;
inline constexpr int32_t kDirectorySectors = 16;  // a directory is one cluster
inline constexpr int32_t kDirectoryEntries = kDirectorySectors * kSectorSize / kEntrySize;
inline constexpr int32_t kNameLength = 13;
inline constexpr int32_t kExtensionLength = 3;
inline constexpr int32_t kNameSize = kNameLength + kExtensionLength;
inline constexpr int32_t kMaxSize = 0xFFFF;  // what an entry's size field holds
// A FAT sector holds 128 clusters: low parts at 0..127, high at 128..255.
inline constexpr int32_t kClustersPerFatSector = 128;

// FAT low parts: 0x00 (with a high part of 0) free; kFatLast + n the file's
// last cluster, of which sectors 0..n are used; below 0x80 with the high
// part the next cluster.
inline constexpr uint8_t kFatLast = 0x80;

// A directory entry's first byte, its mode: deleted, the directory's end.
inline constexpr uint8_t kEntryDeleted = 0x00;
inline constexpr uint8_t kEntryEnd = 0xFF;

// Mode bits. Bit 3 has no meaning the public notes agree on: kept, shown.
inline constexpr uint8_t kModeBinary = 0x01;
inline constexpr uint8_t kModeBasic = 0x02;
inline constexpr uint8_t kModeAscii = 0x04;
inline constexpr uint8_t kModeHidden = 0x10;
inline constexpr uint8_t kModeVerify = 0x20;
inline constexpr uint8_t kModeReadOnly = 0x40;
inline constexpr uint8_t kModeDirectory = 0x80;
inline constexpr uint8_t kModeKinds = kModeBinary | kModeBasic | kModeAscii | kModeDirectory;

// The mode in words: "binary", "ascii, read-only", "directory".
std::string ModeWords(uint8_t mode);

// The date and time an entry records, BCD: year (two digits), month in the
// high nibble with the weekday in the low, day, hour, minute. The notes
// give a sixth byte of seconds, but real disks and independent readers
// hold the first cluster's high part there (0x1D).
struct Stamp {
  std::array<uint8_t, 5> bytes = {};
};

// A stamp's date and time as a calendar gives them.
struct Civil {
  int32_t year, month, day, hour, minute;
};

// The date and time `stamp` records: true and *civil, or false where it is
// no date (a digit past 9, month 0 or past 12, day 0 or past 31, hour past
// 23, minute past 59; a stamp of zeros, as a writer that keeps none leaves
// it, is none either). The month is a binary nibble, not BCD, as the notes
// and independent readers agree; a two-digit year below 80 is 20xx.
bool CivilOf(const Stamp& stamp, Civil* civil);

// The stamp of `civil` (a year from 1980 to 2079, the weekday worked out);
// zeros, which no date is, for a year outside them.
Stamp StampOf(const Civil& civil);

// One directory entry, with the chain its first cluster leads to.
struct Entry {
  int32_t slot = 0;          // its index in its directory
  std::string folder;        // "" for the root; "GAMES" or "GAMES/OLD": host names
  std::string storedFolder;  // the stored names of those folders, 16 bytes each
  int32_t parent = -1;       // the directory's cluster; -1 for the root
  std::array<uint8_t, kEntrySize> raw = {};
  std::vector<int32_t> chain;  // the clusters reached, in order
  int32_t lastSectors = 0;     // sectors used of the last cluster reached
  // The cluster of the disk that the chain leads to and the FAT marks free
  // (a stale first cluster, a cut chain's next): -1 for none. Its bytes
  // may still be the entry's, so no put takes it.
  int32_t strayCluster = -1;
  // Why the entry does not read as a file's or a directory's should (""
  // when it does): its chain, its size, its directory.
  std::string problem;
  // The clusters of the chain that another entry's chain reaches too,
  // whatever else is wrong with either: neither's for sure.
  std::vector<int32_t> shared;
  // The bytes ReadFile gives it: its recorded size, as far as its chain
  // holds it, or for an ASCII file that records 0 its text to the end mark.
  int64_t bytes = 0;

  uint8_t Mode() const { return raw[0]; }
  bool Deleted() const { return raw[0] == kEntryDeleted; }
  bool IsDirectory() const { return (raw[0] & kModeDirectory) != 0; }
  bool IsAscii() const { return (raw[0] & (kModeAscii | kModeDirectory)) == kModeAscii; }
  std::array<uint8_t, kNameSize> Name() const;
  uint8_t Password() const { return raw[0x11]; }
  int32_t Size() const { return raw[0x12] | raw[0x13] << 8; }
  int32_t Load() const { return raw[0x14] | raw[0x15] << 8; }
  int32_t Exec() const { return raw[0x16] | raw[0x17] << 8; }
  Stamp Date() const;
  // The first cluster, (0x1D << 14) | (0x1F << 7) | 0x1E of 7 bits each;
  // -1 where a byte has its top bit set, which no cluster number has.
  int32_t FirstCluster() const;
};

// A logical sector's place on the image.
disk::SectorPlace PlaceOf(const Layout& layout, int32_t logical);

// What a volume's FAT and directories hold, read once.
struct Volume {
  const Layout* layout = nullptr;
  // By cluster, the FAT's low and high parts.
  std::vector<uint8_t> low, high;
  std::vector<uint8_t> fatBytes;        // the FAT's sectors as read
  std::vector<disk::Extent> fatPlaces;  // where each lies in the file
  // The directories read whole, the root's first: their 16 sectors and
  // where each lies in the file.
  struct Directory {
    int32_t cluster = -1;  // -1 for the root
    std::vector<uint8_t> bytes;
    std::vector<disk::Extent> places;
  };
  std::vector<Directory> directories;
  std::vector<std::string> notes;  // damage to its metadata, said
  // Its FAT and directory sectors that the image flags (a CRC error,
  // deleted data), read as they are: an edit rewrites one only when asked.
  std::vector<fs::FlaggedMetadata> flagged;
  // The entries in use and the deleted ones: the root's in slot order,
  // then each subdirectory's after the entry that holds it.
  std::vector<Entry> entries;

  // True when cluster k is free in the FAT.
  bool Free(int32_t k) const { return low[k] == 0 && high[k] == 0; }
  int32_t FreeClusters() const;
  // The root entry in use whose stored name is `name`; nullptr for none,
  // `*count` (where given) the number of such entries.
  const Entry* Find(const std::array<uint8_t, kNameSize>& name, int* count = nullptr,
                    int32_t parent = -1) const;
  // The directory whose cluster is `parent` (-1 the root); nullptr for none read.
  const Directory* DirectoryAt(int32_t parent) const;
  Directory* DirectoryAt(int32_t parent);
  int32_t Files() const;
};

// Reads the current image of `image` as a Hu-BASIC volume: ok and *volume
// filled, or refused with why it is none ("its FAT marks reserved cluster
// 0x01 free"): why the layout of the image's media type is not, or else the
// one whose checks got furthest.
sys::Status ReadVolume(disk::View& image, Volume* volume);

using FileRead = fs::FileRead;

// Reads `entry`'s file: to its recorded size; an ASCII file recorded as 0
// bytes long up to and including its first 0x1A end mark, which is where
// the machine's BASIC stops reading it (or its chain's end, without one);
// a directory its cluster's 16 sectors. A sector that cannot be read is
// given as 256 bytes of `fill`, and the read goes on with the next.
FileRead ReadFile(disk::View& image, const Volume& volume, const Entry& entry, uint8_t fill = 0);

// Reads logical sector `logical` into `bytes` (256 of them).
disk::RunRead ReadLogical(disk::View& image, const Layout& layout, int32_t logical, uint8_t* bytes);

// The bytes a chain of `clusters` whose last has `lastSectors` used holds.
int64_t ChainBytes(size_t clusters, int32_t lastSectors);

}  // namespace hu

#endif  // FS_HU_HU_H_

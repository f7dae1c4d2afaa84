// The file system of the machines' disk BASIC (N-BASIC, N88-BASIC,
// N88-BASIC(86)), called FAT8: one track holds the directory, the ID sector
// and three copies of a one-byte-a-cluster FAT; every other track is
// clusters of whole 256-byte sectors. This reads a volume from an image
// through the reader, and follows each file's chain; it writes nothing.
#ifndef FS_FAT8_FAT8_H_
#define FS_FAT8_FAT8_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/view.h"
#include "fs/file_system.h"
#include "sys/status.h"

namespace fat8 {

// One layout the disk BASICs format: cylinders x heads x sectors of 256
// bytes, where the metadata track lies, and how many clusters a track is.
struct Layout {
  const char* name;  // "PC-8801 2D": how lines and the JSON name it
  int32_t cylinders, heads, sectors;
  int32_t metaCylinder, metaHead;
  int32_t clustersPerTrack;
  uint8_t mediaType;  // the D88 header's media type byte of such a disk

  int32_t Clusters() const { return cylinders * heads * clustersPerTrack; }
  int32_t SectorsPerCluster() const { return sectors / clustersPerTrack; }
  // The directory is sectors 1 to DirectorySectors(); the ID sector and the
  // three copies of the FAT follow it.
  int32_t DirectorySectors() const { return sectors - 4; }
  int32_t Entries() const { return DirectorySectors() * 16; }
};

// In the order detection tries them, after the one of the image's media
// type. The 8-inch-type 2D and the 2HD disks
// of the PC-9801 share one layout (cylinder 0 head 0, in 128-byte sectors,
// is the boot area, reserved in the FAT). The PC-8801's 1D layout is the
// PC-8001's and the PC-6001's too.
inline constexpr Layout kLayouts[] = {
    {"PC-9801 2HD", 77, 2, 26, 35, 0, 1, 0x20},
    {"PC-9801 2DD", 80, 2, 16, 40, 0, 1, 0x10},
    {"PC-8801 2D", 40, 2, 16, 18, 1, 2, 0x00},
    {"PC-8801 1D", 35, 1, 16, 18, 0, 2, 0x30},
};

inline constexpr int32_t kSectorSize = 256;
inline constexpr int32_t kEntrySize = 16;
inline constexpr int32_t kNameSize = 9;  // the name (6) and the extension (3)

// FAT values: below kFatLast the next cluster of the file; kFatLast + n the
// file's last cluster, of which n sectors are used.
inline constexpr uint8_t kFatLast = 0xC0;
inline constexpr uint8_t kFatReserved = 0xFE;
inline constexpr uint8_t kFatFree = 0xFF;

// A directory entry's first byte: a deleted entry, an entry never used.
inline constexpr uint8_t kEntryDeleted = 0x00;
inline constexpr uint8_t kEntryUnused = 0xFF;

// Attribute bits.
inline constexpr uint8_t kAttrMachine = 0x01;  // a BSAVE image
inline constexpr uint8_t kAttrReadOnly = 0x10;
inline constexpr uint8_t kAttrProtected = 0x20;  // saved with ",P": stored scrambled
inline constexpr uint8_t kAttrVerify = 0x40;     // read after write
inline constexpr uint8_t kAttrBasic = 0x80;      // tokenised BASIC
// No kind bit set: an ASCII file.

// The attribute in words: "basic, read-only", "ascii", "machine, protected".
std::string AttributeWords(uint8_t attribute);

// Where a cluster's sectors lie on the image.
struct ClusterPlace {
  int32_t track, cylinder, head, firstSector, sectors;
};

// One directory entry, with the chain its first cluster leads to.
struct Entry {
  int32_t slot = 0;  // its index in the directory
  std::array<uint8_t, kEntrySize> raw = {};
  std::vector<uint8_t> chain;  // the clusters reached, in order
  int32_t lastSectors = 0;     // sectors used of the last cluster reached
  // Why the chain does not end as a file's should ("" when it does): a
  // loop, a free, reserved or out-of-disk cluster, a cluster that another
  // file's chain reaches too.
  std::string problem;
  // The clusters of the chain that another file's chain reaches too,
  // whatever else is wrong with either: neither file's for sure.
  std::vector<uint8_t> shared;

  bool Deleted() const { return raw[0] == kEntryDeleted; }
  uint8_t Attribute() const { return raw[9]; }
  uint8_t FirstCluster() const { return raw[10]; }
  // The stored name and extension, 9 bytes.
  std::array<uint8_t, kNameSize> Name() const;
};

// What a volume's metadata track holds, read once.
struct Volume {
  const Layout* layout = nullptr;
  int32_t trackStride = 2;   // track index = cylinder * stride + head (1 for a 1D image stored so)
  std::vector<uint8_t> fat;  // by cluster: the value at least two copies agree on
  std::vector<std::string> notes;  // where a copy differs from the other two
  std::vector<Entry> entries;      // the entries in use and the deleted ones, in slot order
  // Where each sector of the metadata track (R = 1 to sectors) lies in the file.
  std::vector<disk::Extent> metaSectors;
  // The sectors of the metadata track that the image flags; `piece` is R - 1.
  std::vector<disk::FlaggedPiece> metaFlagged;
  // The bytes of the metadata track's sectors, R = 1 first.
  std::vector<uint8_t> meta;

  ClusterPlace PlaceOf(int32_t cluster) const;
  // The sectors of the file that `entry`'s chain gives it.
  int64_t SizeOf(const Entry& entry) const;
  // Clusters the FAT marks free.
  int32_t FreeClusters() const;
  // The entries in use: the files of the disk.
  int32_t Files() const;
  // The entry whose stored name is `name` and that is in use; nullptr for
  // none, `*count` (where given) the number of such entries.
  const Entry* Find(const std::array<uint8_t, kNameSize>& name, int* count = nullptr) const;
};

// Reads the current image of `image` as a FAT8 volume: ok and *volume
// filled, or refused with why it is none ("no FAT copy agrees with another
// at cluster 0x2A"): why the layout of the image's media type is not, or
// else the one whose checks got furthest.
sys::Status ReadVolume(disk::View& image, Volume* volume);

using FileRead = fs::FileRead;

// Reads the sectors of `entry`'s chain from the current image.
// A sector that is missing or short is given as 256 bytes of `fill`, and
// the read goes on with the next.
FileRead ReadFile(disk::View& image, const Volume& volume, const Entry& entry, uint8_t fill = 0);

// Reads the whole cluster `cluster`'s sectors: true with their places in
// *sectors when every one is there, 256 bytes, unflagged.
bool ClusterSectors(disk::View& image, const Volume& volume, int32_t cluster,
                    std::vector<disk::Extent>* sectors);

}  // namespace fat8

#endif  // FS_FAT8_FAT8_H_

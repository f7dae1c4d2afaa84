/*
 * Reads a FAT12 volume from a disk image: its geometry, its allocation table, its tree of files
 * and folders, and the bytes of one file. ReadVolume fixes the order, since each step works from
 * what the last one left in the Volume: geometry first, then the table, then the directory walk,
 * then the search for shared clusters. Sectors past the boot record are read through ReadLogical,
 * which turns a logical number into a track, head and R. A fault in the geometry or the table
 * refuses the whole disk, while a fault in one file or folder becomes text in that entry's problem
 * and the walk goes on.
 */
#include "fs/fat12/fat12.h"

#include <algorithm>
#include <map>

#include "disk/disk.h"
#include "fs/fat12/fat12_names.h"

namespace fat12 {
namespace {

// The BPB's fields, by their offset in the boot sector.
constexpr size_t kBpbBytesPerSector = 0x0B;
constexpr size_t kBpbSectorsPerCluster = 0x0D;
constexpr size_t kBpbReserved = 0x0E;
constexpr size_t kBpbFats = 0x10;
constexpr size_t kBpbRootEntries = 0x11;
constexpr size_t kBpbTotal16 = 0x13;
constexpr size_t kBpbMedia = 0x15;
constexpr size_t kBpbFatSectors = 0x16;
constexpr size_t kBpbSectorsPerTrack = 0x18;
constexpr size_t kBpbHeads = 0x1A;
constexpr size_t kBpbTotal32 = 0x20;
// The first byte past the 32-bit total at 0x20. ReadVolume requires a boot sector of at least this
// length before it lets FromBpb read any field.
constexpr size_t kBpbEnd = 0x24;

// More copies of the FAT than any formatter writes is no BPB.
constexpr int32_t kMaxFatCopies = 4;
// A folder inside this many others is taken as a loop of the disk's.
constexpr int32_t kMaxDepth = 64;

uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
// Le16 returns an unsigned 32-bit value, so the upper half can be shifted by 16 without running
// into a sign bit.
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

std::string Number(int64_t value) { return std::to_string(value); }
// "1 sector", "2 sectors".
std::string Sectors(int64_t count) { return Number(count) + (count == 1 ? " sector" : " sectors"); }

// Finds N where 128 << N is the size: 512 gives 2. For 600 the loop stops at 1024, which is not
// equal, so the result is -1, as it is for 0.
int32_t SizeCode(int32_t size) {
  int32_t code = 0;
  while ((128 << code) < size && code < disk::kMaxSizeCode) ++code;
  return (128 << code) == size ? code : -1;
}

// The data of sector C0 H0 R1, where the boot sector is. Found by the
// track's record headers, so that only its own data is read: a crafted
// track's other records may hold gigabytes.
std::vector<uint8_t> BootSector(disk::View& image) {
  std::vector<disk::SectorRecord> records;
  // A count of zero or less skips the loop, and the caller gets an empty vector, which counts as
  // having no BPB.
  const int32_t count = disk::ReadRecords(image, 0, &records);
  for (int32_t i = 0; i < count; ++i) {
    const disk::SectorRecord& record = records[static_cast<size_t>(i)];
    if (record.c != 0 || record.h != 0 || record.r != 1) continue;
    std::vector<uint8_t> data(static_cast<size_t>(record.dataSize));
    // Asks with the N of the record just found, so that a boot sector of any size is read before
    // the geometry is known.
    const int32_t got = image.ReadSector(0, 0, 0, 1, record.n, data.data(), record.dataSize);
    // A failed read leaves the vector empty and a partial one leaves it short. Its length matters:
    // ReadVolume compares it with the sector size the BPB states.
    data.resize(static_cast<size_t>(std::max(got, 0)));
    return data;
  }
  return {};
}

// The geometry the BPB of `boot` gives: ok, or refused with the field
// that cannot describe a disk.
sys::Status FromBpb(const std::vector<uint8_t>& boot, Geometry* g) {
  // Needs at least kBpbEnd bytes in `boot`; nothing here checks the length again.
  const uint8_t* b = boot.data();
  g->sectorSize = static_cast<int32_t>(Le16(b + kBpbBytesPerSector));
  g->sectorsPerCluster = b[kBpbSectorsPerCluster];
  g->reservedSectors = static_cast<int32_t>(Le16(b + kBpbReserved));
  g->fatCopies = b[kBpbFats];
  g->rootEntries = static_cast<int32_t>(Le16(b + kBpbRootEntries));
  g->media = b[kBpbMedia];
  g->fatSectors = static_cast<int32_t>(Le16(b + kBpbFatSectors));
  g->sectorsPerTrack = static_cast<int32_t>(Le16(b + kBpbSectorsPerTrack));
  g->heads = static_cast<int32_t>(Le16(b + kBpbHeads));
  // The 16-bit field reaches only 65535, and a zero in it means that the count is in the 32-bit
  // field.
  uint32_t total = Le16(b + kBpbTotal16);
  if (total == 0) total = Le32(b + kBpbTotal32);
  g->sizeCode = SizeCode(g->sectorSize);
  g->fromBpb = true;
  const std::string bpb = "its BPB gives ";
  if (g->sizeCode < 0 || g->sectorSize < 128 || g->sectorSize > 2048) {
    return sys::Refused(bpb + Number(g->sectorSize) + " bytes a sector");
  }
  // A power of two has a single bit set, so 4 & 3 is 0 and passes, while 6 & 5 is 4 and is
  // refused. Zero needs its own test, because 0 & -1 is 0 too.
  if (g->sectorsPerCluster == 0 || (g->sectorsPerCluster & (g->sectorsPerCluster - 1)) != 0) {
    return sys::Refused(bpb + Number(g->sectorsPerCluster) + " sectors a cluster");
  }
  if (g->reservedSectors == 0) return sys::Refused(bpb + "no sector to the boot sector");
  if (g->fatCopies == 0 || g->fatCopies > kMaxFatCopies) {
    return sys::Refused(bpb + Number(g->fatCopies) + " copies of the FAT");
  }
  if (g->fatSectors == 0) return sys::Refused(bpb + "the FAT no sectors");
  if (g->rootEntries == 0) return sys::Refused(bpb + "the root directory no entries");
  // PlaceOf numbers R from 1 up to this count, and the R of a sector's identifier is one byte.
  if (g->sectorsPerTrack == 0 || g->sectorsPerTrack > 255) {
    return sys::Refused(bpb + Sectors(g->sectorsPerTrack) + " a track");
  }
  // PlaceOf forms a track index as cylinder * 2 + head, so a third head would land on the next
  // cylinder's tracks. Zero heads would divide by zero just below.
  if (g->heads == 0 || g->heads > 2) return sys::Refused(bpb + Number(g->heads) + " heads");
  if (total == 0) return sys::Refused(bpb + "the disk no sectors");
  const int64_t perCylinder = static_cast<int64_t>(g->sectorsPerTrack) * g->heads;
  // Rounded up, so that a last cylinder only partly used still counts: 1000 sectors at 36 a
  // cylinder make 28. The sum is in 64 bits because the total may come near the limit of 32.
  const int64_t cylinders = (static_cast<int64_t>(total) + perCylinder - 1) / perCylinder;
  if (cylinders > disk::kMaxTracks / 2) {
    return sys::Refused(bpb + Sectors(total) + ", " + Number(cylinders) +
                        " cylinders: more than a disk image holds");
  }
  // Narrowed only after the cylinder check, since a 32-bit total from the disk need not fit a
  // signed int.
  g->totalSectors = static_cast<int32_t>(total);
  g->cylinders = static_cast<int32_t>(cylinders);
  // From here on the checks ask g for figures derived from its fields, so the fields have to be
  // filled in and in range by now.
  const int64_t fatEnd = g->RootStart();
  if (fatEnd >= total) {
    return sys::Refused(bpb + "FATs that end at sector " + Number(fatEnd) + ", beyond the disk's " +
                        Number(total));
  }
  if (g->DataStart() >= g->totalSectors) {
    return sys::Refused(bpb + "a root directory that ends at sector " + Number(g->DataStart()) +
                        ", beyond the disk's " + Number(total) + " and no sector for files");
  }
  const int32_t clusters = g->Clusters();
  if (clusters < 1) return sys::Refused(bpb + "no whole cluster after the root directory");
  if (clusters >= kMaxClusters) {
    return sys::Refused(bpb + Number(clusters) + " clusters, a FAT16 disk's");
  }
  // An entry is 12 bits, so three bytes hold two: 3 sectors of 512 bytes are 1536 bytes and 1024
  // entries. Clusters are numbered from 2, and entries 0 and 1 stand for none, hence the 2 added
  // to the count needed.
  const int64_t entries = static_cast<int64_t>(g->fatSectors) * g->sectorSize * 2 / 3;
  if (entries < clusters + 2) {
    return sys::Refused(bpb + "a FAT of " + Sectors(g->fatSectors) + ", which holds " +
                        Number(entries) + " entries, fewer than its " + Number(clusters + 2));
  }
  return {};
}

// The media byte's geometry that the tracks confirm, for a disk without
// a BPB: ok, or refused with why none is.
sys::Status FromTracks(disk::View& image, Geometry* g) {
  // Track 0 may keep another machine's boot record in sectors of other
  // sizes; the next track shows the disk's own.
  std::vector<disk::SectorRecord> records(256);
  // Track index 1 is cylinder 0 head 1.
  const int32_t count = image.ReadSectorRecords(1, records.data(), 256);
  if (count <= 0)
    return sys::Refused("no BPB at C0 H0 R1, and no track C0 H1 to take a shape from");
  std::map<int32_t, int32_t> sizes;
  for (int32_t i = 0; i < count; ++i) ++sizes[records[i].n];
  // Takes the size code that most records have. The map is in order of code and max_element keeps
  // the first of equals, so a tie goes to the smaller size.
  const int32_t code = std::max_element(sizes.begin(), sizes.end(), [](auto a, auto b) {
                         return a.second < b.second;
                       })->first;
  // The code comes from the disk, so one above the maximum is not used as a shift; it becomes size
  // 0 instead.
  const int32_t size = code <= disk::kMaxSizeCode ? 128 << code : 0;
  for (const KnownGeometry& known : kKnownGeometries) {
    // The track confirms only the sector count, of records of every size, and the most common
    // size. Heads, cylinders and the media byte are taken from the table, and ReadFat later holds
    // that media byte against the FAT's own.
    if (known.sectorsPerTrack != count || known.sectorSize != size) continue;
    *g = {};
    g->layout = known.layout;
    g->sectorSize = size;
    g->sizeCode = code;
    g->sectorsPerTrack = known.sectorsPerTrack;
    g->heads = known.heads;
    g->cylinders = known.cylinders;
    g->sectorsPerCluster = known.sectorsPerCluster;
    g->reservedSectors = 1;
    g->fatCopies = 2;
    g->fatSectors = known.fatSectors;
    g->rootEntries = known.rootEntries;
    g->totalSectors = known.cylinders * known.heads * known.sectorsPerTrack;
    g->media = known.media;
    return {};
  }
  return sys::Refused("no BPB at C0 H0 R1, and tracks of " + Number(count) + " sectors of " +
                      Number(size) + " bytes, no shape a FAT12 disk without one has");
}

// The layout's name for a geometry its BPB gave.
const char* LayoutName(const Geometry& g) {
  for (const KnownGeometry& known : kKnownGeometries) {
    // The cylinders were rounded up from the total, so a disk whose sectors end inside its last
    // cylinder still gets the name.
    if (known.sectorsPerTrack == g.sectorsPerTrack && known.sectorSize == g.sectorSize &&
        known.heads == g.heads && known.cylinders == g.cylinders) {
      return known.layout;
    }
  }
  return "FAT12";
}

// Unpacks 12-bit entry k, which begins at byte k * 3 / 2. An even entry takes that byte and the
// low half of the next; an odd one takes the high half and all of the next. With bytes 3 to 5
// being 03 40 00, entry 2 is 0x003 and entry 3 is 0x004. Gives -1 where the two bytes are not both
// inside the table.
int32_t FatValue(const std::vector<uint8_t>& bytes, int32_t k) {
  const size_t at = static_cast<size_t>(k) * 3 / 2;
  if (at + 1 >= bytes.size()) return -1;
  return (k & 1) != 0 ? (bytes[at] >> 4 | bytes[at + 1] << 4)
                      : (bytes[at] | (bytes[at + 1] & 0x0F) << 8);
}

std::string SectorText(const Volume& volume, int32_t logical) {
  const SectorAt at = volume.PlaceOf(logical);
  return "sector " + disk::ToString(disk::SectorPlace{at.track, at.cylinder, at.head, at.r});
}

// Records the metadata sector `read` read whole, which the image flags, as `what`.
void NoteFlagged(const std::string& what, const disk::RunRead& read, Volume* volume) {
  // Needs read.flagged not to be empty, which the callers test first. Of several flagged pieces
  // the first is noted.
  const disk::FlaggedPiece& piece = read.flagged.front();
  volume->flagged.push_back({what, piece.place, piece.flags, read.pieces.front()});
}

// Reads the copies of the FAT into volume->fat, noting where they differ
// and what of them is flagged or missing: refused where a sector can be
// read from no copy, or the FAT does not begin with a media byte.
sys::Status ReadFat(disk::View& image, Volume* volume) {
  const Geometry& g = volume->geometry;
  const auto sectorSize = static_cast<size_t>(g.sectorSize);
  std::vector<std::vector<uint8_t>> copies(static_cast<size_t>(g.fatCopies),
                                           std::vector<uint8_t>(sectorSize * g.FatSectorsUsed()));
  std::vector<std::vector<bool>> readable(
      static_cast<size_t>(g.fatCopies), std::vector<bool>(static_cast<size_t>(g.FatSectorsUsed())));
  for (int32_t c = 0; c < g.fatCopies; ++c) {
    for (int32_t s = 0; s < g.FatSectorsUsed(); ++s) {
      // Copies lie fatSectors apart even where fewer of their sectors are used. With 1 reserved
      // sector and FATs of 9, copy 2 begins at logical sector 10.
      const int32_t logical = g.reservedSectors + c * g.fatSectors + s;
      const disk::RunRead read =
          ReadLogical(image, *volume, logical, copies[c].data() + s * sectorSize);
      // What a failed read leaves in the buffer is not to be relied on, so later steps look at
      // this flag before they use a copy's sector.
      readable[c][s] = read.read == g.sectorSize && read.error == 0;
      if (!readable[c][s]) {
        volume->damagedSectors.push_back(logical);
        volume->notes.push_back("FAT copy " + Number(c + 1) + "'s " + SectorText(*volume, logical) +
                                " cannot be read");
      } else if (!read.flagged.empty()) {
        NoteFlagged("FAT copy " + Number(c + 1), read, volume);
      }
    }
  }
  // Copy 1 is the FAT, as DOS takes it; a sector it lacks comes from the next copy that has it.
  std::vector<uint8_t> fat(sectorSize * g.FatSectorsUsed());
  // The choice is made sector by sector, so the table may be pieced together from several copies
  // when each has lost a different part.
  for (int32_t s = 0; s < g.FatSectorsUsed(); ++s) {
    int32_t from = 0;
    while (from < g.fatCopies && !readable[from][s]) ++from;
    if (from == g.fatCopies) {
      return sys::Refused("no copy of its FAT's sector " + Number(s) + " can be read");
    }
    std::copy_n(copies[from].begin() + s * sectorSize, sectorSize, fat.begin() + s * sectorSize);
  }
  const int32_t entries = g.Clusters() + 2;
  volume->fat.assign(static_cast<size_t>(entries), 0);
  for (int32_t k = 0; k < entries; ++k) volume->fat[k] = FatValue(fat, k);
  // Entry 0 holds the media byte in its low 8 bits with the 4 bits above it set: bytes F9 FF give
  // 0xFF9. Values from 0xFF0 to 0xFFF pass.
  const int32_t media = volume->fat[0];
  if ((media & 0xF00) != 0xF00 || (media & 0xFF) < 0xF0) {
    return sys::Refused("its FAT begins with " + fs::ClusterText(media) + ", no media byte");
  }
  // Without a BPB the media byte is what confirms a shape guessed from the tracks, so a mismatch
  // refuses the disk. With one, the geometry stands on its own and a note is enough.
  if ((media & 0xFF) != g.media) {
    if (!g.fromBpb) {
      return sys::Refused("its FAT's media byte " + fs::ClusterText(media & 0xFF) + " is not the " +
                          fs::ClusterText(g.media) + " of its tracks' shape");
    }
    volume->notes.push_back("the FAT's media byte " + fs::ClusterText(media & 0xFF) +
                            " differs from the BPB's " + fs::ClusterText(g.media));
  }
  for (int32_t c = 1; c < g.fatCopies; ++c) {
    int32_t first = -1;
    int32_t differing = 0;
    for (int32_t k = 0; k < entries; ++k) {
      // An entry can straddle two sectors: with 512-byte sectors entry 341 has its bytes at 511
      // and 512. It is compared only where both sectors of this copy were read.
      const size_t sector = static_cast<size_t>(k) * 3 / 2 / sectorSize;
      const size_t last = (static_cast<size_t>(k) * 3 / 2 + 1) / sectorSize;
      if (!readable[c][sector] || !readable[c][std::min(last, readable[c].size() - 1)]) continue;
      // Compares decoded entries and not bytes, so differences in the unused tail of the FAT are
      // not reported. The other side is the merged table, which is copy 1 wherever copy 1 could be
      // read.
      if (FatValue(copies[c], k) == volume->fat[k]) continue;
      if (differing++ == 0) first = k;
    }
    if (differing == 0) continue;
    volume->notes.push_back("FAT copy " + Number(c + 1) + " differs from copy 1 at cluster " +
                            fs::ClusterText(first) +
                            (differing > 1 ? " and " + Number(differing - 1) + " more" : "") +
                            "; copy 1 is taken, and a put writes every copy as it");
  }
  return {};
}

// Follows the chain from `first` through the FAT into entry->chain, with
// its problem where it does not end as it should.
void WalkChain(const Volume& volume, int32_t first, Entry* entry) {
  // Clusters are numbered from 2, so 100 of them run from 2 to 101.
  const int32_t last = volume.geometry.Clusters() + 1;
  std::vector<bool> seen(static_cast<size_t>(last + 1), false);
  entry->chain.clear();
  entry->strayCluster = -1;
  for (int32_t k = first;;) {
    // The range is tested before k is used as an index, because k comes straight from the
    // directory or the FAT and may be any value.
    if (k < 2 || k > last) {
      entry->problem = "its chain leads to cluster " + fs::ClusterText(k) + ", outside the disk";
      return;
    }
    // A cluster met twice ends the walk, so it takes at most as many steps as the disk has
    // clusters.
    if (seen[k]) {
      entry->problem = "its chain loops back to cluster " + fs::ClusterText(k);
      return;
    }
    const int32_t value = volume.fat[k];
    if (value == kFatFree || value == kFatBad || value == 1 ||
        (value >= 0xFF0 && value < kFatBad)) {
      entry->problem = "its chain leads to cluster " + fs::ClusterText(k) +
                       ", which the FAT marks " +
                       (value == kFatFree  ? "free"
                        : value == kFatBad ? "bad"
                                           : "reserved");
      // The free cluster is kept apart from the chain, so the chain holds only clusters that the
      // FAT marks as in use. WalkDirectory still looks into it when the entry is a folder.
      if (value == kFatFree) entry->strayCluster = k;
      return;
    }
    seen[k] = true;
    // Added before the test for the end mark, so the last cluster is part of the chain. When a
    // later link is bad, the clusters gathered up to there stay in it.
    entry->chain.push_back(k);
    if (value >= kFatLast) return;
    k = value;
  }
}

// Walks the directory whose sectors are `sectors` (at most `room`
// entries), its folders' entries after each, into volume->entries.
// `claimed` marks the clusters that a folder walked holds.
void WalkDirectory(disk::View& image, Volume* volume, const Overlay* overlay,
                   const std::vector<int32_t>& sectors, int32_t room,
                   const std::vector<std::string>& folders, int32_t parent,
                   std::vector<bool>* claimed, Entry* owner) {
  const Geometry& g = volume->geometry;
  const int32_t perSector = g.sectorSize / kEntrySize;
  std::vector<uint8_t> bytes(static_cast<size_t>(g.sectorSize));
  int32_t loaded = -1;
  bool loadedWhole = false;
  // Sectors are loaded as the index reaches them, so none is read past the one that holds the end
  // mark.
  for (int32_t index = 0; index < room; ++index) {
    const size_t s = static_cast<size_t>(index / perSector);
    if (s >= sectors.size()) break;
    if (loaded != static_cast<int32_t>(s)) {
      loaded = static_cast<int32_t>(s);
      // The default iterator stands in when there is no overlay; the tests below look at the
      // overlay first, so it is never compared.
      const auto edited =
          overlay != nullptr ? overlay->find(sectors[s]) : Overlay::const_iterator();
      if (overlay != nullptr && edited != overlay->end()) {
        // An edited sector replaces the image's own and is not read from the image at all.
        bytes = edited->second;
        loadedWhole = true;
      }
      disk::RunRead read;
      if (overlay == nullptr || edited == overlay->end()) {
        read = ReadLogical(image, *volume, sectors[s], bytes.data());
        loadedWhole = read.read == g.sectorSize && read.error == 0;
      }
      // Damage and flags are recorded only in a walk without an overlay. With one, an unreadable
      // sector is passed over without a word.
      if (overlay == nullptr && !loadedWhole) {
        volume->damagedSectors.push_back(sectors[s]);
        const std::string what = SectorText(*volume, sectors[s]) + " cannot be read";
        if (owner != nullptr) {
          owner->problem += (owner->problem.empty() ? "" : "; ") + ("its folder's " + what);
        } else {
          volume->notes.push_back("the directory's " + what);
        }
      } else if (overlay == nullptr && !read.flagged.empty()) {
        NoteFlagged("directory", read, volume);
      }
    }
    if (!loadedWhole) {
      // Set to the last entry of the lost sector, and the loop's increment does the rest: at 16
      // entries a sector, losing sector 0 sets 15 and goes on at 16.
      index = (static_cast<int32_t>(s) + 1) * perSector - 1;  // the next sector's entries
      continue;
    }
    Entry entry;
    entry.place = {sectors[s], (index % perSector) * kEntrySize};
    // A number unique on the volume, since it counts entries by logical sector: entry 3 of sector
    // 19, at 16 a sector, is 307. The entries of a folder carry its slot as their parent; those of
    // the root carry -1.
    entry.slot = sectors[s] * perSector + index % perSector;
    std::copy_n(bytes.begin() + entry.place.offset, kEntrySize, entry.raw.begin());
    // The directory ends at its first entry never used, as DOS reads it.
    if (entry.raw[0] == kEntryEnd) return;
    // Long-name pieces, the volume's label, "." and "..": no files, kept as they are.
    if ((entry.Attribute() & kAttrLongName) == kAttrLongName) continue;
    if ((entry.Attribute() & kAttrLabel) != 0) continue;
    if (entry.raw[0] == '.') continue;
    entry.folders = folders;
    entry.parent = parent;
    // A deleted entry is listed without a chain, because its clusters may since have gone to
    // another file.
    if (!entry.Deleted() && entry.FirstCluster() != 0) {
      WalkChain(*volume, entry.FirstCluster(), &entry);
    } else if (!entry.Deleted() && entry.IsDirectory()) {
      entry.problem = "it is a folder whose first cluster is 0, the root's";
    } else if (!entry.Deleted() && entry.Size() != 0) {
      entry.problem = "it records " + Number(entry.Size()) + " bytes and no cluster";
    }
    // The size is held against the chain only where nothing else is wrong, and not for folders,
    // whose chain alone gives their length. The need is rounded up: 1025 bytes in clusters of 1024
    // need 2. An empty file needs 0, so a cluster on it is a problem.
    if (!entry.Deleted() && !entry.IsDirectory() && entry.problem.empty()) {
      const int64_t need =
          (static_cast<int64_t>(entry.Size()) + g.ClusterBytes() - 1) / g.ClusterBytes();
      const auto have = static_cast<int64_t>(entry.chain.size());
      if (need != have) {
        entry.problem = "its " + Number(entry.Size()) + " bytes need " + Number(need) +
                        (need == 1 ? " cluster" : " clusters") + ", its chain has " + Number(have);
      }
    }
    volume->entries.push_back(entry);
    if (entry.Deleted() || !entry.IsDirectory()) continue;
    // A damaged folder is walked as far as its clusters go (and the free
    // one its chain leads to): the files in it stay in sight, as DOS and
    // mtools still list them, and a chain another file shares with one of
    // them is seen as shared, so that no edit frees or rewrites it.
    const bool damaged = !entry.problem.empty();
    std::vector<int32_t> clusters = entry.chain;
    if (damaged && entry.strayCluster >= 0) clusters.push_back(entry.strayCluster);
    // Kept as an index and not a reference, since the recursive call appends to volume->entries
    // and may move them.
    const size_t self = volume->entries.size() - 1;
    // The depth limit and the claimed clusters together bound the recursion on a damaged disk.
    // Claims are not released during a walk, so no cluster is listed as part of two folders.
    bool loops = folders.size() >= static_cast<size_t>(kMaxDepth);
    for (const int32_t k : clusters) loops = loops || (*claimed)[k];
    if (loops) {
      if (!damaged) {
        // A folder already found damaged keeps its first problem, which says more about the cause.
        volume->entries[self].problem = "it is a folder that holds itself or a folder it is in";
      }
      continue;
    }
    if (clusters.empty()) continue;
    for (const int32_t k : clusters) (*claimed)[k] = true;
    std::vector<int32_t> inside;
    for (const int32_t k : clusters) {
      for (int32_t i = 0; i < g.sectorsPerCluster; ++i) inside.push_back(g.SectorOf(k) + i);
    }
    std::vector<std::string> within = folders;
    within.push_back(entry.Name());
    // A copy, so that the owner pointer stays good while the walk inside adds entries. Only its
    // problem is written back afterwards.
    Entry walked = volume->entries[self];
    // The folder was appended before this call, so its contents follow it in volume->entries and
    // come before its next sibling.
    WalkDirectory(image, volume, overlay, inside, static_cast<int32_t>(inside.size()) * perSector,
                  within, entry.slot, claimed, &walked);
    volume->entries[self].problem = walked.problem;
  }
}

// Marks every cluster that two chains reach on the entries of both, with a
// line in their problem for each other file: "it shares cluster 0x03 with
// B.TXT".
void NoteSharedClusters(Volume* volume) {
  // Lists, for each cluster, the entries whose chain holds it. WalkChain admits no cluster twice
  // to a chain, so two users are always two different entries.
  std::vector<std::vector<size_t>> users(volume->fat.size());
  std::vector<Entry>& entries = volume->entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].Deleted()) continue;
    for (const int32_t k : entries[i].chain) users[k].push_back(i);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = entries[i];
    if (entry.Deleted()) continue;
    std::map<size_t, std::vector<int32_t>> byOther;
    for (const int32_t k : entry.chain) {
      if (users[k].size() < 2) continue;
      entry.shared.push_back(k);
      // Each shared cluster is put down to one other file, the first user that is not this entry.
      // If entries 0, 1 and 2 all hold a cluster, 0 names 1, while 1 and 2 both name 0.
      byOther[users[k][0] != i ? users[k][0] : users[k][1]].push_back(k);
    }
    for (const auto& [other, clusters] : byOther) {
      std::string words;
      for (const int32_t k : clusters) words += (words.empty() ? "" : ", ") + fs::ClusterText(k);
      entry.problem += std::string(entry.problem.empty() ? "" : "; ") + "it shares cluster" +
                       (clusters.size() == 1 ? " " : "s ") + words + " with " +
                       HostPath(entries[other].Path());
    }
  }
}

}  // namespace

std::string Entry::Path() const {
  std::string path;
  for (const std::string& folder : folders) path += folder + "/";
  return path + Name();
}

// Logical sectors run through head 0 and then head 1 of a cylinder before the next one. At 9 a
// track and 2 heads, sector 30 is side 3: cylinder 1, head 1, track 3, R 4. A disk with one head
// still uses every second track index, so its side 1 is track 2.
SectorAt Volume::PlaceOf(int32_t logical) const {
  const int32_t side = logical / geometry.sectorsPerTrack;
  const int32_t cylinder = side / geometry.heads;
  const int32_t head = side % geometry.heads;
  return {cylinder * 2 + head, cylinder, head, logical % geometry.sectorsPerTrack + 1};
}

// Skips entries 0 and 1, which stand for no cluster. Needs a table that ReadFat has filled, as an
// empty one has no begin() + 2.
int32_t Volume::FreeClusters() const {
  return static_cast<int32_t>(std::count(fat.begin() + 2, fat.end(), kFatFree));
}

// Folders are counted as well as files; only deleted entries are left out.
int32_t Volume::Files() const {
  return static_cast<int32_t>(
      std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.Deleted(); }));
}

// Matches the whole path exactly, letter case included, and gives the first live entry. The
// pointer goes into `entries`, so it is lost once WalkEntries rebuilds them.
const Entry* Volume::Find(const std::string& path) const {
  for (const Entry& entry : entries) {
    if (!entry.Deleted() && entry.Path() == path) return &entry;
  }
  return nullptr;
}

disk::RunRead ReadLogical(disk::View& image, const Volume& volume, int32_t logical,
                          uint8_t* bytes) {
  const SectorAt at = volume.PlaceOf(logical);
  // Set again for each read, so that the result does not hang on a range some other caller left in
  // the view. `bytes` must have room for one whole sector.
  image.SetSectorRange(1, volume.geometry.sectorsPerTrack);
  return image.ReadRun({at.track, at.cylinder, at.head, at.r}, volume.geometry.sizeCode, bytes,
                       volume.geometry.sectorSize);
}

sys::Status ReadVolume(disk::View& image, Volume* volume) {
  *volume = {};
  const std::vector<uint8_t> boot = BootSector(image);
  Geometry geometry;
  sys::Status bpb = sys::Refused("no sector C0 H0 R1 holds a boot sector");
  // A BPB is there where the sector begins with a jump, or its sector size
  // is the record's own; what is wrong with it then is the disk's reason.
  // Without one, the tracks and the FAT's media byte give the geometry.
  const bool jump = boot.size() >= kBpbEnd && (boot[0] == 0xEB || boot[0] == 0xE9);
  // The length of the data read stands for the record's own size here. It catches a BPB behind a
  // first byte that is no jump.
  const bool sized =
      boot.size() >= kBpbEnd && Le16(boot.data() + kBpbBytesPerSector) == boot.size();
  if (jump || sized) {
    if (sys::Status why = FromBpb(boot, &geometry); !why.ok()) return why;
    geometry.layout = LayoutName(geometry);
  } else if (sys::Status why = FromTracks(image, &geometry); !why.ok()) {
    return why;
  }
  // Has to be stored before ReadFat, which places its sectors through the volume's geometry.
  volume->geometry = geometry;
  if (sys::Status why = ReadFat(image, volume); !why.ok()) return why;
  if (!geometry.fromBpb) {
    // Put in front of what ReadFat noted, and only now, when the media byte has borne the shape
    // out.
    volume->notes.insert(volume->notes.begin(),
                         std::string("no BPB: the shape of a ") + geometry.layout +
                             " disk, as its tracks and its FAT's media byte give it");
  }
  WalkEntries(image, volume, nullptr);
  return {};
}

void WalkEntries(disk::View& image, Volume* volume, const Overlay* overlay) {
  const Geometry& geometry = volume->geometry;
  // Only the entries are rebuilt; the geometry, the FAT, the notes and the damaged sectors stay as
  // they are. Passing an overlay shows the tree as edited sectors would make it.
  volume->entries.clear();
  std::vector<int32_t> root;
  for (int32_t i = 0; i < geometry.RootSectors(); ++i) root.push_back(geometry.RootStart() + i);
  std::vector<bool> claimed(volume->fat.size(), false);
  // The root's limit is its entry count, which may end before its last sector does.
  WalkDirectory(image, volume, overlay, root, geometry.rootEntries, {}, -1, &claimed, nullptr);
  // Comes last, as a shared cluster can be seen only once every chain is known.
  NoteSharedClusters(volume);
}

fs::FileRead ReadFile(disk::View& image, const Volume& volume, const Entry& entry, uint8_t fill) {
  fs::FileRead result;
  const Geometry& g = volume.geometry;
  // A folder's bytes are its entries, which the listing gives: it is read as no bytes.
  const int64_t size =
      entry.IsDirectory()
          ? 0
          : std::min<int64_t>(entry.Size(),
                              static_cast<int64_t>(entry.chain.size()) * g.ClusterBytes());
  std::vector<uint8_t> bytes(static_cast<size_t>(g.sectorSize));
  bool firstShort = false;
  int64_t left = size;
  for (size_t i = 0; i < entry.chain.size() && left > 0 && result.error == 0; ++i) {
    for (int32_t s = 0; s < g.sectorsPerCluster && left > 0; ++s) {
      const disk::RunRead read =
          ReadLogical(image, volume, g.SectorOf(entry.chain[i]) + s, bytes.data());
      // The last sector is taken in part: 1300 bytes in sectors of 512 are taken as 512, 512 and
      // 276. Clusters of the chain beyond the size are not read.
      const auto take = static_cast<size_t>(std::min<int64_t>(left, g.sectorSize));
      left -= static_cast<int64_t>(take);
      if (read.error != 0) {
        result.error = read.error;
        break;
      }
      if (read.read == g.sectorSize) {
        for (disk::FlaggedPiece flagged : read.flagged) {
          // Points the flag at this sector's place in the whole file's list. It must come before
          // the insert below, while the list's size is still the index of the piece about to be
          // added.
          flagged.piece = static_cast<int32_t>(result.sectors.size());
          result.flagged.push_back(flagged);
        }
        result.sectors.insert(result.sectors.end(), read.pieces.begin(), read.pieces.end());
        result.bytes.insert(result.bytes.end(), bytes.begin(), bytes.begin() + take);
      } else {
        // Noted for the first bad sector alone, because the single-sector message is the one that
        // uses it.
        if (result.filled.empty()) firstShort = read.stopHeld > 0;
        result.filled.push_back(read.stop);
        // The fill takes the place of the lost bytes, so everything after them keeps its offset in
        // the file.
        result.bytes.insert(result.bytes.end(), take, fill);
      }
    }
  }
  if (result.filled.size() == 1) {
    result.missing =
        "sector " + disk::ToString(result.filled[0]) + (firstShort ? " is short" : " is missing");
  } else if (!result.filled.empty()) {
    result.missing = Number(static_cast<int64_t>(result.filled.size())) +
                     " sectors are missing or short, the first " + disk::ToString(result.filled[0]);
  }
  // A problem in the entry counts too: a file whose chain is too short for its size reads without
  // error, cut to what the chain holds, and is still not whole.
  result.whole = entry.problem.empty() && result.missing.empty() && result.flagged.empty() &&
                 result.error == 0;
  return result;
}

std::string AttributeWords(uint8_t attribute) {
  std::string words = (attribute & kAttrDirectory) != 0 ? "directory" : "file";
  if ((attribute & kAttrReadOnly) != 0) words += ", read-only";
  if ((attribute & kAttrHidden) != 0) words += ", hidden";
  if ((attribute & kAttrSystem) != 0) words += ", system";
  if ((attribute & kAttrArchive) != 0) words += ", archive";
  // 0xC8 is bits 0x80, 0x40 and 0x08, the ones that the words above do not cover.
  if (const int other = attribute & 0xC8) words += ", bits " + fs::ClusterText(other);
  return words;
}

}  // namespace fat12

#include "fs/hu/hu.h"

#include <algorithm>
#include <map>

#include "disks/outcome.h"
#include "fs/filled_read.h"
#include "fs/hu/hu_names.h"

namespace hu {
namespace {

// How far a layout's checks got on an image: the reason of the one that got
// furthest is the image's.
enum Stage { kNoLayout, kShaped, kFatRead, kReservedInUse, kVolume };

struct Attempt {
  Stage stage = kNoLayout;
  std::string why;
};

std::string LogicalText(const Layout& layout, int32_t logical) {
  return "logical sector " + std::to_string(logical) + " (" +
         disk::ToString(PlaceOf(layout, logical)) + ")";
}

// Reads `count` logical sectors from `first` into *bytes and their places
// into *places: "" when every one is there and whole, otherwise which is
// not. A flagged one is read, and kept in *flagged as `flaggedAs`.
std::string ReadSectors(disk::View& image, const Layout& layout, int32_t first, int32_t count,
                        const std::string& what, const std::string& flaggedAs,
                        std::vector<uint8_t>* bytes, std::vector<disk::Extent>* places,
                        std::vector<fs::FlaggedMetadata>* flagged) {
  bytes->assign(static_cast<size_t>(count * kSectorSize), 0);
  places->clear();
  for (int32_t i = 0; i < count; ++i) {
    const disk::RunRead read =
        ReadLogical(image, layout, first + i, bytes->data() + i * kSectorSize);
    if (read.read < kSectorSize || read.error != 0) {
      return what + " lacks " + LogicalText(layout, first + i);
    }
    places->push_back(read.pieces.front());
    if (!read.flagged.empty()) {
      const disk::FlaggedPiece& piece = read.flagged.front();
      flagged->push_back({flaggedAs, piece.place, piece.flags, read.pieces.front()});
    }
  }
  return "";
}

// True where a FAT low part is a value the FAT holds: free (with the high
// part), a next cluster, or a last cluster's mark.
bool ValidLow(uint8_t low) { return low <= (kFatLast | 0x0F); }

// True where cluster `k`'s parts are a value the FAT holds in full: a last
// cluster's mark, or a next cluster on the disk. Text or code where the FAT
// should be passes ValidLow by chance far more often than this.
bool ValidValue(const Layout& layout, const Volume& volume, int32_t k) {
  const uint8_t low = volume.low[k];
  if (!ValidLow(low)) return false;
  if ((low & kFatLast) != 0) return true;
  return (volume.high[k] << 7 | low) < layout.clusters;
}

// Checks that `layout` fits the image and reads its FAT into *volume; the
// stage reached and why it stopped there.
Attempt TryLayout(disk::View& image, const Layout& layout, Volume* volume) {
  Attempt attempt;
  unsigned char probe[kSectorSize];
  const std::string name = layout.name;
  // The layout's sectors a track: track 0 holds its last R and nothing
  // after it (a 16-sector layout read from a 26-sector disk is none).
  if (image.ReadSector(0, 0, 0, layout.sectors, 1, probe, kSectorSize) < kSectorSize ||
      image.ReadSector(0, 0, 0, layout.sectors + 1, 1, probe, kSectorSize) > 0) {
    attempt.why = "its first track is not one of the " + std::to_string(layout.sectors) +
                  " sectors of 256 bytes that a " + name + " disk has";
    return attempt;
  }
  const int32_t lastTrack = PlaceOf(layout, layout.clusters * kClusterSectors - 1).track;
  if (!image.HasTrack(lastTrack)) {
    attempt.why = "it lacks track " + std::to_string(lastTrack) + ", where a " + name +
                  " disk's last cluster lies";
    return attempt;
  }
  attempt.stage = kShaped;
  volume->layout = &layout;
  volume->notes.clear();
  volume->flagged.clear();
  if (std::string why = ReadSectors(image, layout, layout.fatSector, layout.fatSectors, "its FAT",
                                    "FAT", &volume->fatBytes, &volume->fatPlaces, &volume->flagged);
      !why.empty()) {
    attempt.why = why;
    return attempt;
  }
  attempt.stage = kFatRead;
  volume->low.assign(static_cast<size_t>(layout.clusters), 0);
  volume->high.assign(static_cast<size_t>(layout.clusters), 0);
  int32_t invalid = 0;
  int32_t firstInvalid = -1;
  for (int32_t k = 0; k < layout.clusters; ++k) {
    const auto at =
        static_cast<size_t>(k / kClustersPerFatSector * kSectorSize + k % kClustersPerFatSector);
    volume->low[k] = volume->fatBytes[at];
    volume->high[k] = volume->fatBytes[at + kClustersPerFatSector];
    if (!ValidLow(volume->low[k]) && invalid++ == 0) firstInvalid = k;
  }
  // The clusters of the FAT and the root directory are marked in use: the
  // sign that these bytes are a Hu-BASIC FAT at all.
  for (int32_t k = 0; k < layout.reserved; ++k) {
    if (volume->Free(k) || !ValidValue(layout, *volume, k)) {
      attempt.why = "its FAT does not mark reserved cluster " + fs::ClusterText(k) +
                    " in use (it holds " + fs::ClusterText(volume->low[k]) + ")";
      return attempt;
    }
  }
  attempt.stage = kReservedInUse;
  if (invalid > 0) {
    volume->notes.push_back(
        "the FAT holds " + std::to_string(invalid) + (invalid == 1 ? " value" : " values") +
        " that no cluster has, the first at cluster " + fs::ClusterText(firstInvalid) + " (" +
        fs::ClusterText(volume->low[firstInvalid]) + ")");
  }
  volume->directories.assign(1, {});
  if (std::string why = ReadSectors(image, layout, layout.directorySector, kDirectorySectors,
                                    "its directory", "directory", &volume->directories[0].bytes,
                                    &volume->directories[0].places, &volume->flagged);
      !why.empty()) {
    attempt.why = why;
    return attempt;
  }
  attempt.stage = kVolume;
  return attempt;
}

// Follows `entry`'s chain through the FAT, filling its chain, lastSectors
// and problem.
void WalkChain(const Volume& volume, Entry* entry) {
  const Layout& layout = *volume.layout;
  std::vector<bool> seen(static_cast<size_t>(layout.clusters), false);
  entry->chain.clear();
  entry->lastSectors = 0;
  entry->strayCluster = -1;
  int32_t k = entry->FirstCluster();
  if (k < 0) {
    entry->problem = "its first cluster's bytes hold no cluster number";
    return;
  }
  for (;;) {
    if (k >= layout.clusters) {
      entry->problem = "its chain leads to cluster " + fs::ClusterText(k) + ", outside the disk";
      return;
    }
    if (k < layout.reserved) {
      entry->problem = "its chain leads to cluster " + fs::ClusterText(k) +
                       ", which holds the FAT and the directory";
      return;
    }
    if (seen[k]) {
      entry->problem = "its chain loops back to cluster " + fs::ClusterText(k);
      return;
    }
    if (volume.Free(k)) {
      entry->problem =
          "its chain leads to cluster " + fs::ClusterText(k) + ", which the FAT marks free";
      entry->strayCluster = k;
      return;
    }
    const uint8_t low = volume.low[k];
    if (!ValidLow(low)) {
      entry->problem = "its chain leads to cluster " + fs::ClusterText(k) + ", whose FAT value " +
                       fs::ClusterText(low) + " is none";
      return;
    }
    seen[k] = true;
    entry->chain.push_back(k);
    if (low >= kFatLast) {
      entry->lastSectors = (low & 0x0F) + 1;
      return;
    }
    entry->lastSectors = kClusterSectors;
    k = volume.high[k] << 7 | low;
  }
}

// Marks every cluster that two chains reach on the entries of both, with
// a line in their problem for each other entry: "it shares cluster 0x03
// with B.DAT". Each chain is gone through twice, however many share.
void NoteSharedClusters(const Layout& layout, std::vector<Entry>* entries) {
  std::vector<std::vector<size_t>> users(static_cast<size_t>(layout.clusters));
  for (size_t i = 0; i < entries->size(); ++i) {
    if ((*entries)[i].Deleted()) continue;
    for (const int32_t k : (*entries)[i].chain) users[static_cast<size_t>(k)].push_back(i);
  }
  for (size_t i = 0; i < entries->size(); ++i) {
    Entry& entry = (*entries)[i];
    if (entry.Deleted()) continue;
    std::map<size_t, std::vector<int32_t>> byOther;
    for (const int32_t k : entry.chain) {
      const std::vector<size_t>& by = users[static_cast<size_t>(k)];
      if (by.size() < 2) continue;
      entry.shared.push_back(k);
      byOther[by[0] != i ? by[0] : by[1]].push_back(k);
    }
    for (const auto& [other, clusters] : byOther) {
      std::string words;
      for (const int32_t k : clusters) words += (words.empty() ? "" : ", ") + fs::ClusterText(k);
      const Entry& them = (*entries)[other];
      const std::string name =
          (them.folder.empty() ? "" : them.folder + "/") + HostName(them.Name());
      entry.problem += std::string(entry.problem.empty() ? "" : "; ") + "it shares cluster" +
                       (clusters.size() == 1 ? " " : "s ") + words + " with " + name;
    }
  }
}

// Reads the directory of `bytes` (16 sectors) into *entries, up to its end
// mark, and each subdirectory of it after the entry that holds it.
// `directories` holds the clusters of the directories read so far: a
// directory met again is its entry's problem, so the walk ends.
void ReadDirectory(disk::View& image, Volume* read, const std::vector<uint8_t>& bytes,
                   const std::string& folder, const std::string& storedFolder, int32_t parent,
                   std::vector<bool>* directories, std::vector<Entry>* entries) {
  const Volume& volume = *read;
  const Layout& layout = *volume.layout;
  for (int32_t slot = 0; slot < kDirectoryEntries; ++slot) {
    Entry entry;
    entry.slot = slot;
    entry.folder = folder;
    entry.storedFolder = storedFolder;
    entry.parent = parent;
    std::copy_n(bytes.begin() + slot * kEntrySize, kEntrySize, entry.raw.begin());
    if (entry.Mode() == kEntryEnd) break;
    if (entry.Deleted()) {
      entries->push_back(entry);
      continue;
    }
    WalkChain(volume, &entry);
    const int64_t held = ChainBytes(entry.chain.size(), entry.lastSectors);
    if (entry.IsDirectory()) {
      entry.bytes = held;
      const size_t at = entries->size();
      entries->push_back(entry);
      // A damaged directory is read all the same where its first cluster
      // lies on the disk and no directory read so far holds it: the files
      // in it stay in sight, and a chain another file shares with one of
      // them is seen as shared, so that no edit frees or rewrites it. No
      // edit goes into it (its entry's problem refuses that).
      const bool damaged = !entry.problem.empty();
      const int32_t k = damaged ? entry.FirstCluster() : entry.chain.front();
      if (damaged &&
          (k < layout.reserved || k >= layout.clusters || (*directories)[static_cast<size_t>(k)])) {
        continue;
      }
      if ((*directories)[static_cast<size_t>(k)]) {
        // The walk ends here; the cluster is the other directory's, so it
        // is not taken as this entry's chain too.
        (*entries)[at].problem = "its cluster " + fs::ClusterText(k) +
                                 " holds a directory already read (one that holds it, or itself)";
        (*entries)[at].chain.clear();
        (*entries)[at].bytes = 0;
        continue;
      }
      (*directories)[static_cast<size_t>(k)] = true;
      Volume::Directory sub;
      sub.cluster = k;
      std::vector<fs::FlaggedMetadata> flagged;
      const std::string name = HostName(entry.Name());
      const std::string path = folder.empty() ? name : folder + "/" + name;
      if (std::string why =
              ReadSectors(image, layout, k * kClusterSectors, kDirectorySectors, "its directory",
                          "folder " + path, &sub.bytes, &sub.places, &flagged);
          !why.empty()) {
        if (!damaged) (*entries)[at].problem = why;
        continue;
      }
      read->flagged.insert(read->flagged.end(), flagged.begin(), flagged.end());
      const std::vector<uint8_t> within = sub.bytes;
      read->directories.push_back(std::move(sub));
      const Name stored = entry.Name();
      ReadDirectory(image, read, within, path,
                    storedFolder + std::string(stored.begin(), stored.end()), k, directories,
                    entries);
      continue;
    }
    if (entry.IsAscii() && entry.Size() == 0) {
      entry.bytes = static_cast<int64_t>(ReadFile(image, volume, entry).bytes.size());
    } else {
      entry.bytes = std::min<int64_t>(entry.Size(), held);
      if (entry.Size() > held && entry.problem.empty()) {
        entry.problem = "it records " + std::to_string(entry.Size()) + " bytes, and its chain " +
                        "holds " + std::to_string(held);
      }
    }
    entries->push_back(entry);
  }
}

}  // namespace

std::string ModeWords(uint8_t mode) {
  std::string words;
  const auto add = [&words](const char* word) {
    if (!words.empty()) words += ", ";
    words += word;
  };
  if ((mode & kModeDirectory) != 0) add("directory");
  if ((mode & kModeBinary) != 0) add("binary");
  if ((mode & kModeBasic) != 0) add("basic");
  if ((mode & kModeAscii) != 0) add("ascii");
  if (words.empty()) add("no kind");
  if ((mode & kModeReadOnly) != 0) add("read-only");
  if ((mode & kModeHidden) != 0) add("hidden");
  if ((mode & kModeVerify) != 0) add("verify");
  // The bit the public notes give no meaning is kept as stored, and shown so.
  if ((mode & 0x08) != 0) add("bits 0x08");
  return words;
}

std::array<uint8_t, kNameSize> Entry::Name() const {
  std::array<uint8_t, kNameSize> name;
  std::copy_n(raw.begin() + 1, kNameSize, name.begin());
  return name;
}

Stamp Entry::Date() const {
  Stamp stamp;
  std::copy_n(raw.begin() + 0x18, stamp.bytes.size(), stamp.bytes.begin());
  return stamp;
}

namespace {

// The value of BCD byte `byte`, or -1 where a digit is past 9.
int32_t FromBcd(uint8_t byte) {
  if ((byte >> 4) > 9 || (byte & 0x0F) > 9) return -1;
  return (byte >> 4) * 10 + (byte & 0x0F);
}

}  // namespace

bool CivilOf(const Stamp& stamp, Civil* civil) {
  const int32_t year = FromBcd(stamp.bytes[0]);
  const int32_t month = stamp.bytes[1] >> 4;
  const int32_t day = FromBcd(stamp.bytes[2]);
  const int32_t hour = FromBcd(stamp.bytes[3]);
  const int32_t minute = FromBcd(stamp.bytes[4]);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59) {
    return false;
  }
  *civil = {year < 80 ? 2000 + year : 1900 + year, month, day, hour, minute};
  return true;
}

Stamp StampOf(const Civil& civil) {
  Stamp stamp;
  if (civil.year < 1980 || civil.year > 2079) return stamp;
  const auto bcd = [](int32_t value) { return static_cast<uint8_t>(value / 10 << 4 | value % 10); };
  // The weekday, 0 for Sunday, by Sakamoto's rule.
  static constexpr int32_t kShift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int32_t y = civil.year - (civil.month < 3 ? 1 : 0);
  const int32_t weekday = (y + y / 4 - y / 100 + y / 400 + kShift[civil.month - 1] + civil.day) % 7;
  stamp.bytes = {bcd(civil.year % 100), static_cast<uint8_t>(civil.month << 4 | weekday),
                 bcd(civil.day), bcd(civil.hour), bcd(civil.minute)};
  return stamp;
}

int32_t Entry::FirstCluster() const {
  const uint8_t top = raw[0x1D], lowest = raw[0x1E], middle = raw[0x1F];
  if (((top | lowest | middle) & 0x80) != 0) return -1;
  return top << 14 | middle << 7 | lowest;
}

disk::SectorPlace PlaceOf(const Layout& layout, int32_t logical) {
  const int32_t track = logical / layout.sectors;
  return {track, track / 2, track % 2, logical % layout.sectors + 1};
}

int64_t ChainBytes(size_t clusters, int32_t lastSectors) {
  if (clusters == 0) return 0;
  return (static_cast<int64_t>(clusters - 1) * kClusterSectors + lastSectors) * kSectorSize;
}

int32_t Volume::FreeClusters() const {
  int32_t free = 0;
  for (int32_t k = layout->reserved; k < layout->clusters; ++k) free += Free(k) ? 1 : 0;
  return free;
}

int32_t Volume::Files() const {
  return static_cast<int32_t>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) {
    return !e.Deleted() && e.folder.empty();
  }));
}

const Volume::Directory* Volume::DirectoryAt(int32_t parent) const {
  for (const Directory& directory : directories) {
    if (directory.cluster == parent) return &directory;
  }
  return nullptr;
}

Volume::Directory* Volume::DirectoryAt(int32_t parent) {
  for (Directory& directory : directories) {
    if (directory.cluster == parent) return &directory;
  }
  return nullptr;
}

const Entry* Volume::Find(const std::array<uint8_t, kNameSize>& name, int* count,
                          int32_t parent) const {
  const Entry* found = nullptr;
  int matches = 0;
  for (const Entry& entry : entries) {
    if (entry.Deleted() || entry.parent != parent || entry.Name() != name) continue;
    if (found == nullptr) found = &entry;
    ++matches;
  }
  if (count != nullptr) *count = matches;
  return found;
}

disk::RunRead ReadLogical(disk::View& image, const Layout& layout, int32_t logical,
                          uint8_t* bytes) {
  image.SetSectorRange(1, layout.sectors);
  return image.ReadRun(PlaceOf(layout, logical), 1, bytes, kSectorSize);
}

sys::Status ReadVolume(disk::View& image, Volume* volume) {
  Attempt best;
  bool bestOfMedia = false;
  std::vector<const Layout*> order;
  for (const Layout& layout : kLayouts) {
    if (layout.mediaType == image.GetMediaType()) {
      order.insert(order.begin(), &layout);
    } else {
      order.push_back(&layout);
    }
  }
  for (const Layout* layout : order) {
    const bool ofMedia = layout->mediaType == image.GetMediaType();
    Volume tried;
    const Attempt attempt = TryLayout(image, *layout, &tried);
    if (attempt.stage == kVolume) {
      *volume = std::move(tried);
      volume->entries.clear();
      std::vector<bool> directories(static_cast<size_t>(layout->clusters), false);
      const std::vector<uint8_t> root = volume->directories[0].bytes;
      ReadDirectory(image, volume, root, "", "", -1, &directories, &volume->entries);
      NoteSharedClusters(*layout, &volume->entries);
      return {};
    }
    if (best.why.empty() || (ofMedia && !bestOfMedia) ||
        (ofMedia == bestOfMedia && attempt.stage > best.stage)) {
      best = attempt;
      bestOfMedia = ofMedia;
    }
  }
  return sys::Refused(best.why);
}

FileRead ReadFile(disk::View& image, const Volume& volume, const Entry& entry, uint8_t fill) {
  FileRead result;
  const Layout& layout = *volume.layout;
  const int64_t held = ChainBytes(entry.chain.size(), entry.lastSectors);
  const bool toMark = !entry.IsDirectory() && entry.IsAscii() && entry.Size() == 0;
  const int64_t wanted =
      entry.IsDirectory() || toMark ? held : std::min<int64_t>(entry.Size(), held);
  const int64_t sectors = (wanted + kSectorSize - 1) / kSectorSize;
  if (!toMark) {
    // Run by run: a cluster's sectors on one track from one walk of it,
    // where a sector a read walked the track for each (the same results:
    // a missing one is filled and the read goes on).
    image.SetSectorRange(1, layout.sectors);
    fs::FilledRead filled(image, 1, fill);
    filled.Reserve(static_cast<size_t>(sectors * kSectorSize));
    for (int64_t s = 0; s < sectors;) {
      const int32_t k = entry.chain[static_cast<size_t>(s / kClusterSectors)];
      const auto logical = static_cast<int32_t>(k * kClusterSectors + s % kClusterSectors);
      const disk::SectorPlace place = PlaceOf(layout, logical);
      const auto count = static_cast<int32_t>(std::min<int64_t>(
          {kClusterSectors - s % kClusterSectors, sectors - s, layout.sectors - place.r + 1}));
      filled.Append(place, count);
      s += count;
    }
    result = filled.Take();
    if (static_cast<int64_t>(result.bytes.size()) > wanted) {
      result.bytes.resize(static_cast<size_t>(wanted));
    }
    result.whole = result.whole && entry.problem.empty();
    return result;
  }
  uint8_t bytes[kSectorSize];
  bool firstShort = false;
  for (int64_t s = 0; s < sectors; ++s) {
    const int32_t k = entry.chain[static_cast<size_t>(s / kClusterSectors)];
    const auto logical = static_cast<int32_t>(k * kClusterSectors + s % kClusterSectors);
    const disk::RunRead read = ReadLogical(image, layout, logical, bytes);
    if (read.error != 0) {
      result.error = read.error;
      break;
    }
    if (read.read < kSectorSize) {
      if (result.filled.empty()) firstShort = read.stopHeld > 0;
      result.filled.push_back(read.stop);
      result.bytes.insert(result.bytes.end(), kSectorSize, fill);
    } else {
      for (disk::FlaggedPiece flagged : read.flagged) {
        flagged.piece = static_cast<int32_t>(result.sectors.size());
        result.flagged.push_back(flagged);
      }
      result.sectors.push_back(read.pieces.front());
      result.bytes.insert(result.bytes.end(), bytes, bytes + kSectorSize);
    }
    if (toMark) {
      const auto from = result.bytes.end() - kSectorSize;
      const auto mark = std::find(from, result.bytes.end(), 0x1A);
      if (mark != result.bytes.end()) {
        result.bytes.erase(mark + 1, result.bytes.end());
        break;
      }
    }
  }
  if (!toMark && static_cast<int64_t>(result.bytes.size()) > wanted) {
    result.bytes.resize(static_cast<size_t>(wanted));
  }
  if (result.filled.size() == 1) {
    result.missing =
        "sector " + disk::ToString(result.filled[0]) + (firstShort ? " is short" : " is missing");
  } else if (!result.filled.empty()) {
    result.missing = std::to_string(result.filled.size()) +
                     " sectors are missing or short, the first " + disk::ToString(result.filled[0]);
  }
  result.whole = entry.problem.empty() && result.missing.empty() && result.flagged.empty() &&
                 result.error == 0;
  return result;
}

}  // namespace hu

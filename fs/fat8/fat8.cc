#include "fs/fat8/fat8.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "fs/fat8/fat8_names.h"
#include "fs/filled_read.h"

namespace fat8 {
namespace {

// How far a layout's checks got on an image: the reason of the one that got
// furthest is the image's.
enum Stage { kNoTrack, kTrackRead, kCopiesAgree, kTrackReserved, kVolume };

struct Attempt {
  Stage stage = kNoTrack;
  std::string why;
};

// Reads the metadata track of `layout` at `stride` into *volume; the stage
// reached and why it stopped there.
Attempt TryLayout(disk::View& image, const Layout& layout, int32_t stride, Volume* volume) {
  Attempt attempt;
  const int32_t track = layout.metaCylinder * stride + layout.metaHead;
  if (!image.HasTrack(track)) {
    attempt.why = "no track holds its directory and FAT where a " + std::string(layout.name) +
                  " disk keeps them";
    return attempt;
  }
  attempt.stage = kTrackRead;
  image.SetSectorRange(1, layout.sectors);
  volume->meta.assign(static_cast<size_t>(layout.sectors * kSectorSize), 0);
  const disk::RunRead read = image.ReadRun({track, layout.metaCylinder, layout.metaHead, 1}, 1,
                                           volume->meta.data(), layout.sectors * kSectorSize);
  if (read.read < layout.sectors * kSectorSize) {
    attempt.why = "its directory and FAT track lacks sector " + disk::ToString(read.stop);
    return attempt;
  }
  volume->layout = &layout;
  volume->trackStride = stride;
  volume->metaSectors = read.pieces;
  volume->metaFlagged = read.flagged;

  // The three copies of the FAT are the track's last three sectors.
  const int32_t clusters = layout.Clusters();
  const uint8_t* copy[3];
  for (int i = 0; i < 3; ++i) {
    copy[i] = volume->meta.data() + (layout.sectors - 3 + i) * kSectorSize;
  }
  volume->fat.assign(static_cast<size_t>(clusters), 0);
  int32_t firstDiffering[3] = {-1, -1, -1};
  int32_t differing[3] = {};
  for (int32_t k = 0; k < clusters; ++k) {
    const uint8_t a = copy[0][k], b = copy[1][k], c = copy[2][k];
    int odd = -1;  // the copy that differs from the other two
    if (a == b && b == c) {
      volume->fat[k] = a;
    } else if (a == b || a == c) {
      volume->fat[k] = a;
      odd = a == b ? 2 : 1;
    } else if (b == c) {
      volume->fat[k] = b;
      odd = 0;
    } else {
      attempt.why = "no FAT copy agrees with another at cluster " + fs::ClusterText(k);
      return attempt;
    }
    if (odd >= 0) {
      if (differing[odd]++ == 0) firstDiffering[odd] = k;
    }
  }
  attempt.stage = kCopiesAgree;
  volume->notes.clear();
  for (int i = 0; i < 3; ++i) {
    if (differing[i] == 0) continue;
    volume->notes.push_back(
        "FAT copy " + std::to_string(i + 1) + " (sector R " +
        std::to_string(layout.sectors - 2 + i) + ") differs from the other two at cluster " +
        fs::ClusterText(firstDiffering[i]) +
        (differing[i] > 1 ? " and " + std::to_string(differing[i] - 1) + " more" : std::string()) +
        "; the two that agree are taken");
  }

  // The FAT marks its own track reserved: the strongest sign that these
  // bytes are a FAT at all.
  const int32_t metaTrack = layout.metaCylinder * layout.heads + layout.metaHead;
  for (int32_t part = 0; part < layout.clustersPerTrack; ++part) {
    const int32_t k = metaTrack * layout.clustersPerTrack + part;
    if (volume->fat[k] != kFatReserved) {
      attempt.why = "the FAT does not reserve its own track (cluster " + fs::ClusterText(k) +
                    " holds " + fs::ClusterText(volume->fat[k]) + ")";
      return attempt;
    }
  }
  attempt.stage = kTrackReserved;

  // The directory ends at its first entry never used, as the machines read
  // it: what lies after is no entry. An entry whose chain is broken (a
  // first cluster that the FAT marks free, as an interrupted KILL leaves
  // it, reserved, or outside the disk) is that entry's damage, said on it.
  volume->entries.clear();
  for (int32_t slot = 0; slot < layout.Entries(); ++slot) {
    Entry entry;
    entry.slot = slot;
    std::copy_n(volume->meta.begin() + slot * kEntrySize, kEntrySize, entry.raw.begin());
    if (entry.raw[0] == kEntryUnused) break;
    volume->entries.push_back(entry);
  }
  attempt.stage = kVolume;
  return attempt;
}

// Follows `entry`'s chain through the FAT, filling its chain, lastSectors
// and problem.
void WalkChain(const Volume& volume, Entry* entry) {
  const int32_t clusters = volume.layout->Clusters();
  const int32_t perCluster = volume.layout->SectorsPerCluster();
  std::vector<bool> seen(static_cast<size_t>(clusters), false);
  entry->chain.clear();
  entry->lastSectors = 0;
  int32_t k = entry->FirstCluster();
  for (;;) {
    if (k >= clusters) {
      entry->problem = "its chain leads to cluster " + fs::ClusterText(k) + ", outside the disk";
      break;
    }
    if (seen[k]) {
      entry->problem = "its chain loops back to cluster " + fs::ClusterText(k);
      break;
    }
    const uint8_t value = volume.fat[k];
    if (value == kFatFree || value == kFatReserved) {
      entry->problem = "its chain leads to cluster " + fs::ClusterText(k) +
                       ", which the FAT marks " + (value == kFatFree ? "free" : "reserved");
      break;
    }
    seen[k] = true;
    entry->chain.push_back(static_cast<uint8_t>(k));
    entry->lastSectors = perCluster;
    if (value >= kFatLast) {
      const int32_t used = value - kFatLast;
      if (used > perCluster) {
        entry->problem = "its last cluster " + fs::ClusterText(k) + " claims " +
                         std::to_string(used) + " sectors, more than a cluster's " +
                         std::to_string(perCluster);
      } else {
        entry->lastSectors = used;
      }
      break;
    }
    k = value;
  }
}

// Marks every cluster that two chains reach on the entries of both, with
// a line in their problem for each other file: "it shares cluster 0x03
// with B.DAT". Each chain is gone through twice, however many share.
void NoteSharedClusters(const Layout& layout, std::vector<Entry>* entries) {
  std::vector<std::vector<size_t>> users(static_cast<size_t>(layout.Clusters()));
  for (size_t i = 0; i < entries->size(); ++i) {
    if ((*entries)[i].Deleted()) continue;
    for (const uint8_t k : (*entries)[i].chain) users[k].push_back(i);
  }
  for (size_t i = 0; i < entries->size(); ++i) {
    Entry& entry = (*entries)[i];
    if (entry.Deleted()) continue;
    // By the first other file that reaches them, in the order of the chain.
    std::map<size_t, std::vector<uint8_t>> byOther;
    for (const uint8_t k : entry.chain) {
      if (users[k].size() < 2) continue;
      entry.shared.push_back(k);
      byOther[users[k][0] != i ? users[k][0] : users[k][1]].push_back(k);
    }
    for (const auto& [other, clusters] : byOther) {
      std::string words;
      for (const uint8_t k : clusters) words += (words.empty() ? "" : ", ") + fs::ClusterText(k);
      entry.problem += std::string(entry.problem.empty() ? "" : "; ") + "it shares cluster" +
                       (clusters.size() == 1 ? " " : "s ") + words + " with " +
                       HostName((*entries)[other].Name());
    }
  }
}

}  // namespace

std::string AttributeWords(uint8_t attribute) {
  std::string words = (attribute & kAttrBasic) != 0     ? "basic"
                      : (attribute & kAttrMachine) != 0 ? "machine"
                                                        : "ascii";
  if ((attribute & kAttrBasic) != 0 && (attribute & kAttrMachine) != 0) words += ", machine";
  if ((attribute & kAttrReadOnly) != 0) words += ", read-only";
  if ((attribute & kAttrProtected) != 0) words += ", protected";
  if ((attribute & kAttrVerify) != 0) words += ", verify";
  // Bits the manuals give no kind to are kept as stored, and shown so.
  if (const int other = attribute & 0x0E) words += ", bits " + fs::ClusterText(other);
  return words;
}

std::array<uint8_t, kNameSize> Entry::Name() const {
  std::array<uint8_t, kNameSize> name;
  std::copy_n(raw.begin(), kNameSize, name.begin());
  return name;
}

ClusterPlace Volume::PlaceOf(int32_t cluster) const {
  const int32_t side = cluster / layout->clustersPerTrack;
  const int32_t part = cluster % layout->clustersPerTrack;
  const int32_t cylinder = side / layout->heads;
  const int32_t head = side % layout->heads;
  const int32_t perCluster = layout->SectorsPerCluster();
  return {cylinder * trackStride + head, cylinder, head, part * perCluster + 1, perCluster};
}

int64_t Volume::SizeOf(const Entry& entry) const {
  if (entry.chain.empty()) return 0;
  const int64_t full = static_cast<int64_t>(entry.chain.size() - 1) * layout->SectorsPerCluster();
  return (full + entry.lastSectors) * kSectorSize;
}

int32_t Volume::FreeClusters() const {
  return static_cast<int32_t>(std::count(fat.begin(), fat.end(), kFatFree));
}

int32_t Volume::Files() const {
  return static_cast<int32_t>(
      std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.Deleted(); }));
}

const Entry* Volume::Find(const std::array<uint8_t, kNameSize>& name, int* count) const {
  const Entry* found = nullptr;
  int matches = 0;
  for (const Entry& entry : entries) {
    if (entry.Deleted() || entry.Name() != name) continue;
    if (found == nullptr) found = &entry;
    ++matches;
  }
  if (count != nullptr) *count = matches;
  return found;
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
  for (const Layout* candidate : order) {
    const Layout& layout = *candidate;
    const bool ofMedia = layout.mediaType == image.GetMediaType();
    // A one-sided image may keep its tracks one to a cylinder or, as the
    // two-sided do, two.
    for (const int32_t stride : {2, 1}) {
      if (stride == 1 && layout.heads != 1) continue;
      Volume tried;
      const Attempt attempt = TryLayout(image, layout, stride, &tried);
      if (attempt.stage == kVolume) {
        *volume = std::move(tried);
        for (Entry& entry : volume->entries) WalkChain(*volume, &entry);
        NoteSharedClusters(layout, &volume->entries);
        return {};
      }
      if (best.why.empty() || (ofMedia && !bestOfMedia) ||
          (ofMedia == bestOfMedia && attempt.stage > best.stage)) {
        best = attempt;
        bestOfMedia = ofMedia;
      }
    }
  }
  return sys::Refused(best.why);
}

bool ClusterSectors(disk::View& image, const Volume& volume, int32_t cluster,
                    std::vector<disk::Extent>* sectors) {
  const ClusterPlace place = volume.PlaceOf(cluster);
  std::vector<unsigned char> bytes(static_cast<size_t>(place.sectors * kSectorSize));
  image.SetSectorRange(1, volume.layout->sectors);
  const disk::RunRead read =
      image.ReadRun({place.track, place.cylinder, place.head, place.firstSector}, 1, bytes.data(),
                    static_cast<int32_t>(bytes.size()));
  *sectors = read.pieces;
  return read.read == static_cast<int32_t>(bytes.size()) && read.flagged.empty() && read.error == 0;
}

FileRead ReadFile(disk::View& image, const Volume& volume, const Entry& entry, uint8_t fill) {
  image.SetSectorRange(1, volume.layout->sectors);
  fs::FilledRead read(image, 1, fill);
  for (size_t i = 0; i < entry.chain.size(); ++i) {
    const ClusterPlace place = volume.PlaceOf(entry.chain[i]);
    read.Append({place.track, place.cylinder, place.head, place.firstSector},
                i + 1 == entry.chain.size() ? entry.lastSectors : place.sectors);
  }
  FileRead result = read.Take();
  result.whole = result.whole && entry.problem.empty();
  return result;
}

}  // namespace fat8

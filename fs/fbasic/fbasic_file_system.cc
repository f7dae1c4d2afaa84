#include "fs/fbasic/fbasic_file_system.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "fs/fbasic/fbasic.h"

namespace fbasic {
namespace {

// The kinds a put may give, in the row's order, and the type and flags of
// each: ASCII BASIC (what SAVE "NAME",A writes, and text's kind), tokenised
// BASIC, sequential data in ASCII, random-access data, machine code.
constexpr const char* kKinds[] = {"ascii", "basic", "data", "random", "machine"};
constexpr int32_t kKindAttributes[] = {
    kTypeBasic << 16 | kFlagSet << 8, kTypeBasic << 16,   kTypeData << 16 | kFlagSet << 8,
    kTypeData << 16 | kFlagSet,       kTypeMachine << 16,
};

// The attribute of `kind`, one of kKinds, into *attribute; -1 for "".
sys::Status KindAttribute(const std::string& kind, int32_t* attribute) {
  *attribute = -1;
  if (kind.empty()) return {};
  const auto* at =
      std::find_if(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return kind == k; });
  if (at == std::end(kKinds)) return sys::Refused("no kind of file the disk knows: " + kind);
  *attribute = kKindAttributes[at - std::begin(kKinds)];
  return {};
}

void SetAttributeBytes(int32_t attribute, std::vector<uint8_t>* raw) {
  (*raw)[kTypeAt] = static_cast<uint8_t>(attribute >> 16);
  (*raw)[kAsciiAt] = static_cast<uint8_t>(attribute >> 8);
  (*raw)[kRandomAt] = static_cast<uint8_t>(attribute);
}

std::string Clusters(int64_t count) {
  return std::to_string(count) + (count == 1 ? " cluster" : " clusters");
}

class FsVolume final : public fs::Volume {
 public:
  explicit FsVolume(fbasic::Volume read) : volume(std::move(read)) {}

  const fs::FileSystem& System() const override { return FileSystem(); }
  const char* Layout() const override { return "FM-7 2D"; }
  int32_t Cylinders() const override { return kCylinders; }
  int32_t Heads() const override { return kHeads; }
  int32_t Sectors() const override { return kSectors; }
  int32_t SectorSize() const override { return kSectorSize; }
  int32_t Clusters() const override { return kClusters; }
  int32_t FreeClusters() const override { return volume.FreeClusters(); }
  int64_t Capacity() const override {
    return static_cast<int64_t>(kClusters) * kSectorsPerCluster * kSectorSize;
  }
  const std::vector<std::string>& Notes() const override { return volume.notes; }
  const std::vector<fs::FlaggedMetadata>& Flagged() const override { return volume.flagged; }
  const std::vector<fs::Entry>& Entries() const override { return volume.entries; }

  fs::FileRead Read(disk::View& view, const fs::Entry& entry, uint8_t fill) const override {
    return ReadFile(view, entry, fill);
  }
  fs::FileRead Recover(disk::View& view, const fs::Entry& entry) const override {
    fs::FileRead read;
    if (!entry.deleted) return read;
    const std::string first = fs::ClusterText(entry.firstCluster);
    if (!entry.firstFree) {
      read.missing = "its first cluster " + first +
                     " is another file's now, or no cluster of the disk: nothing recovered";
      return read;
    }
    // A KILL frees the chain in the FAT, so only its first cluster is still
    // known to be the file's.
    fs::Entry own;
    own.chain = {entry.firstCluster};
    own.size = static_cast<int64_t>(kSectorsPerCluster) * kSectorSize;
    read = ReadFile(view, own, 0);
    read.whole = false;
    const std::string lost = "its size and the rest of its chain went with its FAT entries";
    read.missing = "recovered its first cluster " + first + "; " +
                   (read.missing.empty() ? lost : read.missing + ", and " + lost);
    return read;
  }
  std::unique_ptr<fs::Editor> Edit(disk::View& view, bool force) const override;

  fbasic::Volume volume;
};

// Changes planned in memory: a replaced file keeps its chain as far as it
// fits, so that putting a file back as it was changes nothing; a new one
// takes the lowest free clusters. Every refusal comes before anything is
// planned.
class FsEditor final : public fs::Editor {
 public:
  FsEditor(disk::View& view, const fbasic::Volume& volume)
      : reader(view), was(volume), now(volume) {}

  sys::Status Put(const fs::StoredName& name, const std::vector<uint8_t>& bytes,
                  const std::string& kind, fs::Done* done) override;
  sys::Status Remove(const fs::StoredName& name, fs::Done* done) override;
  sys::Status Rename(const fs::StoredName& name, const fs::StoredName& to, fs::Done* done) override;
  sys::Status SetAttribute(const fs::StoredName& name, const std::string& kind, int readOnly,
                           fs::Done* done) override;
  sys::Status Writes(sys::ByteSource& container,
                     std::vector<fs::SectorWrite>* writes) const override;
  const fs::Volume& Now() const override { return now; }

 private:
  // The entry in use named `name`: ok and its index in the entries (-1 for
  // none), or refused where several have the name.
  sys::Status Named(const fs::StoredName& name, int32_t* index) const;
  // True when `entry` reads whole as `bytes` padded to its sectors with
  // zeros, of `attribute`: a put of them would change nothing.
  bool Holds(const fs::Entry& entry, const std::vector<uint8_t>& bytes, int32_t attribute) const;
  // The lowest free cluster whose sectors are all there, not yet taken; -1 for none.
  int32_t FreeCluster(const std::vector<bool>& taken) const;
  // Writes `raw` into the directory, and the entries' chains anew.
  void Store(const fs::Entry& entry);
  void Report(fs::Done::Kind kind, const fs::Entry& entry, fs::Done* done) const;

  uint8_t& FatOf(int32_t cluster) {
    return now.volume.fatSector[static_cast<size_t>(kFatOffset + cluster)];
  }

  disk::View& reader;
  const fbasic::Volume was;           // as it was read
  FsVolume now;                       // as the changes so far leave it
  std::vector<fs::SectorWrite> data;  // the files' sectors
};

sys::Status FsEditor::Named(const fs::StoredName& name, int32_t* index) const {
  *index = -1;
  int count = 0;
  const std::vector<fs::Entry>& entries = now.volume.entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].deleted || entries[i].name != name) continue;
    if (count++ == 0) *index = static_cast<int32_t>(i);
  }
  if (count > 1) {
    return sys::Refused("the image holds " + std::to_string(count) + " files of this name");
  }
  return {};
}

bool FsEditor::Holds(const fs::Entry& entry, const std::vector<uint8_t>& bytes,
                     int32_t attribute) const {
  if (!entry.problem.empty() || entry.attribute != attribute) return false;
  const fs::FileRead read = ReadFile(reader, entry, 0);
  if (!read.whole || read.bytes.size() < bytes.size()) return false;
  // A put pads the last sector with zeros.
  return std::equal(bytes.begin(), bytes.end(), read.bytes.begin()) &&
         std::all_of(read.bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size()),
                     read.bytes.end(), [](uint8_t b) { return b == 0; }) &&
         read.bytes.size() - bytes.size() < static_cast<size_t>(kSectorSize);
}

int32_t FsEditor::FreeCluster(const std::vector<bool>& taken) const {
  std::vector<disk::Extent> sectors;
  // A free cluster that a damaged chain leads to (a stale first cluster, a
  // cut chain's next) may still hold that file's bytes: a put leaves it,
  // so that no other file changes.
  std::vector<bool> named(kClusters, false);
  for (const fs::Entry& entry : now.volume.entries) {
    if (entry.deleted) continue;
    const int32_t next =
        entry.chain.empty() ? entry.firstCluster : now.volume.Fat(entry.chain.back());
    if (next >= 0 && next < kClusters && now.volume.Fat(next) == kFatFree) {
      named[static_cast<size_t>(next)] = true;
    }
  }
  for (int32_t k = 0; k < kClusters; ++k) {
    if (now.volume.Fat(k) != kFatFree || taken[static_cast<size_t>(k)] ||
        named[static_cast<size_t>(k)]) {
      continue;
    }
    // A free cluster whose sectors the image lacks cannot hold a file.
    if (ClusterSectors(reader, k, &sectors)) return k;
  }
  return -1;
}

void FsEditor::Store(const fs::Entry& entry) {
  std::copy(entry.raw.begin(), entry.raw.end(),
            now.volume.directory.begin() + entry.slot * kEntrySize);
  std::vector<fs::Entry>& entries = now.volume.entries;
  auto at = std::find_if(entries.begin(), entries.end(),
                         [&](const fs::Entry& e) { return e.slot >= entry.slot; });
  if (at != entries.end() && at->slot == entry.slot) {
    *at = entry;
  } else {
    entries.insert(at, entry);
  }
  for (fs::Entry& e : entries) {
    e.name.assign(e.raw.begin(), e.raw.begin() + kNameSize);
    e.deleted = e.raw[0] == kEntryDeleted;
    e.attribute = Attribute(e.raw);
    e.kind = AttributeWords(e.attribute);
    e.firstCluster = e.raw[kFirstClusterAt];
  }
  WalkChains(now.volume, &entries);
}

void FsEditor::Report(fs::Done::Kind kind, const fs::Entry& entry, fs::Done* done) const {
  done->kind = kind;
  done->attribute = entry.attribute;
  done->words = AttributeWords(entry.attribute);
  done->chain = entry.chain;
}

sys::Status FsEditor::Put(const fs::StoredName& name, const std::vector<uint8_t>& bytes,
                          const std::string& kind, fs::Done* done) {
  if (name.size() != static_cast<size_t>(kNameSize)) {
    return sys::Refused("not a name the disk can hold");
  }
  int32_t attribute = -1;
  if (sys::Status why = KindAttribute(kind, &attribute); !why.ok()) return why;
  const int64_t sectors = (static_cast<int64_t>(bytes.size()) + kSectorSize - 1) / kSectorSize;
  // A file of no bytes still has its cluster, with no sector of it used.
  const int64_t needed =
      std::max<int64_t>(1, (sectors + kSectorsPerCluster - 1) / kSectorsPerCluster);
  int32_t index = -1;
  if (sys::Status why = Named(name, &index); !why.ok()) return why;

  fs::Entry entry;
  std::vector<int32_t> chain;
  bool endTaken = false;  // the new entry takes the directory's end
  if (index >= 0) {
    entry = now.volume.entries[static_cast<size_t>(index)];
    if (attribute < 0) attribute = entry.attribute;
    if (Holds(entry, bytes, attribute)) {
      Report(fs::Done::Kind::kReplaced, entry, done);
      return {};
    }
    if (!entry.problem.empty()) {
      return sys::Refused("it is damaged on the disk (" + entry.problem + ")");
    }
    chain = entry.chain;
  } else {
    if (attribute < 0) attribute = kKindAttributes[0];
    // A slot never used first (the directory's end), then a deleted one
    // before it; only among the slots the machines' writers fill.
    const int32_t slots = std::min(kWrittenEntries, now.volume.Slots());
    int32_t slot = -1;
    for (const uint8_t mark : {kEntryUnused, kEntryDeleted}) {
      for (int32_t s = 0; s < slots && slot < 0; ++s) {
        if (now.volume.directory[static_cast<size_t>(s * kEntrySize)] == mark) slot = s;
      }
      if (slot >= 0) {
        endTaken = mark == kEntryUnused;
        break;
      }
    }
    if (slot < 0) {
      return sys::Refused("the directory is full (" + std::to_string(slots) + " entries)");
    }
    entry.slot = slot;
    // The bytes beside the fields as the disk's other entries have them
    // (real disks show 0x00 and 0xFF both); as a formatted slot holds them
    // where there is none.
    uint8_t pad = kEntryUnused;
    for (const fs::Entry& other : now.volume.entries) {
      if (!other.deleted) {
        pad = other.raw[kNameSize];
        break;
      }
    }
    entry.raw.assign(kEntrySize, pad);
  }
  std::vector<bool> taken(kClusters, false);
  std::vector<int32_t> freed;
  while (static_cast<int64_t>(chain.size()) > needed) {
    freed.push_back(chain.back());
    chain.pop_back();
  }
  while (static_cast<int64_t>(chain.size()) < needed) {
    const int32_t k = FreeCluster(taken);
    if (k < 0) {
      // Every free cluster it could use is in the chain by now; the others
      // lack sectors on the image or end a damaged chain.
      const int64_t unusable =
          now.volume.FreeClusters() - std::count(taken.begin(), taken.end(), true);
      return sys::Refused("it does not fit: it needs " + Clusters(needed) + ", and the disk has " +
                          Clusters(static_cast<int64_t>(chain.size())) + " for it" +
                          (unusable > 0 ? " (" + Clusters(unusable) +
                                              " more are free, but lack sectors on the image or "
                                              "are where a damaged chain leads)"
                                        : std::string()));
    }
    taken[static_cast<size_t>(k)] = true;
    chain.push_back(k);
  }

  // The FAT and the entry as they become, and where each sector goes,
  // before anything is planned.
  std::vector<uint8_t> fat = now.volume.fatSector;
  const auto fatOf = [&fat](int32_t k) -> uint8_t& {
    return fat[static_cast<size_t>(kFatOffset + k)];
  };
  for (const int32_t k : freed) fatOf(k) = kFatFree;
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    fatOf(chain[i]) = static_cast<uint8_t>(chain[i + 1]);
  // The last cluster's value as real disks show it, kFatLast + 7 for a
  // whole one; kFatLastNone only for a file of no sector.
  const int64_t lastUsed = sectors - (needed - 1) * kSectorsPerCluster;
  fatOf(chain.back()) =
      lastUsed == 0 ? kFatLastNone : static_cast<uint8_t>(kFatLast + lastUsed - 1);
  std::copy(name.begin(), name.end(), entry.raw.begin());
  SetAttributeBytes(attribute, &entry.raw);
  entry.raw[kFirstClusterAt] = static_cast<uint8_t>(chain.front());
  // The directory ends at the slot after: what lay beyond its old end
  // (bytes no machine took as entries) must not become entries now.
  const auto next = static_cast<size_t>((entry.slot + 1) * kEntrySize);
  const bool endMoves =
      endTaken && next < now.volume.directory.size() && now.volume.directory[next] != kEntryUnused;

  std::vector<fs::SectorWrite> writes;
  std::vector<disk::Extent> places;  // the sectors of the cluster that sector s is in
  for (int64_t s = 0; s < sectors; ++s) {
    const int32_t k = chain[static_cast<size_t>(s / kSectorsPerCluster)];
    const auto within = static_cast<size_t>(s % kSectorsPerCluster);
    if (within == 0) ClusterSectors(reader, k, &places);
    if (places.size() <= within) {
      return sys::Refused("cluster " + fs::ClusterText(k) + " lacks its sector " +
                          std::to_string(within + 1));
    }
    const auto from = static_cast<size_t>(s * kSectorSize);
    const size_t count = std::min<size_t>(kSectorSize, bytes.size() - from);
    fs::SectorWrite write{places[within], std::vector<uint8_t>(kSectorSize, 0)};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), count, write.bytes.begin());
    writes.push_back(std::move(write));
  }

  data.insert(data.end(), writes.begin(), writes.end());
  now.volume.fatSector = std::move(fat);
  Store(entry);
  if (endMoves) now.volume.directory[next] = kEntryUnused;
  const auto stored = std::find_if(now.volume.entries.begin(), now.volume.entries.end(),
                                   [&](const fs::Entry& e) { return e.slot == entry.slot; });
  Report(index >= 0 ? fs::Done::Kind::kReplaced : fs::Done::Kind::kAdded, *stored, done);
  return {};
}

sys::Status FsEditor::Remove(const fs::StoredName& name, fs::Done* done) {
  int32_t index = -1;
  if (sys::Status why = Named(name, &index); !why.ok()) return why;
  if (index < 0) return sys::Refused("no such file on the disk");
  fs::Entry entry = now.volume.entries[static_cast<size_t>(index)];
  // Freeing a cluster that another file's chain reaches would take it from that file.
  if (!entry.shared.empty()) {
    return sys::Refused("it is damaged on the disk (" + entry.problem + ")");
  }
  for (const int32_t k : entry.chain) FatOf(k) = kFatFree;
  Report(fs::Done::Kind::kRemoved, entry, done);
  entry.raw[0] = kEntryDeleted;
  Store(entry);
  return {};
}

sys::Status FsEditor::Rename(const fs::StoredName& name, const fs::StoredName& to, fs::Done* done) {
  int32_t index = -1;
  if (sys::Status why = Named(name, &index); !why.ok()) return why;
  if (index < 0) return sys::Refused("no such file on the disk");
  if (to.size() != static_cast<size_t>(kNameSize)) {
    return sys::Refused("not a name the disk can hold");
  }
  int32_t taken = -1;
  if (!Named(to, &taken).ok() || taken >= 0) {
    return sys::Refused("the disk holds a file of the new name already");
  }
  fs::Entry entry = now.volume.entries[static_cast<size_t>(index)];
  std::copy(to.begin(), to.end(), entry.raw.begin());
  Store(entry);
  Report(fs::Done::Kind::kChanged, now.volume.entries[static_cast<size_t>(index)], done);
  return {};
}

sys::Status FsEditor::SetAttribute(const fs::StoredName& name, const std::string& kind,
                                   int readOnly, fs::Done* done) {
  int32_t index = -1;
  if (sys::Status why = Named(name, &index); !why.ok()) return why;
  if (index < 0) return sys::Refused("no such file on the disk");
  if (readOnly == 1) return sys::Refused("F-BASIC keeps no read-only mark for a file");
  int32_t attribute = -1;
  if (sys::Status why = KindAttribute(kind, &attribute); !why.ok()) return why;
  fs::Entry entry = now.volume.entries[static_cast<size_t>(index)];
  if (attribute >= 0 && attribute != entry.attribute) {
    SetAttributeBytes(attribute, &entry.raw);
    Store(entry);
  }
  Report(fs::Done::Kind::kChanged, now.volume.entries[static_cast<size_t>(index)], done);
  return {};
}

sys::Status FsEditor::Writes(sys::ByteSource& container, std::vector<fs::SectorWrite>* out) const {
  std::vector<fs::SectorWrite>& writes = *out;
  writes.clear();
  for (const fs::SectorWrite& write : data) {
    // Each sector was found by the reader, so it lies within the container.
    std::vector<uint8_t> there(kSectorSize);
    int error = 0;
    if (container.ReadAt(write.where.position, there.data(), kSectorSize, &error) != kSectorSize) {
      writes.clear();
      return {sys::Status::Kind::kFailed, error != 0 ? error : EIO, ""};
    }
    if (there != write.bytes) writes.push_back(write);
  }
  const std::vector<uint8_t>& dir = now.volume.directory;
  for (size_t s = 0; s < now.volume.directoryWhere.size(); ++s) {
    const auto from = static_cast<std::ptrdiff_t>(s * kSectorSize);
    if (std::equal(dir.begin() + from, dir.begin() + from + kSectorSize,
                   was.directory.begin() + from)) {
      continue;
    }
    writes.push_back({now.volume.directoryWhere[s],
                      std::vector<uint8_t>(dir.begin() + from, dir.begin() + from + kSectorSize)});
  }
  if (now.volume.fatSector != was.fatSector) {
    writes.push_back({now.volume.fatWhere, now.volume.fatSector});
  }
  return {};
}

std::unique_ptr<fs::Editor> FsVolume::Edit(disk::View& view, bool) const {
  // F-BASIC keeps no read-only mark: there is nothing for force to lift.
  return std::make_unique<FsEditor>(view, volume);
}

sys::Status Open(disk::View& view, std::unique_ptr<fs::Volume>* out) {
  fbasic::Volume volume;
  if (sys::Status why = ReadVolume(view, &volume); !why.ok()) return why;
  *out = std::make_unique<FsVolume>(std::move(volume));
  return {};
}

}  // namespace

const fs::FileSystem& FileSystem() {
  static const fs::FileSystem row = {
      .name = "fbasic",
      .title = "F-BASIC",
      .kind = "F-BASIC disk",
      .kinds = {kKinds[0], kKinds[1], kKinds[2], kKinds[3], kKinds[4]},
      // Tokenised BASIC cannot be told from machine code by its bytes.
      .binaryKind = kKinds[4],
      .open = Open,
      .hostName = HostName,
      .storedName = StoredName,
      // The machines keep lower-case names as typed: names match as stored.
      .foldsCase = false,
  };
  return row;
}

}  // namespace fbasic

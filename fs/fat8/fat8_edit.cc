#include "fs/fat8/fat8_edit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fat8 {
namespace {

std::string Clusters(int64_t count) {
  return std::to_string(count) + (count == 1 ? " cluster" : " clusters");
}

// The attribute a file gets: `was` with the kind bits of `attribute`, or
// `was` as it is for -1.
uint8_t KindKept(uint8_t was, int attribute) {
  if (attribute < 0) return was;
  return static_cast<uint8_t>((was & ~(kAttrBasic | kAttrMachine)) | attribute);
}

}  // namespace

sys::Status Editor::Named(const Name& name, int32_t* index) const {
  *index = -1;
  int count = 0;
  const Entry* found = now.Find(name, &count);
  if (count > 1) {
    return sys::Refused("the image holds " + std::to_string(count) + " files of this name");
  }
  if (found != nullptr) *index = static_cast<int32_t>(found - now.entries.data());
  return {};
}

sys::Status Editor::Unlocked(const Entry& entry) const {
  if ((entry.Attribute() & kAttrReadOnly) == 0 || forced) return {};
  return sys::Refused("it is read-only on the disk (--force lifts that)");
}

bool Editor::Holds(const Entry& entry, const std::vector<uint8_t>& bytes, uint8_t attribute) const {
  if (!entry.problem.empty() || entry.Attribute() != attribute) return false;
  const FileRead read = ReadFile(reader, now, entry);
  if (!read.whole || read.bytes.size() < bytes.size()) return false;
  // A put pads the last sector with zeros.
  return std::equal(bytes.begin(), bytes.end(), read.bytes.begin()) &&
         std::all_of(read.bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size()),
                     read.bytes.end(), [](uint8_t b) { return b == 0; }) &&
         read.bytes.size() - bytes.size() < static_cast<size_t>(kSectorSize);
}

int32_t Editor::FreeCluster(const std::vector<bool>& taken) const {
  std::vector<disk::Extent> sectors;
  const int32_t clusters = now.layout->Clusters();
  // A free cluster that a damaged chain leads to (a stale first cluster, a
  // cut chain's next) may still hold that file's bytes: a put leaves it,
  // so that no other file changes.
  std::vector<bool> named(static_cast<size_t>(clusters), false);
  for (const Entry& entry : now.entries) {
    if (entry.Deleted()) continue;
    const int32_t next = entry.chain.empty() ? entry.FirstCluster() : now.fat[entry.chain.back()];
    if (next < clusters && now.fat[next] == kFatFree) named[static_cast<size_t>(next)] = true;
  }
  for (int32_t k = 0; k < clusters; ++k) {
    if (now.fat[k] != kFatFree || taken[k] || named[static_cast<size_t>(k)]) continue;
    // A free cluster whose sectors the image lacks cannot hold a file.
    if (ClusterSectors(reader, now, k, &sectors)) return k;
  }
  return -1;
}

sys::Status Editor::Put(const Name& name, const std::vector<uint8_t>& bytes, int attribute,
                        Done* done) {
  const Layout& layout = *now.layout;
  const int64_t perCluster = layout.SectorsPerCluster();
  const int64_t sectors = (static_cast<int64_t>(bytes.size()) + kSectorSize - 1) / kSectorSize;
  // A file of no bytes still has its cluster, with no sector of it used.
  const int64_t needed = std::max<int64_t>(1, (sectors + perCluster - 1) / perCluster);
  int32_t index = -1;
  if (sys::Status why = Named(name, &index); !why.ok()) return why;
  if (index >= 0) {
    const Entry& held = now.entries[static_cast<size_t>(index)];
    const uint8_t kept = KindKept(held.Attribute(), attribute);
    // A read-only file put back as it is changes nothing, so nothing refuses it.
    if (Holds(held, bytes, kept)) {
      done->kind = Done::Kind::kReplaced;
      done->attribute = kept;
      done->chain = held.chain;
      return {};
    }
    if (sys::Status why = Unlocked(held); !why.ok()) return why;
  }

  Entry entry;
  std::vector<uint8_t> chain;
  bool endTaken = false;  // the new entry takes the directory's end
  if (index >= 0) {
    entry = now.entries[static_cast<size_t>(index)];
    if (!entry.problem.empty()) {
      return sys::Refused("it is damaged on the disk (" + entry.problem + ")");
    }
    chain = entry.chain;
  } else {
    // A slot never used first (the directory's end), then a deleted one
    // before it.
    int32_t slot = -1;
    for (const uint8_t mark : {kEntryUnused, kEntryDeleted}) {
      for (int32_t s = 0; s < layout.Entries() && slot < 0; ++s) {
        if (now.meta[static_cast<size_t>(s * kEntrySize)] == mark) slot = s;
      }
      if (slot >= 0) {
        endTaken = mark == kEntryUnused;
        break;
      }
    }
    if (slot < 0) {
      return sys::Refused("the directory is full (" + std::to_string(layout.Entries()) +
                          " entries)");
    }
    entry.slot = slot;
    std::copy_n(now.meta.begin() + slot * kEntrySize, kEntrySize, entry.raw.begin());
  }

  std::vector<bool> taken(static_cast<size_t>(layout.Clusters()), false);
  std::vector<uint8_t> freed;
  while (static_cast<int64_t>(chain.size()) > needed) {
    freed.push_back(chain.back());
    chain.pop_back();
  }
  while (static_cast<int64_t>(chain.size()) < needed) {
    const int32_t k = FreeCluster(taken);
    if (k < 0) {
      // Every free cluster it could use is in the chain by now; the others
      // lack sectors on the image or end a damaged chain.
      const int64_t unusable = now.FreeClusters() - std::count(taken.begin(), taken.end(), true);
      return sys::Refused("it does not fit: it needs " + Clusters(needed) + ", and the disk has " +
                          Clusters(static_cast<int64_t>(chain.size())) + " for it" +
                          (unusable > 0 ? " (" + Clusters(unusable) +
                                              " more are free, but lack sectors on the image or "
                                              "are where a damaged chain leads)"
                                        : std::string()));
    }
    taken[static_cast<size_t>(k)] = true;
    chain.push_back(static_cast<uint8_t>(k));
  }

  // Where each sector goes, before anything is planned.
  std::vector<SectorWrite> writes;
  std::vector<disk::Extent> places;  // the sectors of the cluster that sector s is in
  for (int64_t s = 0; s < sectors; ++s) {
    const uint8_t k = chain[static_cast<size_t>(s / perCluster)];
    const auto within = static_cast<size_t>(s % perCluster);
    if (within == 0) ClusterSectors(reader, now, k, &places);
    if (places.size() <= within) {
      return sys::Refused("cluster " + fs::ClusterText(k) + " lacks its sector " +
                          std::to_string(within + 1));
    }
    SectorWrite write{places[within], {}};
    const auto from = static_cast<size_t>(s * kSectorSize);
    const size_t count = std::min<size_t>(kSectorSize, bytes.size() - from);
    std::memcpy(write.bytes.data(), bytes.data() + from, count);
    writes.push_back(write);
  }

  data.insert(data.end(), writes.begin(), writes.end());
  for (const uint8_t k : freed) now.fat[k] = kFatFree;
  for (size_t i = 0; i + 1 < chain.size(); ++i) now.fat[chain[i]] = chain[i + 1];
  const int64_t lastUsed = sectors - (needed - 1) * perCluster;
  now.fat[chain.back()] = static_cast<uint8_t>(kFatLast + lastUsed);

  const uint8_t kept = KindKept(index >= 0 ? entry.Attribute() : 0, attribute);
  std::copy(name.begin(), name.end(), entry.raw.begin());
  entry.raw[9] = kept;
  entry.raw[10] = chain.front();
  entry.chain = chain;
  entry.lastSectors = static_cast<int32_t>(lastUsed);
  entry.problem.clear();
  std::copy(entry.raw.begin(), entry.raw.end(), now.meta.begin() + entry.slot * kEntrySize);
  // The directory ends at the slot after: what lay beyond its old end
  // (bytes no machine took as entries) must not become entries now.
  const auto next = static_cast<size_t>((entry.slot + 1) * kEntrySize);
  if (endTaken && entry.slot + 1 < layout.Entries() && now.meta[next] != kEntryUnused) {
    now.meta[next] = kEntryUnused;
  }
  if (index >= 0) {
    now.entries[static_cast<size_t>(index)] = entry;
  } else {
    // Its slot may have held a deleted entry, which it takes the place of.
    auto at = std::find_if(now.entries.begin(), now.entries.end(),
                           [&](const Entry& e) { return e.slot >= entry.slot; });
    if (at != now.entries.end() && at->slot == entry.slot) {
      *at = entry;
    } else {
      now.entries.insert(at, entry);
    }
  }
  done->kind = index >= 0 ? Done::Kind::kReplaced : Done::Kind::kAdded;
  done->attribute = kept;
  done->chain = chain;
  return {};
}

sys::Status Editor::Remove(const Name& name, Done* done) {
  int32_t index = -1;
  if (sys::Status why = Named(name, &index); !why.ok()) return why;
  if (index < 0) return sys::Refused("no such file on the disk");
  if (sys::Status why = Unlocked(now.entries[static_cast<size_t>(index)]); !why.ok()) return why;
  Entry& entry = now.entries[static_cast<size_t>(index)];
  // Freeing a cluster that another file's chain reaches would take it from that file.
  if (!entry.shared.empty()) {
    return sys::Refused("it is damaged on the disk (" + entry.problem + ")");
  }
  for (const uint8_t k : entry.chain) now.fat[k] = kFatFree;
  entry.raw[0] = kEntryDeleted;
  now.meta[static_cast<size_t>(entry.slot * kEntrySize)] = kEntryDeleted;
  done->kind = Done::Kind::kRemoved;
  done->attribute = entry.Attribute();
  done->chain = entry.chain;
  entry.chain.clear();
  return {};
}

sys::Status Editor::Rename(const Name& name, const Name& to, Done* done) {
  int32_t index = -1;
  if (sys::Status why = Named(name, &index); !why.ok()) return why;
  if (index < 0) return sys::Refused("no such file on the disk");
  int32_t taken = -1;
  if (!Named(to, &taken).ok() || taken >= 0) {
    return sys::Refused("the disk holds a file of the new name already");
  }
  Entry& entry = now.entries[static_cast<size_t>(index)];
  if (sys::Status why = Unlocked(entry); !why.ok()) return why;
  std::copy(to.begin(), to.end(), entry.raw.begin());
  std::copy(to.begin(), to.end(), now.meta.begin() + entry.slot * kEntrySize);
  done->kind = Done::Kind::kChanged;
  done->attribute = entry.Attribute();
  done->chain = entry.chain;
  return {};
}

sys::Status Editor::SetAttribute(const Name& name, int kind, int readOnly, Done* done) {
  int32_t index = -1;
  if (sys::Status why = Named(name, &index); !why.ok()) return why;
  if (index < 0) return sys::Refused("no such file on the disk");
  Entry& entry = now.entries[static_cast<size_t>(index)];
  uint8_t attribute = KindKept(entry.Attribute(), kind);
  if (readOnly == 1) attribute |= kAttrReadOnly;
  if (readOnly == 0) attribute &= static_cast<uint8_t>(~kAttrReadOnly);
  entry.raw[9] = attribute;
  now.meta[static_cast<size_t>(entry.slot * kEntrySize + 9)] = attribute;
  done->kind = Done::Kind::kChanged;
  done->attribute = attribute;
  done->chain = entry.chain;
  return {};
}

sys::Status Editor::Writes(sys::ByteSource& container, std::vector<SectorWrite>* out) const {
  const Layout& layout = *now.layout;
  std::vector<SectorWrite>& writes = *out;
  writes.clear();
  for (const SectorWrite& write : data) {
    // Each sector was found by the reader, so it lies within the container.
    std::array<uint8_t, kSectorSize> there;
    int error = 0;
    if (container.ReadAt(write.where.position, there.data(), kSectorSize, &error) != kSectorSize) {
      writes.clear();
      return {sys::Status::Kind::kFailed, error != 0 ? error : EIO, ""};
    }
    if (there != write.bytes) writes.push_back(write);
  }
  const auto sectorBytes = [](const std::vector<uint8_t>& meta, int32_t r) {
    return meta.begin() + (r - 1) * kSectorSize;
  };
  for (int32_t r = 1; r <= layout.DirectorySectors(); ++r) {
    if (std::equal(sectorBytes(now.meta, r), sectorBytes(now.meta, r) + kSectorSize,
                   sectorBytes(was.meta, r))) {
      continue;
    }
    SectorWrite write{now.metaSectors[static_cast<size_t>(r - 1)], {}};
    std::copy_n(sectorBytes(now.meta, r), kSectorSize, write.bytes.begin());
    writes.push_back(write);
  }
  // The copies are written equal, each past its clusters as it was, once
  // anything changes; a copy that differed is left as it is otherwise.
  if (writes.empty() && now.fat == was.fat) return {};
  for (int32_t r = layout.sectors - 2; r <= layout.sectors; ++r) {
    SectorWrite write{now.metaSectors[static_cast<size_t>(r - 1)], {}};
    std::copy_n(sectorBytes(was.meta, r), kSectorSize, write.bytes.begin());
    std::copy(now.fat.begin(), now.fat.end(), write.bytes.begin());
    if (!std::equal(write.bytes.begin(), write.bytes.end(), sectorBytes(was.meta, r))) {
      writes.push_back(write);
    }
  }
  return {};
}

}  // namespace fat8

#include "fs/hu/hu_edit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hu {
namespace {

std::string Clusters(int64_t count) {
  return std::to_string(count) + (count == 1 ? " cluster" : " clusters");
}

// The mode a file gets: `was` with the kind bits of `kind`, or `was` as it
// is for -1.
uint8_t KindKept(uint8_t was, int kind) {
  if (kind < 0) return was;
  return static_cast<uint8_t>((was & ~(kModeBinary | kModeBasic | kModeAscii)) | kind);
}

// True when `bytes` end at their first end mark: an ASCII file that records
// 0 bytes reads as them.
bool EndsAtMark(const std::vector<uint8_t>& bytes) {
  return !bytes.empty() && std::find(bytes.begin(), bytes.end(), 0x1A) == bytes.end() - 1;
}

void SetFirstCluster(int32_t k, Entry* entry) {
  entry->raw[0x1D] = static_cast<uint8_t>(k >> 14 & 0x7F);
  entry->raw[0x1E] = static_cast<uint8_t>(k & 0x7F);
  entry->raw[0x1F] = static_cast<uint8_t>(k >> 7 & 0x7F);
}

}  // namespace

sys::Status Editor::Named(const Name& name, int32_t parent, int32_t* index) const {
  *index = -1;
  if (now.DirectoryAt(parent) == nullptr) return sys::Refused("no such folder on the disk");
  int count = 0;
  const Entry* found = now.Find(name, &count, parent);
  if (count > 1) {
    return sys::Refused("the directory holds " + std::to_string(count) + " files of this name");
  }
  if (found != nullptr) *index = static_cast<int32_t>(found - now.entries.data());
  return {};
}

sys::Status Editor::Unlocked(const Entry& entry) const {
  if ((entry.Mode() & kModeReadOnly) == 0 || forced) return {};
  return sys::Refused("it is read-only on the disk (--force lifts that)");
}

bool Editor::Sound(int32_t logical, uint8_t* bytes, disk::Extent* where) const {
  const disk::RunRead read = ReadLogical(reader, *now.layout, logical, bytes);
  if (read.read < kSectorSize || read.error != 0 || !read.flagged.empty()) return false;
  *where = read.pieces.front();
  return true;
}

int32_t Editor::FreeCluster(const std::vector<bool>& taken) const {
  uint8_t bytes[kSectorSize];
  disk::Extent where{};
  // A free cluster that a damaged chain leads to may still hold that
  // file's bytes: a put leaves it, so that no other file changes.
  std::vector<bool> named(static_cast<size_t>(now.layout->clusters), false);
  for (const Entry& entry : now.entries) {
    if (!entry.Deleted() && entry.strayCluster >= 0) {
      named[static_cast<size_t>(entry.strayCluster)] = true;
    }
  }
  for (int32_t k = now.layout->reserved; k < now.layout->clusters; ++k) {
    if (!now.Free(k) || taken[static_cast<size_t>(k)] || named[static_cast<size_t>(k)]) continue;
    // A free cluster whose sectors the image lacks cannot hold a file.
    bool whole = true;
    for (int32_t s = 0; s < kClusterSectors && whole; ++s) {
      whole = Sound(k * kClusterSectors + s, bytes, &where);
    }
    if (whole) return k;
  }
  return -1;
}

void Editor::Store(const Entry& entry) {
  std::copy(entry.raw.begin(), entry.raw.end(),
            now.DirectoryAt(entry.parent)->bytes.begin() + entry.slot * kEntrySize);
}

sys::Status Editor::Put(const Name& name, const std::vector<uint8_t>& bytes, int kind, Done* done,
                        int32_t parent) {
  // Given addresses hold for this put alone, refused or not.
  const int32_t load = nextLoad;
  const int32_t exec = nextExec;
  nextLoad = nextExec = -1;
  const Layout& layout = *now.layout;
  int32_t index = -1;
  if (sys::Status why = Named(name, parent, &index); !why.ok()) return why;
  std::vector<uint8_t>& directory = now.DirectoryAt(parent)->bytes;
  const Entry* held = index >= 0 ? &now.entries[static_cast<size_t>(index)] : nullptr;
  if (held != nullptr) {
    const uint8_t kept = KindKept(held->Mode(), kind);
    // A file put back as it is changes nothing, so nothing refuses it.
    const bool addressesKept =
        (load < 0 || load == held->Load()) && (exec < 0 || exec == held->Exec());
    if (held->problem.empty() && kept == held->Mode() && addressesKept) {
      const FileRead read = ReadFile(reader, now, *held);
      if (read.whole && read.bytes == bytes) {
        done->kind = Done::Kind::kReplaced;
        done->mode = kept;
        done->chain = held->chain;
        return {};
      }
    }
    if (sys::Status why = Unlocked(*held); !why.ok()) return why;
    if (held->IsDirectory()) return sys::Refused("it is a directory on the disk");
    if (!held->problem.empty()) {
      return sys::Refused("it is damaged on the disk (" + held->problem + ")");
    }
  }
  const uint8_t mode = KindKept(held != nullptr ? held->Mode() : kModeAscii, kind);
  // The size it records: its bytes, or 0 for an ASCII file read to its end
  // mark where the one it replaces recorded 0 or its bytes are more than an
  // entry records.
  const bool ascii = (mode & (kModeAscii | kModeDirectory)) == kModeAscii;
  const bool toMark =
      ascii && EndsAtMark(bytes) &&
      ((held != nullptr && held->Size() == 0) || bytes.size() > static_cast<size_t>(kMaxSize));
  // A size of 0 is how an ASCII file says "read me to my end mark".
  if (ascii && bytes.empty()) {
    return sys::Refused(
        "an ASCII file of no bytes would read as far as the end mark after it: give it the "
        "mark (0x1A) or another kind");
  }
  if (!toMark && bytes.size() > static_cast<size_t>(kMaxSize)) {
    return sys::Refused("it is larger than the " + std::to_string(kMaxSize) +
                        " bytes an entry records");
  }
  const int64_t sectors = (static_cast<int64_t>(bytes.size()) + kSectorSize - 1) / kSectorSize;
  // A file of no bytes still has its cluster, with its first sector marked used.
  const int64_t needed = std::max<int64_t>(1, (sectors + kClusterSectors - 1) / kClusterSectors);

  Entry entry;
  bool endTaken = false;  // the new entry takes the directory's end
  if (held != nullptr) {
    entry = *held;
  } else {
    // A slot at the directory's end first, then a deleted one before it,
    // which keeps deleted files recoverable while there is room.
    int32_t slot = -1;
    for (const uint8_t mark : {kEntryEnd, kEntryDeleted}) {
      for (int32_t s = 0; s < kDirectoryEntries && slot < 0; ++s) {
        if (directory[static_cast<size_t>(s * kEntrySize)] == mark) slot = s;
      }
      if (slot >= 0) {
        endTaken = mark == kEntryEnd;
        break;
      }
    }
    if (slot < 0) {
      return sys::Refused("the directory is full (" + std::to_string(kDirectoryEntries) +
                          " entries)");
    }
    entry.slot = slot;
    entry.parent = parent;
    // Its folder, as the entry that holds the directory gives it.
    for (const Entry& holder : now.entries) {
      if (parent >= 0 && !holder.Deleted() && holder.IsDirectory() && !holder.chain.empty() &&
          holder.chain.front() == parent && holder.problem.empty()) {
        const Name named = holder.Name();
        const std::string host = HostName(named);
        entry.folder = holder.folder.empty() ? host : holder.folder + "/" + host;
        entry.storedFolder = holder.storedFolder + std::string(named.begin(), named.end());
        break;
      }
    }
    entry.raw.fill(0);
    entry.raw[0x11] = ' ';  // no password
    std::copy(nextStamp.bytes.begin(), nextStamp.bytes.end(), entry.raw.begin() + 0x18);
  }

  std::vector<int32_t> chain = entry.chain;
  const std::vector<int32_t> oldChain = entry.chain;
  const int64_t oldSectors =
      held != nullptr ? ChainBytes(oldChain.size(), entry.lastSectors) / kSectorSize : 0;
  std::vector<bool> taken(static_cast<size_t>(layout.clusters), false);
  std::vector<int32_t> freed;
  while (static_cast<int64_t>(chain.size()) > needed) {
    freed.push_back(chain.back());
    chain.pop_back();
  }
  while (static_cast<int64_t>(chain.size()) < needed) {
    const int32_t k = FreeCluster(taken);
    if (k < 0) {
      const int64_t unusable = now.FreeClusters() - std::count(taken.begin(), taken.end(), true);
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

  // Where each sector goes, before anything is planned. The last sector's
  // bytes past the file's end stay as they are where the file had that
  // sector before, and are zeros in a sector new to it.
  std::vector<fs::SectorWrite> writes;
  for (int64_t s = 0; s < sectors; ++s) {
    const size_t at = static_cast<size_t>(s / kClusterSectors);
    const int32_t k = chain[at];
    const auto logical = static_cast<int32_t>(k * kClusterSectors + s % kClusterSectors);
    fs::SectorWrite write{{}, std::vector<uint8_t>(kSectorSize, 0)};
    if (!Sound(logical, write.bytes.data(), &write.where)) {
      return sys::Refused("cluster " + fs::ClusterText(k) + " lacks its sector " +
                          std::to_string(s % kClusterSectors + 1) +
                          " on the image, or it is flagged");
    }
    const bool ownedBefore = at < oldChain.size() && oldChain[at] == k && s < oldSectors;
    const auto from = static_cast<size_t>(s * kSectorSize);
    const size_t count = std::min<size_t>(kSectorSize, bytes.size() - from);
    if (!ownedBefore) std::fill(write.bytes.begin(), write.bytes.end(), 0);
    std::memcpy(write.bytes.data(), bytes.data() + from, count);
    writes.push_back(std::move(write));
  }

  data.insert(data.end(), writes.begin(), writes.end());
  for (const int32_t k : freed) {
    now.low[static_cast<size_t>(k)] = 0;
    now.high[static_cast<size_t>(k)] = 0;
  }
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    now.low[static_cast<size_t>(chain[i])] = static_cast<uint8_t>(chain[i + 1] & 0x7F);
    now.high[static_cast<size_t>(chain[i])] = static_cast<uint8_t>(chain[i + 1] >> 7);
  }
  const int64_t lastUsed = std::max<int64_t>(1, sectors - (needed - 1) * kClusterSectors);
  now.low[static_cast<size_t>(chain.back())] = static_cast<uint8_t>(kFatLast + lastUsed - 1);
  now.high[static_cast<size_t>(chain.back())] = 0;

  entry.raw[0] = mode;
  std::copy(name.begin(), name.end(), entry.raw.begin() + 1);
  const size_t recorded = toMark ? 0 : bytes.size();
  entry.raw[0x12] = static_cast<uint8_t>(recorded & 0xFF);
  entry.raw[0x13] = static_cast<uint8_t>(recorded >> 8 & 0xFF);
  SetFirstCluster(chain.front(), &entry);
  for (const auto& [address, at] : {std::pair{load, 0x14}, std::pair{exec, 0x16}}) {
    if (address < 0) continue;
    entry.raw[static_cast<size_t>(at)] = static_cast<uint8_t>(address & 0xFF);
    entry.raw[static_cast<size_t>(at + 1)] = static_cast<uint8_t>(address >> 8 & 0xFF);
  }
  entry.chain = chain;
  entry.lastSectors = static_cast<int32_t>(lastUsed);
  entry.bytes = static_cast<int64_t>(bytes.size());
  entry.problem.clear();
  Store(entry);
  // The directory ends at the slot after: what lay beyond its old end
  // (bytes no machine took as entries) must not become entries now.
  const auto next = static_cast<size_t>((entry.slot + 1) * kEntrySize);
  if (endTaken && entry.slot + 1 < kDirectoryEntries && directory[next] != kEntryEnd) {
    directory[next] = kEntryEnd;
  }
  if (held != nullptr) {
    now.entries[static_cast<size_t>(index)] = entry;
  } else {
    // Its slot may have held a deleted entry of its directory, which it
    // takes the place of; otherwise it goes after the last of its directory.
    auto at = std::find_if(now.entries.begin(), now.entries.end(), [&](const Entry& e) {
      return e.parent == parent && e.slot == entry.slot;
    });
    if (at == now.entries.end()) {
      at = now.entries.end();
      for (auto e = now.entries.begin(); e != now.entries.end(); ++e) {
        if (e->parent == parent && e->slot < entry.slot) at = e + 1;
      }
      if (at == now.entries.end() && parent >= 0) {
        at = std::find_if(now.entries.begin(), now.entries.end(), [&](const Entry& e) {
          return e.IsDirectory() && !e.chain.empty() && e.chain.front() == parent;
        });
        if (at != now.entries.end()) ++at;
      }
    }
    if (at != now.entries.end() && at->parent == parent && at->slot == entry.slot) {
      *at = entry;
    } else {
      now.entries.insert(at, entry);
    }
  }
  done->kind = held != nullptr ? Done::Kind::kReplaced : Done::Kind::kAdded;
  done->mode = mode;
  done->chain = chain;
  return {};
}

sys::Status Editor::Remove(const Name& name, Done* done, int32_t parent) {
  int32_t index = -1;
  if (sys::Status why = Named(name, parent, &index); !why.ok()) return why;
  if (index < 0) return sys::Refused("no such file on the disk");
  Entry& entry = now.entries[static_cast<size_t>(index)];
  if (sys::Status why = Unlocked(entry); !why.ok()) return why;
  if (entry.IsDirectory()) return sys::Refused("it is a directory on the disk");
  // Freeing a cluster that another entry's chain reaches would take it from that one.
  if (!entry.shared.empty()) {
    return sys::Refused("it is damaged on the disk (" + entry.problem + ")");
  }
  for (const int32_t k : entry.chain) {
    now.low[static_cast<size_t>(k)] = 0;
    now.high[static_cast<size_t>(k)] = 0;
  }
  done->mode = entry.Mode();
  entry.raw[0] = kEntryDeleted;
  Store(entry);
  done->kind = Done::Kind::kRemoved;
  done->chain = entry.chain;
  entry.chain.clear();
  return {};
}

sys::Status Editor::Rename(const Name& name, const Name& to, Done* done, int32_t parent) {
  int32_t index = -1;
  if (sys::Status why = Named(name, parent, &index); !why.ok()) return why;
  if (index < 0) return sys::Refused("no such file on the disk");
  int32_t taken = -1;
  if (!Named(to, parent, &taken).ok() || taken >= 0) {
    return sys::Refused("the disk holds a file of the new name already");
  }
  Entry& entry = now.entries[static_cast<size_t>(index)];
  if (sys::Status why = Unlocked(entry); !why.ok()) return why;
  std::copy(to.begin(), to.end(), entry.raw.begin() + 1);
  Store(entry);
  done->kind = Done::Kind::kChanged;
  done->mode = entry.Mode();
  done->chain = entry.chain;
  return {};
}

sys::Status Editor::SetAttribute(const Name& name, int kind, int readOnly, Done* done,
                                 int32_t parent) {
  int32_t index = -1;
  if (sys::Status why = Named(name, parent, &index); !why.ok()) return why;
  if (index < 0) return sys::Refused("no such file on the disk");
  Entry& entry = now.entries[static_cast<size_t>(index)];
  if (entry.IsDirectory() && kind >= 0) return sys::Refused("it is a directory on the disk");
  uint8_t mode = KindKept(entry.Mode(), kind);
  if (readOnly == 1) mode |= kModeReadOnly;
  if (readOnly == 0) mode &= static_cast<uint8_t>(~kModeReadOnly);
  // The file's bytes are read by its kind: an ASCII file that records 0
  // bytes would read otherwise as another kind, and the other way.
  if (entry.Size() == 0 && ((mode ^ entry.Mode()) & kModeAscii) != 0 && entry.bytes > 0) {
    return sys::Refused("it records no size, which only an ASCII file's bytes read by");
  }
  entry.raw[0] = mode;
  Store(entry);
  done->kind = Done::Kind::kChanged;
  done->mode = mode;
  done->chain = entry.chain;
  return {};
}

sys::Status Editor::Writes(sys::ByteSource& container, std::vector<fs::SectorWrite>* out) const {
  const Layout& layout = *now.layout;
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
  for (size_t d = 0; d < now.directories.size(); ++d) {
    const Volume::Directory& is = now.directories[d];
    const Volume::Directory& had = was.directories[d];
    for (int32_t r = 0; r < kDirectorySectors; ++r) {
      const auto from = is.bytes.begin() + r * kSectorSize;
      if (std::equal(from, from + kSectorSize, had.bytes.begin() + r * kSectorSize)) continue;
      writes.push_back({is.places[static_cast<size_t>(r)], {from, from + kSectorSize}});
    }
  }
  // Both halves of each FAT sector from the one table; what lies past the
  // disk's clusters stays as it was.
  std::vector<uint8_t> fat = was.fatBytes;
  for (int32_t k = 0; k < layout.clusters; ++k) {
    const auto at =
        static_cast<size_t>(k / kClustersPerFatSector * kSectorSize + k % kClustersPerFatSector);
    fat[at] = now.low[static_cast<size_t>(k)];
    fat[at + kClustersPerFatSector] = now.high[static_cast<size_t>(k)];
  }
  for (int32_t s = 0; s < layout.fatSectors; ++s) {
    const auto from = fat.begin() + s * kSectorSize;
    if (std::equal(from, from + kSectorSize, was.fatBytes.begin() + s * kSectorSize)) continue;
    writes.push_back({now.fatPlaces[static_cast<size_t>(s)], {from, from + kSectorSize}});
  }
  return {};
}

}  // namespace hu

/*
 * Edits a FAT12 volume in memory and then lists the sectors that must change, without writing any
 * itself. Put, Remove, Rename and SetAttribute look an entry up in `now`, change a copy of it, and
 * store it into sector copies kept in `sectors`; changed cluster links go into now.fat. After a
 * successful store, Refresh walks the directories again over those copies, so that the next edit
 * sees the result. Writes comes last: it compares the sector copies with the container and packs
 * now.fat into each FAT copy.
 */
#include "fs/fat12/fat12_edit.h"

#include <algorithm>
#include <cerrno>

#include "fs/fat12/fat12_names.h"

namespace fat12 {
namespace {

std::string Clusters(int64_t count) {
  return std::to_string(count) + (count == 1 ? " cluster" : " clusters");
}

// Stores the low 16 bits, low byte first; higher bits are dropped, so a 32-bit size takes two
// calls.
void PutLe16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// Two 12-bit entries share three bytes, so the neighbour's half of the middle byte has to be kept.
// Value 0xABC for entry 4 puts 0xBC in byte 6 and 0xA in the low half of byte 7; for entry 5 it
// puts 0xC in the high half of byte 7 and 0xAB in byte 8.
void SetFatValue(std::vector<uint8_t>* bytes, int32_t k, int32_t value) {
  const size_t at = static_cast<size_t>(k) * 3 / 2;
  // The buffer may end before the last cluster's entry, as FatSectorsUsed is capped at the copy's
  // size; an entry whose two bytes do not both fit is left out.
  if (at + 1 >= bytes->size()) return;
  uint8_t* p = bytes->data() + at;
  if ((k & 1) != 0) {
    p[0] = static_cast<uint8_t>((p[0] & 0x0F) | (value & 0x0F) << 4);
    p[1] = static_cast<uint8_t>(value >> 4);
  } else {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>((p[1] & 0xF0) | ((value >> 8) & 0x0F));
  }
}

// The checksum of a short name that its long-name pieces carry.
uint8_t ShortNameSum(const uint8_t* name) {
  uint8_t sum = 0;
  for (int i = 0; i < kNameSize; ++i) {
    // Rotates the sum right by one bit and adds the next byte, modulo 256: 0x03 becomes 0x81, and
    // adding 0x41 gives 0xC2.
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
  }
  return sum;
}

// The folders of `path` (stored names joined by '/') and its own name.
void Split(const std::string& path, std::string* folder, std::string* name) {
  // Stored names have a fixed length, so the cut is counted from the end and no '/' is searched
  // for. A path of 23 bytes gives a folder of 11 and a name from byte 12; one of 11 bytes lies in
  // the root and gives an empty folder.
  const auto own = static_cast<size_t>(kNameSize);
  *folder = path.size() > own ? path.substr(0, path.size() - own - 1) : std::string();
  *name = path.size() > own ? path.substr(path.size() - own) : path;
}

}  // namespace

// The position in now.entries, or -1 for none. It holds only until Refresh walks the entries anew.
int32_t Editor::Index(const std::string& path) const {
  const Entry* found = now.Find(path);
  return found == nullptr ? -1 : static_cast<int32_t>(found - now.entries.data());
}

// SetAttribute does not ask this, so the read-only bit itself can be cleared without `forced`.
sys::Status Editor::Unlocked(const Entry& entry) const {
  if ((entry.Attribute() & kAttrReadOnly) == 0 || forced) return {};
  return sys::Refused("it is read-only on the disk (--force lifts that)");
}

// Climbs from the folder whose slot is `parent` to the root and refuses at the first folder with a
// damaged chain. A folder's sectors are found through its chain, so below a damaged one an entry
// may lie in clusters that are not the folder's.
sys::Status Editor::FolderSound(int32_t parent) const {
  // Each step goes one folder out; no more steps than entries, whatever the disk says.
  for (size_t step = 0; parent >= 0 && step <= now.entries.size(); ++step) {
    const auto folder = std::find_if(now.entries.begin(), now.entries.end(), [&](const Entry& e) {
      return e.slot == parent && !e.Deleted() && e.IsDirectory();
    });
    // A slot that no folder in use has ends the climb without a refusal.
    if (folder == now.entries.end()) return {};
    if (!folder->problem.empty()) {
      if (step == 0) {
        return sys::Refused("its folder is damaged on the disk (" + folder->problem + ")");
      }
      std::string why = "the folder ";
      why += HostPath(folder->Path());
      why += " it is in is damaged on the disk (";
      why += folder->problem;
      why += ")";
      return sys::Refused(why);
    }
    parent = folder->parent;
  }
  return {};
}

// A damaged directory sector refuses only a write to itself, but a damaged FAT sector refuses
// every write, since Writes rebuilds all FAT copies once anything changes. With 1 reserved sector
// and 2 copies of 2 sectors, RootStart() is 5: damage in sector 3 stops every edit, damage in
// sector 7 only a write to sector 7.
sys::Status Editor::Writable(int32_t sector) const {
  const std::vector<int32_t>& damaged = now.damagedSectors;
  for (const int32_t s : damaged) {
    const bool fat = s < now.geometry.RootStart();
    if (s == sector || fat) {
      const SectorAt at = now.PlaceOf(s);
      return sys::Refused(std::string("the disk's ") + (fat ? "FAT" : "directory") + " sector " +
                          disk::ToString(disk::SectorPlace{at.track, at.cylinder, at.head, at.r}) +
                          " cannot be read, and a write would rewrite it");
    }
  }
  return {};
}

// Lists a directory's logical sectors in the order of its entries and sets `room` to the number of
// entries it can hold, so entry i lies in list[i / entries per sector]. A `parent` that no entry
// has gives an empty list and a room of 0.
std::vector<int32_t> Editor::DirectorySectors(int32_t parent, int32_t* room) const {
  const Geometry& g = now.geometry;
  std::vector<int32_t> list;
  // The root's room is the BPB's count, not what its sectors could hold: 100 entries of 32 bytes
  // take 7 sectors of 512 bytes, which have space for 112, but the room stays 100.
  if (parent < 0) {
    for (int32_t i = 0; i < g.RootSectors(); ++i) list.push_back(g.RootStart() + i);
    *room = g.rootEntries;
    return list;
  }
  for (const Entry& entry : now.entries) {
    if (entry.slot != parent) continue;
    for (const int32_t k : entry.chain) {
      for (int32_t i = 0; i < g.sectorsPerCluster; ++i) list.push_back(g.SectorOf(k) + i);
    }
  }
  *room = static_cast<int32_t>(list.size()) * (g.sectorSize / kEntrySize);
  return list;
}

// Gives the edit's own copy of a sector, read from the disk on first use. Later calls get the same
// copy with the changes made so far. The pointer stays good while other sectors are added, because
// a std::map does not move its elements.
sys::Status Editor::Sector(int32_t logical, std::vector<uint8_t>** bytes) {
  auto at = sectors.find(logical);
  if (at == sectors.end()) {
    std::vector<uint8_t> read(static_cast<size_t>(now.geometry.sectorSize));
    const disk::RunRead got = ReadLogical(reader, now, logical, read.data());
    if (got.read != now.geometry.sectorSize || got.pieces.empty()) {
      const SectorAt place = now.PlaceOf(logical);
      return sys::Refused(
          "the disk lacks its sector " +
          disk::ToString(disk::SectorPlace{place.track, place.cylinder, place.head, place.r}));
    }
    // Writes looks up the place of each sector in `sectors` with places.at(), so the place is
    // recorded before the copy goes in.
    places[logical] = got.pieces.front();
    at = sectors.emplace(logical, std::move(read)).first;
  }
  *bytes = &at->second;
  return {};
}

// Finds the lowest free cluster that can hold data, or -1. `taken` has one flag per FAT entry and
// marks clusters the caller has chosen but not yet linked in now.fat; without it, repeated calls
// would return the same cluster.
int32_t Editor::FreeCluster(const std::vector<bool>& taken) const {
  const Geometry& g = now.geometry;
  std::vector<uint8_t> bytes(static_cast<size_t>(g.sectorSize));
  // A free cluster that a damaged chain leads to may still hold that
  // file's bytes: a put leaves it, so that no other file changes.
  std::vector<bool> named(now.fat.size(), false);
  // Only entries in use hold their stray cluster back; one that a deleted entry leads to may be
  // taken.
  for (const Entry& entry : now.entries) {
    if (!entry.Deleted() && entry.strayCluster >= 0) named[entry.strayCluster] = true;
  }
  for (int32_t k = 2; k < g.Clusters() + 2; ++k) {
    if (now.fat[k] != kFatFree || taken[k] || named[k]) continue;
    // A free cluster whose sectors the image lacks cannot hold a file.
    bool there = true;
    for (int32_t i = 0; i < g.sectorsPerCluster && there; ++i) {
      // The bytes read are not used, only the outcome: a short read, a flagged sector or an error
      // rules out the whole cluster.
      const disk::RunRead read = ReadLogical(reader, now, g.SectorOf(k) + i, bytes.data());
      there = read.read == g.sectorSize && read.flagged.empty() && read.error == 0;
    }
    if (there) return k;
  }
  return -1;
}

// Copies the entry's 32 bytes into the edit's copy of its directory sector. now.entries still has
// the old entry until the caller runs Refresh.
sys::Status Editor::Store(const Entry& entry) {
  if (sys::Status why = Writable(entry.place.sector); !why.ok()) return why;
  std::vector<uint8_t>* bytes = nullptr;
  if (sys::Status why = Sector(entry.place.sector, &bytes); !why.ok()) return why;
  std::copy(entry.raw.begin(), entry.raw.end(), bytes->begin() + entry.place.offset);
  return {};
}

// Rebuilds now.entries from the changed FAT and sectors, which is why the edits work on a copy of
// an entry and not on a reference. The damaged sectors are put back because a walk with an overlay
// does not note them, and Writable relies on that list.
void Editor::Refresh() {
  const std::vector<int32_t> damaged = now.damagedSectors;
  WalkEntries(reader, &now, &sectors);
  now.damagedSectors = damaged;
}

// Adds or replaces a file in this order: find its folder, find its entry or a place for one,
// choose clusters, fill their sectors, link the FAT, store the entry. The file's own links in
// now.fat change only once all its sectors could be had.
sys::Status Editor::Put(const std::string& path, const std::vector<uint8_t>& bytes, uint8_t set,
                        uint8_t clear, Done* done) {
  const Geometry& g = now.geometry;
  const int64_t clusterBytes = g.ClusterBytes();
  // Rounds up: with clusters of 1024 bytes, 1025 bytes need 2. An empty file needs none, and its
  // first cluster is then stored as 0.
  const int64_t needed = (static_cast<int64_t>(bytes.size()) + clusterBytes - 1) / clusterBytes;
  std::string folder;
  std::string name;
  Split(path, &folder, &name);
  int32_t parent = -1;
  if (!folder.empty()) {
    const int32_t at = Index(folder);
    if (at < 0 || !now.entries[at].IsDirectory()) {
      return sys::Refused("the disk has no folder " + HostPath(folder));
    }
    parent = now.entries[at].slot;
    if (sys::Status why = FolderSound(parent); !why.ok()) return why;
  }
  const int32_t index = Index(path);
  Entry entry;
  std::vector<int32_t> chain;
  std::vector<int32_t> keptSectors;  // the logical sectors the file held, by their place in it
  if (index >= 0) {
    entry = now.entries[index];
    if (entry.IsDirectory()) return sys::Refused("a folder of this name is there");
    const uint8_t attribute = static_cast<uint8_t>((entry.Attribute() | set) & ~clear);
    const fs::FileRead read = ReadFile(reader, now, entry);
    // A read-only file put back as it is changes nothing, so nothing refuses it.
    if (read.whole && read.bytes == bytes && attribute == entry.Attribute()) {
      done->kind = Done::Kind::kReplaced;
      done->attribute = attribute;
      done->chain = entry.chain;
      return {};
    }
    if (sys::Status why = Unlocked(entry); !why.ok()) return why;
    // The clusters of this chain are reused or freed below, so it has to be sound.
    if (!entry.problem.empty()) {
      return sys::Refused("it is damaged on the disk (" + entry.problem + ")");
    }
    chain = entry.chain;
    // Noted before the chain is cut or extended, so that the copying below can tell the file's old
    // sectors from new ones.
    for (const int32_t k : chain) {
      for (int32_t i = 0; i < g.sectorsPerCluster; ++i) keptSectors.push_back(g.SectorOf(k) + i);
    }
    entry.raw[11] = attribute;
  } else {
    int32_t room = 0;
    const std::vector<int32_t> list = DirectorySectors(parent, &room);
    const int32_t perSector = g.sectorSize / kEntrySize;
    // The first entry free, deleted or never used, as DOS takes it.
    bool found = false;
    bool endTaken = false;
    for (int32_t i = 0; i < room && !found; ++i) {
      const int32_t logical = list[static_cast<size_t>(i / perSector)];
      // Reading through Sector shows entries stored by earlier edits, so two puts in a row do not
      // take the same place.
      std::vector<uint8_t>* sector = nullptr;
      if (sys::Status why = Sector(logical, &sector); !why.ok()) return why;
      const uint8_t first = (*sector)[static_cast<size_t>((i % perSector) * kEntrySize)];
      if (first != kEntryDeleted && first != kEntryEnd) continue;
      found = true;
      endTaken = first == kEntryEnd;
      entry.place = {logical, (i % perSector) * kEntrySize};
      // The slot counts entries from the disk's first sector: with 32 entries a sector, entry 3 of
      // a directory that starts at sector 5 has offset 96 and slot 5 * 32 + 3 = 163.
      entry.slot = logical * perSector + i % perSector;
      // The directory ends at the entry after: what lay beyond its old end
      // must not become entries now.
      if (endTaken && i + 1 < room) {
        // The entry after may be in another sector: with 32 entries a sector, i = 31 puts the mark
        // at the start of list[1]. When the place taken is the directory's last, no mark is
        // needed, as the room ends there.
        const int32_t next = list[static_cast<size_t>((i + 1) / perSector)];
        std::vector<uint8_t>* after = nullptr;
        if (sys::Status why = Sector(next, &after); !why.ok()) return why;
        uint8_t& mark = (*after)[static_cast<size_t>(((i + 1) % perSector) * kEntrySize)];
        if (mark != kEntryEnd) {
          if (sys::Status why = Writable(next); !why.ok()) return why;
          mark = kEntryEnd;
        }
      }
    }
    // A full folder grows by a cluster, as DOS grows it; the root cannot.
    if (!found && parent >= 0) {
      // No cluster has been chosen for the file's data yet, so none has to be kept out.
      std::vector<bool> none(now.fat.size(), false);
      const int32_t k = FreeCluster(none);
      const Entry& owner = now.entries[static_cast<size_t>(Index(folder))];
      if (k >= 0 && !owner.chain.empty()) {
        if (sys::Status why = Writable(g.SectorOf(k)); !why.ok()) return why;
        for (int32_t i = 0; i < g.sectorsPerCluster; ++i) {
          std::vector<uint8_t>* sector = nullptr;
          if (sys::Status why = Sector(g.SectorOf(k) + i, &sector); !why.ok()) return why;
          // A zero first byte is kEntryEnd, so the directory ends right after the new entry,
          // whatever the cluster held before.
          std::fill(sector->begin(), sector->end(), 0);
        }
        // Linked at once: the cluster is no longer free in now.fat, so the search for the file's
        // data clusters passes over it. The owner's own `chain` grows only at the next Refresh.
        now.fat[owner.chain.back()] = k;
        now.fat[k] = kFatEnd;
        found = true;
        entry.place = {g.SectorOf(k), 0};
        entry.slot = g.SectorOf(k) * perSector;
      }
    }
    if (!found) {
      return sys::Refused(std::string(parent < 0 ? "the root directory" : "its folder") +
                          " is full (" + std::to_string(room) + " entries" +
                          (parent < 0 ? ")" : ", and the disk has no cluster to grow it by)"));
    }
    // Clears what a deleted entry left in its place. The time and date are set only for a new
    // entry; a replaced file keeps its own.
    entry.raw.fill(0);
    entry.raw[11] = static_cast<uint8_t>(set & ~clear);
    PutLe16(entry.raw.data() + 22, newStamp.time);
    PutLe16(entry.raw.data() + 24, newStamp.date);
  }
  // Asked before the file's clusters are chosen or its data copied.
  if (sys::Status why = Writable(entry.place.sector); !why.ok()) return why;

  std::vector<bool> taken(now.fat.size(), false);
  std::vector<int32_t> freed;
  // A file that shrinks gives up clusters from its end: with 5 held and 3 needed, the last two go
  // to `freed`, and the loop below adds none.
  while (static_cast<int64_t>(chain.size()) > needed) {
    freed.push_back(chain.back());
    chain.pop_back();
  }
  while (static_cast<int64_t>(chain.size()) < needed) {
    const int32_t k = FreeCluster(taken);
    if (k < 0) {
      // The free clusters left over are those that FreeCluster turned down: with 10 free and 7
      // chosen, 3 are unusable. The other number in the message also counts the clusters the file
      // already held.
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

  // Each sector of the file: what it held before where the file keeps it,
  // zeros where it is new, with the file's bytes over it.
  const auto sectorSize = static_cast<size_t>(g.sectorSize);
  // Counts sectors, not clusters, so unused sectors at the end of the last cluster are left alone.
  // With 512-byte sectors, 2 to a cluster, 1500 bytes take 2 clusters but 3 sectors; the third is
  // the first of chain[1] and gets the last 476 bytes.
  const int64_t count = (static_cast<int64_t>(bytes.size()) + g.sectorSize - 1) / g.sectorSize;
  for (int64_t s = 0; s < count; ++s) {
    const int32_t logical = g.SectorOf(chain[static_cast<size_t>(s / g.sectorsPerCluster)]) +
                            static_cast<int32_t>(s % g.sectorsPerCluster);
    std::vector<uint8_t>* sector = nullptr;
    if (sys::Status why = Sector(logical, &sector); !why.ok()) return why;
    const bool kept =
        std::find(keptSectors.begin(), keptSectors.end(), logical) != keptSectors.end();
    // Without this, what a new sector held before would stay behind the file's end. In a kept
    // sector the bytes after the end stay as they were.
    if (!kept) std::fill(sector->begin(), sector->end(), 0);
    const size_t from = static_cast<size_t>(s) * sectorSize;
    const size_t length = std::min(sectorSize, bytes.size() - from);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), length, sector->begin());
  }
  for (const int32_t k : freed) now.fat[k] = kFatFree;
  // Each cluster points to the next and the last is marked as the end: the chain 2, 3, 7 gives
  // fat[2] = 3, fat[3] = 7, fat[7] = 0xFFF. A shortened chain gets its new end here too.
  for (size_t i = 0; i + 1 < chain.size(); ++i) now.fat[chain[i]] = chain[i + 1];
  if (!chain.empty()) now.fat[chain.back()] = kFatEnd;

  std::copy(name.begin(), name.end(), entry.raw.begin());
  PutLe16(entry.raw.data() + 26, chain.empty() ? 0 : static_cast<uint32_t>(chain.front()));
  const auto size = static_cast<uint32_t>(bytes.size());
  // The size is split into halves, low one first: 70000 is 0x11170, stored as 0x1170 and 1.
  PutLe16(entry.raw.data() + 28, size & 0xFFFF);
  PutLe16(entry.raw.data() + 30, size >> 16);
  if (sys::Status why = Store(entry); !why.ok()) return why;
  Refresh();
  done->kind = index >= 0 ? Done::Kind::kReplaced : Done::Kind::kAdded;
  done->attribute = entry.raw[11];
  done->chain = chain;
  return {};
}

// Marks as deleted the long-name pieces that stand directly before the entry. It has to run before
// the caller changes the entry's first 11 bytes, because the pieces are recognised by the checksum
// of the name they were made for. A sector that cannot be had or written ends the work without an
// error.
void Editor::DropLongName(const Entry& entry) {
  int32_t room = 0;
  const std::vector<int32_t> list = DirectorySectors(entry.parent, &room);
  const int32_t perSector = now.geometry.sectorSize / kEntrySize;
  int32_t position = -1;
  for (size_t s = 0; s < list.size(); ++s) {
    if (list[s] == entry.place.sector) {
      // The entry's number within its directory: with 16 entries a sector, offset 64 in the second
      // sector of the list is entry 16 + 2 = 18. Going back by this number crosses sectors even
      // where they are not adjacent on the disk.
      position = static_cast<int32_t>(s) * perSector + entry.place.offset / kEntrySize;
    }
  }
  const uint8_t sum = ShortNameSum(entry.raw.data());
  for (int32_t i = position - 1; i >= 0; --i) {
    const int32_t logical = list[static_cast<size_t>(i / perSector)];
    std::vector<uint8_t>* sector = nullptr;
    if (!Sector(logical, &sector).ok()) break;
    uint8_t* piece = sector->data() + (i % perSector) * kEntrySize;
    // The pieces of one name stand together, so the first entry that is not a live piece with this
    // checksum ends the run, and pieces of other files stay.
    if ((piece[11] & kAttrLongName) != kAttrLongName || piece[0] == kEntryDeleted ||
        piece[13] != sum || !Writable(logical).ok()) {
      break;
    }
    piece[0] = kEntryDeleted;
  }
}

// Frees the clusters and marks the entry as deleted; the data sectors and the rest of the entry
// keep their bytes. A file whose chain is damaged but not shared can still be removed, and the
// clusters it reaches are freed.
sys::Status Editor::Remove(const std::string& path, Done* done) {
  const int32_t index = Index(path);
  if (index < 0) return sys::Refused("no such file on the disk");
  Entry entry = now.entries[index];
  if (sys::Status why = Unlocked(entry); !why.ok()) return why;
  if (sys::Status why = FolderSound(entry.parent); !why.ok()) return why;
  // Freeing a cluster that another chain reaches would take it from that file.
  if (!entry.shared.empty())
    return sys::Refused("it is damaged on the disk (" + entry.problem + ")");
  if (entry.IsDirectory()) {
    // A folder with a damaged chain may hold entries that the walk did not reach, so the check
    // below could not show that it is empty.
    if (!entry.problem.empty()) {
      return sys::Refused("it is a damaged folder (" + entry.problem + ")");
    }
    for (const Entry& other : now.entries) {
      if (other.parent == entry.slot && !other.Deleted()) {
        return sys::Refused("it is a folder that holds files");
      }
    }
  }
  // Asked before the long name and the FAT are touched, so that a refusal here leaves both
  // unchanged.
  if (sys::Status why = Writable(entry.place.sector); !why.ok()) return why;
  DropLongName(entry);
  for (const int32_t k : entry.chain) now.fat[k] = kFatFree;
  entry.raw[0] = kEntryDeleted;
  if (sys::Status why = Store(entry); !why.ok()) return why;
  done->kind = Done::Kind::kRemoved;
  done->attribute = entry.Attribute();
  done->chain = entry.chain;
  Refresh();
  return {};
}

// Changes only the 11 name bytes where the entry lies, so clusters, stamp and attributes stay.
// That is also why the folder must be the same.
sys::Status Editor::Rename(const std::string& path, const std::string& to, Done* done) {
  const int32_t index = Index(path);
  if (index < 0) return sys::Refused("no such file on the disk");
  std::string folder;
  std::string name;
  std::string toFolder;
  std::string toName;
  Split(path, &folder, &name);
  Split(to, &toFolder, &toName);
  if (folder != toFolder) return sys::Refused("a file is renamed within its folder only");
  // This also refuses a rename to the name the file already has, since the lookup then finds the
  // file itself.
  if (Index(to) >= 0) return sys::Refused("the disk holds a file of the new name already");
  Entry entry = now.entries[index];
  if (sys::Status why = Unlocked(entry); !why.ok()) return why;
  if (sys::Status why = FolderSound(entry.parent); !why.ok()) return why;
  if (sys::Status why = Writable(entry.place.sector); !why.ok()) return why;
  // A long name names the old short name: it would be the file's again
  // nowhere but in a reader that ignores the checksum.
  DropLongName(entry);
  std::copy(toName.begin(), toName.end(), entry.raw.begin());
  if (sys::Status why = Store(entry); !why.ok()) return why;
  done->kind = Done::Kind::kChanged;
  done->attribute = entry.Attribute();
  done->chain = entry.chain;
  Refresh();
  return {};
}

sys::Status Editor::SetAttribute(const std::string& path, uint8_t set, uint8_t clear, Done* done) {
  const int32_t index = Index(path);
  if (index < 0) return sys::Refused("no such file on the disk");
  Entry entry = now.entries[index];
  if (sys::Status why = FolderSound(entry.parent); !why.ok()) return why;
  // Bits are set first and cleared after, so a bit in both ends up clear: 0x21 with set 0x02 and
  // clear 0x01 becomes 0x22.
  entry.raw[11] = static_cast<uint8_t>((entry.raw[11] | set) & ~clear);
  if (sys::Status why = Store(entry); !why.ok()) return why;
  done->kind = Done::Kind::kChanged;
  done->attribute = entry.raw[11];
  done->chain = entry.chain;
  Refresh();
  return {};
}

// Lists the sectors whose bytes differ from the container's, each with its place there; the
// container is only read. An edit that a later one undid leaves nothing to write.
sys::Status Editor::Writes(sys::ByteSource& container, std::vector<SectorWrite>* out) const {
  const Geometry& g = now.geometry;
  std::vector<SectorWrite>& writes = *out;
  writes.clear();
  const auto sectorSize = static_cast<size_t>(g.sectorSize);
  std::vector<uint8_t> there(sectorSize);
  // Gives 1 for different, 0 for equal and -1 for a read that came up short; the caller reports
  // EIO if such a read set no error.
  const auto differs = [&](const disk::Extent& where, const std::vector<uint8_t>& bytes,
                           int* error) {
    const int32_t got = container.ReadAt(where.position, there.data(), g.sectorSize, error);
    if (got != g.sectorSize) return -1;
    return there != bytes ? 1 : 0;
  };
  // `sectors` also holds sectors that were only looked at, such as those searched for a free
  // entry, so each is compared before it is listed.
  for (const auto& [logical, bytes] : sectors) {
    int error = 0;
    const int change = differs(places.at(logical), bytes, &error);
    if (change < 0) {
      writes.clear();
      return {sys::Status::Kind::kFailed, error != 0 ? error : EIO, ""};
    }
    if (change > 0) writes.push_back({places.at(logical), bytes});
  }
  // Every copy is written as the FAT now is, each past its entries as it
  // was, once anything changes; a copy that differed is left otherwise.
  if (writes.empty() && now.fat == was.fat) return {};
  for (int32_t c = 0; c < g.fatCopies; ++c) {
    std::vector<uint8_t> copy(sectorSize * static_cast<size_t>(g.FatSectorsUsed()));
    std::vector<disk::Extent> where(static_cast<size_t>(g.FatSectorsUsed()));
    for (int32_t s = 0; s < g.FatSectorsUsed(); ++s) {
      // Copies lie fatSectors apart even when fewer sectors of each are used: with 1 reserved
      // sector and 2 sectors a copy, the second copy starts at sector 3.
      const int32_t logical = g.reservedSectors + c * g.fatSectors + s;
      const disk::RunRead read = ReadLogical(reader, now, logical, copy.data() + s * sectorSize);
      if (read.error != 0) return {sys::Status::Kind::kFailed, read.error, ""};
      if (read.pieces.empty()) return {sys::Status::Kind::kFailed, EIO, ""};
      where[static_cast<size_t>(s)] = read.pieces.front();
    }
    // Starting from the copy's own bytes keeps whatever lies after the last entry; the original
    // bytes stay in `copy` for the comparison below.
    std::vector<uint8_t> made = copy;
    for (size_t k = 0; k < now.fat.size(); ++k)
      SetFatValue(&made, static_cast<int32_t>(k), now.fat[k]);
    // Only the sectors that the new entries changed are listed, so a long FAT with one changed
    // link costs one or two sectors a copy, if the copy agreed with the FAT before.
    for (int32_t s = 0; s < g.FatSectorsUsed(); ++s) {
      const auto begin = made.begin() + s * static_cast<std::ptrdiff_t>(sectorSize);
      std::vector<uint8_t> bytes(begin, begin + static_cast<std::ptrdiff_t>(sectorSize));
      if (!std::equal(bytes.begin(), bytes.end(),
                      copy.begin() + s * static_cast<std::ptrdiff_t>(sectorSize))) {
        writes.push_back({where[static_cast<size_t>(s)], std::move(bytes)});
      }
    }
  }
  return {};
}

}  // namespace fat12

/*
 * Adapts the FAT12 reader and editor to the general fs interfaces, so that callers reach them
 * through one table row. Opening reads a volume into FsVolume, which keeps the FAT12 form beside a
 * translated list of entries; the slot number links the two. Its Edit starts an FsEditor, which
 * turns kinds and host times into attribute bits and stamps, passes each change to the FAT12
 * editor, and after a success copies the resulting volume back into its own FsVolume. Changes stay
 * in memory: Writes hands the caller the sectors to store.
 */
#include "fs/fat12/fat12_file_system.h"

#include <algorithm>

#include "fs/fat12/fat12.h"
#include "fs/fat12/fat12_edit.h"
#include "fs/fat12/fat12_names.h"

namespace fat12 {
namespace {

// The kinds a put may give, in the row's order, and their attribute bits:
// DOS has no kind of file but its hidden and system marks.
constexpr const char* kKinds[] = {"file", "hidden", "system"};
// Parallel to kKinds: KindBits uses a name's position there as the index here, so the two arrays
// must keep the same order and length.
constexpr uint8_t kKindBits[] = {0, kAttrHidden, kAttrSystem};
// The bits a kind decides. Those the chosen kind lacks are cleared, so "hidden" sets hidden and
// clears system, while "file" sets nothing and clears both. Read-only and archive lie outside the
// mask and survive a change of kind.
constexpr uint8_t kKindMask = kAttrHidden | kAttrSystem;

// The bits `kind` sets and clears, into *set and *clear; none for "".
sys::Status KindBits(const std::string& kind, uint8_t* set, uint8_t* clear) {
  *set = 0;
  *clear = 0;
  // With both masks zero, an existing file keeps the attributes it has.
  if (kind.empty()) return {};
  const auto* at =
      std::find_if(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return kind == k; });
  if (at == std::end(kKinds)) return sys::Refused("no kind of file the disk knows: " + kind);
  *set = kKindBits[at - std::begin(kKinds)];
  *clear = static_cast<uint8_t>(kKindMask & ~*set);
  return {};
}

// `month` must be 1 to 12, since it indexes the table unchecked. Century years are leap only when
// divisible by 400: February has 29 days in 2000 and 28 in 2100.
int32_t DaysIn(int32_t month, int32_t year) {
  static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Unpacks the date as seven bits of year, four of month and five of day, and the time as five bits
// of hour, six of minute and five of two-second steps. A date of 0x0021 is thus 1 January 1980.
// Fields out of range are still handed over as stored, with `possible` false.
fs::DateTime ToDateTime(Stamp stamp) {
  fs::DateTime when;
  when.present = stamp.date != 0 || stamp.time != 0;
  when.year = 1980 + (stamp.date >> 9);
  when.month = (stamp.date >> 5) & 0x0F;
  when.day = stamp.date & 0x1F;
  when.hour = stamp.time >> 11;
  when.minute = (stamp.time >> 5) & 0x3F;
  when.second = (stamp.time & 0x1F) * 2;
  // The month tests must stand before DaysIn: && stops at the first failure, which keeps a stored
  // month of 0 or 13 to 15 from indexing outside its table.
  when.possible = when.present && when.month >= 1 && when.month <= 12 && when.day >= 1 &&
                  when.day <= DaysIn(when.month, when.year) && when.hour < 24 && when.minute < 60 &&
                  when.second < 60;
  return when;
}

// The stored form of a host time: DOS counts years from 1980 to 2107, and
// seconds in twos.
Stamp FromDateTime(const fs::DateTime& when) {
  // Stamp takes the time first, then the date. A missing, impossible or too early time becomes
  // midnight on 1 January 1980, and not zeros, which ToDateTime would read as no stamp at all.
  if (!when.present || !when.possible || when.year < 1980) return {0, (1 << 5) | 1};
  // Later years would overflow the seven-bit year, so they are held at the last moment it can
  // express: 31 December 2107, 23:59:58.
  if (when.year > 2107) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  // Halving drops an odd second: 59 is stored as 29 and reads back as 58.
  return {static_cast<uint16_t>(when.hour << 11 | when.minute << 5 | when.second / 2),
          static_cast<uint16_t>((when.year - 1980) << 9 | when.month << 5 | when.day)};
}

// Joins the stored folder names with a single '/', the spacing HostPath relies on as it steps
// through fixed-length names. An entry in the root gives an empty string.
std::string FolderOf(const Entry& entry) {
  std::string path;
  for (const std::string& folder : entry.folders) path += (path.empty() ? "" : "/") + folder;
  return path.empty() ? "" : HostPath(path);
}

class FsVolume final : public fs::Volume {
 public:
  // Builds `entries` at once, so that Entries() is filled before the first caller asks.
  explicit FsVolume(fat12::Volume read) : volume(std::move(read)) { Refresh(); }

  const fs::FileSystem& System() const override { return FileSystem(); }
  const char* Layout() const override { return volume.geometry.layout; }
  int32_t Cylinders() const override { return volume.geometry.cylinders; }
  int32_t Heads() const override { return volume.geometry.heads; }
  int32_t Sectors() const override { return volume.geometry.sectorsPerTrack; }
  int32_t SectorSize() const override { return volume.geometry.sectorSize; }
  int32_t Clusters() const override { return volume.geometry.Clusters(); }
  int32_t FreeClusters() const override { return volume.FreeClusters(); }
  int64_t Capacity() const override {
    // Widened before the multiplication, so the product is computed in 64 bits.
    return static_cast<int64_t>(volume.geometry.Clusters()) * volume.geometry.ClusterBytes();
  }
  const std::vector<std::string>& Notes() const override { return volume.notes; }
  const std::vector<fs::FlaggedMetadata>& Flagged() const override { return volume.flagged; }
  const std::vector<fs::Entry>& Entries() const override { return entries; }

  fs::FileRead Read(disk::View& view, const fs::Entry& entry, uint8_t fill) const override {
    const Entry* own = Own(entry);
    return own == nullptr ? fs::FileRead() : ReadFile(view, volume, *own, fill);
  }
  fs::FileRead Recover(disk::View& view, const fs::Entry& entry) const override {
    fs::FileRead read;
    const Entry* own = Own(entry);
    // Only a deleted entry that this volume still lists is tried; otherwise the result is an empty
    // read with no reason given.
    if (!entry.deleted || own == nullptr) return read;
    const std::string first = fs::ClusterText(entry.firstCluster);
    // False also where the cluster number lies outside the volume, hence the two causes in the
    // message.
    if (!entry.firstFree) {
      read.missing = "its first cluster " + first +
                     " is another file's now, or no cluster of the disk: nothing recovered";
      return read;
    }
    // A removal frees the chain in the FAT, so only the first cluster is
    // still known to be the file's.
    Entry kept = *own;
    // Replaces the deletion mark in the first name byte, in this copy only; the volume's own entry
    // stays deleted.
    kept.raw[0] = 'X';
    kept.chain = {entry.firstCluster};
    const int64_t whole = volume.geometry.ClusterBytes();
    read = ReadFile(view, volume, kept);
    // A recovery is never reported as whole, even where the recorded size fits in the one cluster.
    read.whole = false;
    // With clusters of 1024 bytes, a file of 1500 gets this note and one of 1000 does not.
    const std::string lost =
        own->Size() > whole ? "the rest of its chain went with its FAT entries" : std::string();
    std::string said = "recovered its first cluster " + first;
    if (!read.missing.empty()) said += "; " + read.missing;
    if (!lost.empty()) said += "; " + lost;
    // `missing` therefore holds text even when the cluster read without trouble: it tells what was
    // recovered as well as what was lost.
    read.missing = said;
    return read;
  }
  std::unique_ptr<fs::Editor> Edit(disk::View& view, bool force) const override;

  void Refresh() {
    entries.clear();
    // Cluster numbers start at 2, so a volume of 100 clusters ends at number 101.
    const int32_t last = volume.geometry.Clusters() + 1;
    for (const Entry& own : volume.entries) {
      fs::Entry entry;
      entry.slot = own.slot;
      entry.raw.assign(own.raw.begin(), own.raw.end());
      entry.name = own.Path();
      entry.folder = FolderOf(own);
      entry.directory = own.IsDirectory();
      entry.deleted = own.Deleted();
      entry.attribute = own.Attribute();
      entry.kind = AttributeWords(own.Attribute());
      entry.firstCluster = own.FirstCluster();
      // The range is tested before the FAT is indexed, because a damaged or empty entry may hold
      // any number.
      entry.firstFree = own.FirstCluster() >= 2 && own.FirstCluster() <= last &&
                        volume.fat[own.FirstCluster()] == kFatFree;
      entry.chain = own.chain;
      entry.size = own.IsDirectory() ? 0 : own.Size();
      entry.problem = own.problem;
      entry.shared = own.shared;
      entry.stamp = ToDateTime(own.Stamped());
      entries.push_back(std::move(entry));
    }
  }

  // Open to FsEditor, which replaces it after a change; Refresh must follow, or `entries` would
  // still describe the old volume.
  fat12::Volume volume;

 private:
  // Matches by slot and not by name, so a deleted entry can be found as well. The pointer leads
  // into volume.entries and holds only until that vector changes.
  const Entry* Own(const fs::Entry& entry) const {
    const auto own = std::find_if(volume.entries.begin(), volume.entries.end(),
                                  [&](const Entry& e) { return e.slot == entry.slot; });
    return own == volume.entries.end() ? nullptr : &*own;
  }

  std::vector<fs::Entry> entries;  // in the order of volume.entries
};

class FsEditor final : public fs::Editor {
 public:
  // The FAT12 editor and `now` each start from the same volume, and Report brings them level again
  // after a change.
  FsEditor(disk::View& view, const fat12::Volume& volume, bool force)
      : editor(view, volume, force), now(volume) {}

  sys::Status Put(const fs::StoredName& stored, const std::vector<uint8_t>& bytes,
                  const std::string& kind, fs::Done* done) override {
    uint8_t set = 0;
    uint8_t clear = 0;
    if (sys::Status why = KindBits(kind, &set, &clear); !why.ok()) return why;
    // A new file is one to back up, as DOS marks it.
    if (editor.Now().Find(stored) == nullptr) set |= kAttrArchive;
    // An entry records the size in 32 bits.
    if (bytes.size() > UINT32_MAX) return sys::Refused("larger than a FAT12 file can be");
    Done own;
    if (sys::Status why = editor.Put(stored, bytes, set, clear, &own); !why.ok()) return why;
    Report(own, done);
    return {};
  }
  void NextNewFileTime(const fs::DateTime& when) override {
    editor.NextNewFileStamp(FromDateTime(when));
  }

  sys::Status Remove(const fs::StoredName& stored, fs::Done* done) override {
    Done own;
    if (sys::Status why = editor.Remove(stored, &own); !why.ok()) return why;
    Report(own, done);
    return {};
  }

  sys::Status Rename(const fs::StoredName& stored, const fs::StoredName& to,
                     fs::Done* done) override {
    Done own;
    if (sys::Status why = editor.Rename(stored, to, &own); !why.ok()) return why;
    Report(own, done);
    return {};
  }

  sys::Status SetAttribute(const fs::StoredName& stored, const std::string& kind, int readOnly,
                           fs::Done* done) override {
    uint8_t set = 0;
    uint8_t clear = 0;
    if (sys::Status why = KindBits(kind, &set, &clear); !why.ok()) return why;
    // 1 sets the bit and 0 clears it; any other value leaves it as it is.
    if (readOnly == 1) set |= kAttrReadOnly;
    if (readOnly == 0) clear |= kAttrReadOnly;
    Done own;
    if (sys::Status why = editor.SetAttribute(stored, set, clear, &own); !why.ok()) return why;
    Report(own, done);
    return {};
  }

  sys::Status Writes(sys::ByteSource& container,
                     std::vector<fs::SectorWrite>* writes) const override {
    std::vector<SectorWrite> own;
    const sys::Status status = editor.Writes(container, &own);
    // The caller's list is replaced even on failure, so the status must be checked before the
    // sectors are used.
    writes->clear();
    for (SectorWrite& write : own) writes->push_back({write.where, std::move(write.bytes)});
    return status;
  }

  const fs::Volume& Now() const override { return now; }

 private:
  // Called only once an edit has succeeded, so a refused one leaves both `done` and `now`
  // untouched. Rebuilding `now` invalidates references into its earlier Entries().
  void Report(const Done& own, fs::Done* done) {
    switch (own.kind) {
      case Done::Kind::kReplaced:
        done->kind = fs::Done::Kind::kReplaced;
        break;
      case Done::Kind::kAdded:
        done->kind = fs::Done::Kind::kAdded;
        break;
      case Done::Kind::kRemoved:
        done->kind = fs::Done::Kind::kRemoved;
        break;
      case Done::Kind::kChanged:
        done->kind = fs::Done::Kind::kChanged;
        break;
    }
    done->attribute = own.attribute;
    done->words = AttributeWords(own.attribute);
    done->chain = own.chain;
    now.volume = editor.Now();
    now.Refresh();
  }

  fat12::Editor editor;
  FsVolume now;  // as the changes so far leave it
};

// Defined down here because make_unique needs the complete FsEditor, which itself holds an
// FsVolume.
std::unique_ptr<fs::Editor> FsVolume::Edit(disk::View& view, bool force) const {
  return std::make_unique<FsEditor>(view, volume, force);
}

sys::Status Open(disk::View& view, std::unique_ptr<fs::Volume>* out) {
  fat12::Volume volume;
  // On failure *out is left as it was.
  if (sys::Status why = ReadVolume(view, &volume); !why.ok()) return why;
  *out = std::make_unique<FsVolume>(std::move(volume));
  return {};
}

sys::Status StoredPathOf(const std::string& host, fs::StoredName* stored) {
  return StoredPath(host, stored);
}

}  // namespace

// The row is built on the first call and shared from then on, so the reference stays valid. Its
// kinds come from the same array that KindBits searches, which keeps the names offered and the
// names accepted alike.
const fs::FileSystem& FileSystem() {
  static const fs::FileSystem row = {
      .name = "fat12",
      .title = "FAT12",
      .kind = "MS-DOS disk",
      .kinds = {kKinds[0], kKinds[1], kKinds[2]},
      .binaryKind = kKinds[0],
      .open = Open,
      .hostName = HostPath,
      .storedName = StoredPathOf,
      // DOS takes every name in capitals.
      .foldsCase = true,
      .sizedInBytes = true,
  };
  return row;
}

}  // namespace fat12

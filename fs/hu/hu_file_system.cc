#include "fs/hu/hu_file_system.h"

#include <algorithm>

#include "fs/hu/hu.h"
#include "fs/hu/hu_edit.h"
#include "fs/hu/hu_names.h"

namespace hu {
namespace {

// The mode's kind bits for each kind a put may give, in the row's order.
constexpr const char* kKinds[] = {"ascii", "binary", "basic"};
constexpr uint8_t kKindBits[] = {kModeAscii, kModeBinary, kModeBasic};

fs::StoredName FromName(const Name& name) { return fs::StoredName(name.begin(), name.end()); }

// The directory and the name that `stored` (the stored names of the
// folders and of the file, 16 bytes each) stand for in `volume`: ok, with
// *parent the directory's cluster (-1 the root), or refused with why.
sys::Status Locate(const hu::Volume& volume, const fs::StoredName& stored, int32_t* parent,
                   Name* name) {
  if (stored.empty() || stored.size() % kNameSize != 0) {
    return sys::Refused("not a name the disk can hold");
  }
  *parent = -1;
  for (size_t at = 0;; at += kNameSize) {
    std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(at), kNameSize, name->begin());
    if (at + kNameSize == stored.size()) return {};
    const auto folder =
        std::find_if(volume.entries.begin(), volume.entries.end(), [&](const Entry& e) {
          return !e.Deleted() && e.parent == *parent && e.IsDirectory() && e.Name() == *name;
        });
    if (folder == volume.entries.end() || !folder->problem.empty() || folder->chain.empty() ||
        volume.DirectoryAt(folder->chain.front()) == nullptr) {
      return sys::Refused("no such folder on the disk, or one that cannot be read");
    }
    *parent = folder->chain.front();
  }
}

// The entry's slot as the commands know it, one for each entry of the
// disk: its index in the root directory, or in a subdirectory's counted
// from the subdirectory's cluster x 128, which the root's clusters are below.
int32_t SlotOf(const Entry& entry) {
  return entry.parent < 0 ? entry.slot : entry.parent * kDirectoryEntries + entry.slot;
}

int32_t DaysIn(int32_t month, int32_t year) {
  static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The entry's stamp as the commands take it: none where its bytes are all
// zeros, as a writer that keeps no date leaves them.
fs::DateTime ToDateTime(const Stamp& stamp) {
  fs::DateTime when;
  when.present = std::any_of(stamp.bytes.begin(), stamp.bytes.end(), [](uint8_t b) { return b; });
  Civil civil{};
  if (!when.present || !CivilOf(stamp, &civil)) {
    when.month = stamp.bytes[1] >> 4;
    return when;
  }
  when.year = civil.year;
  when.month = civil.month;
  when.day = civil.day;
  when.hour = civil.hour;
  when.minute = civil.minute;
  when.possible = civil.day <= DaysIn(civil.month, civil.year);
  return when;
}

std::string Hex4(int32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[value >> shift & 0x0F];
  return text;
}

// The kind bits of `kind`, one of kKinds, into *bits; -1 for "".
sys::Status KindBits(const std::string& kind, int* bits) {
  *bits = -1;
  if (kind.empty()) return {};
  const auto* at =
      std::find_if(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return kind == k; });
  if (at == std::end(kKinds)) return sys::Refused("no kind of file the disk knows: " + kind);
  *bits = kKindBits[at - std::begin(kKinds)];
  return {};
}

class FsVolume final : public fs::Volume {
 public:
  explicit FsVolume(hu::Volume read) : volume(std::move(read)) { Refresh(); }

  const fs::FileSystem& System() const override { return FileSystem(); }
  const char* Layout() const override { return volume.layout->name; }
  int32_t Cylinders() const override { return volume.layout->cylinders; }
  int32_t Heads() const override { return volume.layout->heads; }
  int32_t Sectors() const override { return volume.layout->sectors; }
  int32_t SectorSize() const override { return kSectorSize; }
  int32_t Clusters() const override { return volume.layout->clusters; }
  int32_t FreeClusters() const override { return volume.FreeClusters(); }
  int64_t Capacity() const override {
    return static_cast<int64_t>(volume.layout->clusters) * kClusterSectors * kSectorSize;
  }
  const std::vector<std::string>& Notes() const override { return volume.notes; }
  const std::vector<fs::FlaggedMetadata>& Flagged() const override { return volume.flagged; }
  const std::vector<fs::Entry>& Entries() const override { return entries; }

  fs::FileRead Read(disk::View& view, const fs::Entry& entry, uint8_t fill) const override {
    const Entry* own = Own(entry);
    if (own == nullptr) return {};
    // A folder has no bytes of its own: its entries are its files'.
    if (own->IsDirectory()) {
      fs::FileRead none;
      none.whole = own->problem.empty();
      return none;
    }
    return ReadFile(view, volume, *own, fill);
  }
  fs::FileRead Recover(disk::View& view, const fs::Entry& entry) const override {
    fs::FileRead read;
    const Entry* was = Own(entry);
    if (!entry.deleted || was == nullptr) return read;
    const std::string first = fs::ClusterText(entry.firstCluster);
    if (!entry.firstFree) {
      read.missing = "its first cluster " + first +
                     " is another file's now, or no cluster of the disk: nothing recovered";
      return read;
    }
    // A removal frees the chain in the FAT, so only its first cluster is
    // still known to be the file's; its entry keeps its size.
    Entry own = *was;
    own.chain = {entry.firstCluster};
    own.lastSectors = kClusterSectors;
    own.problem.clear();
    read = ReadFile(view, volume, own);
    read.whole = false;
    const bool beyond = own.Size() > kClusterSectors * kSectorSize;
    const std::string lost = "the rest of its chain went with its FAT entries";
    read.missing = "recovered its first cluster " + first +
                   (read.missing.empty() ? (beyond ? "; " + lost : std::string())
                                         : "; " + read.missing + (beyond ? ", and " + lost : ""));
    return read;
  }
  std::unique_ptr<fs::Editor> Edit(disk::View& view, bool force) const override;

  // Makes the entries as every command sees them from the volume's own,
  // a subdirectory's after the entry that holds it.
  void Refresh() {
    entries.clear();
    for (const Entry& own : volume.entries) {
      fs::Entry entry;
      entry.slot = SlotOf(own);
      entry.raw.assign(own.raw.begin(), own.raw.end());
      entry.name = own.storedFolder + FromName(own.Name());
      entry.folder = own.folder;
      entry.directory = own.IsDirectory();
      entry.deleted = own.Deleted();
      entry.attribute = own.Mode();
      entry.kind = ModeWords(own.Mode());
      const int32_t first = own.FirstCluster();
      entry.firstCluster = first;
      entry.firstFree =
          first >= volume.layout->reserved && first < volume.layout->clusters && volume.Free(first);
      entry.chain = own.chain;
      entry.size = own.IsDirectory() ? 0 : own.bytes;
      entry.problem = own.problem;
      entry.shared = own.shared;
      entry.stamp = ToDateTime(own.Date());
      if (!own.IsDirectory() && !own.Deleted()) {
        entry.extra = {{"load", Hex4(own.Load()), std::to_string(own.Load())},
                       {"exec", Hex4(own.Exec()), std::to_string(own.Exec())}};
      }
      entries.push_back(std::move(entry));
    }
  }

  hu::Volume volume;

 private:
  const Entry* Own(const fs::Entry& entry) const {
    const auto own = std::find_if(volume.entries.begin(), volume.entries.end(),
                                  [&](const Entry& e) { return SlotOf(e) == entry.slot; });
    return own == volume.entries.end() ? nullptr : &*own;
  }

  std::vector<fs::Entry> entries;  // in the order of volume.entries
};

class FsEditor final : public fs::Editor {
 public:
  FsEditor(disk::View& view, const hu::Volume& volume, bool force)
      : editor(view, volume, force), now(volume) {}

  sys::Status Put(const fs::StoredName& stored, const std::vector<uint8_t>& bytes,
                  const std::string& kind, fs::Done* done) override {
    Name name;
    int32_t parent = -1;
    if (sys::Status why = Locate(editor.Now(), stored, &parent, &name); !why.ok()) return why;
    int bits = -1;
    if (sys::Status why = KindBits(kind, &bits); !why.ok()) return why;
    Done own;
    if (sys::Status why = editor.Put(name, bytes, bits, &own, parent); !why.ok()) return why;
    Report(own, done);
    return {};
  }

  sys::Status NextFileAddresses(int32_t load, int32_t exec) override {
    editor.NextAddresses(load, exec);
    return {};
  }

  void NextNewFileTime(const fs::DateTime& when) override {
    Stamp stamp;
    if (when.present && when.possible) {
      stamp = StampOf({when.year, when.month, when.day, when.hour, when.minute});
    }
    editor.NextNewFileStamp(stamp);
  }

  sys::Status Remove(const fs::StoredName& stored, fs::Done* done) override {
    Name name;
    int32_t parent = -1;
    if (sys::Status why = Locate(editor.Now(), stored, &parent, &name); !why.ok()) return why;
    Done own;
    if (sys::Status why = editor.Remove(name, &own, parent); !why.ok()) return why;
    Report(own, done);
    return {};
  }

  sys::Status Rename(const fs::StoredName& stored, const fs::StoredName& newName,
                     fs::Done* done) override {
    Name name;
    Name to;
    int32_t parent = -1;
    int32_t into = -1;
    if (sys::Status why = Locate(editor.Now(), stored, &parent, &name); !why.ok()) return why;
    if (sys::Status why = Locate(editor.Now(), newName, &into, &to); !why.ok()) return why;
    if (into != parent) return sys::Refused("a rename keeps a file in its folder");
    Done own;
    if (sys::Status why = editor.Rename(name, to, &own, parent); !why.ok()) return why;
    Report(own, done);
    return {};
  }

  sys::Status SetAttribute(const fs::StoredName& stored, const std::string& kind, int readOnly,
                           fs::Done* done) override {
    Name name;
    int32_t parent = -1;
    if (sys::Status why = Locate(editor.Now(), stored, &parent, &name); !why.ok()) return why;
    int bits = -1;
    if (sys::Status why = KindBits(kind, &bits); !why.ok()) return why;
    Done own;
    if (sys::Status why = editor.SetAttribute(name, bits, readOnly, &own, parent); !why.ok()) {
      return why;
    }
    Report(own, done);
    return {};
  }

  sys::Status Writes(sys::ByteSource& container,
                     std::vector<fs::SectorWrite>* writes) const override {
    return editor.Writes(container, writes);
  }

  const fs::Volume& Now() const override { return now; }

 private:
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
    done->attribute = own.mode;
    done->words = ModeWords(own.mode);
    done->chain = own.chain;
    now.volume = editor.Now();
    now.Refresh();
  }

  hu::Editor editor;
  FsVolume now;  // as the changes so far leave it
};

std::unique_ptr<fs::Editor> FsVolume::Edit(disk::View& view, bool force) const {
  return std::make_unique<FsEditor>(view, volume, force);
}

sys::Status Open(disk::View& view, std::unique_ptr<fs::Volume>* out) {
  hu::Volume volume;
  if (sys::Status why = ReadVolume(view, &volume); !why.ok()) return why;
  *out = std::make_unique<FsVolume>(std::move(volume));
  return {};
}

// "GAMES/INNER.BIN": the host names of the 16-byte stored names, joined by
// '/'; a short last one is taken as padded with blanks.
std::string HostNameOf(const fs::StoredName& stored) {
  std::string host;
  size_t at = 0;
  do {
    Name name;
    name.fill(' ');
    const size_t count = std::min<size_t>(kNameSize, stored.size() - at);
    std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(at), count, name.begin());
    if (at > 0) host += '/';
    host += HostName(name);
    at += count;
  } while (at < stored.size());
  return host;
}

sys::Status StoredNameOf(const std::string& host, fs::StoredName* stored) {
  stored->clear();
  size_t from = 0;
  for (;;) {
    const size_t slash = host.find('/', from);
    const std::string part =
        host.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (part.empty()) return sys::Refused("an empty folder name");
    Name name;
    if (sys::Status why = StoredName(part, &name); !why.ok()) return why;
    *stored += FromName(name);
    if (slash == std::string::npos) return {};
    from = slash + 1;
  }
}

}  // namespace

const fs::FileSystem& FileSystem() {
  static const fs::FileSystem row = {
      .name = "hu",
      .title = "Hu-BASIC",
      .kind = "Hu-BASIC disk",
      .kinds = {kKinds[0], kKinds[1], kKinds[2]},
      .binaryKind = kKinds[1],
      .open = Open,
      .hostName = HostNameOf,
      .storedName = StoredNameOf,
      // The public notes leave open whether Hu-BASIC folds a name's case,
      // and it stores both: names match as stored, and a near miss is hinted.
      .foldsCase = false,
      .sizedInBytes = true,
  };
  return row;
}

}  // namespace hu

#include "fs/fat8/fat8_file_system.h"

#include <algorithm>
#include <cstring>

#include "fs/fat8/fat8.h"
#include "fs/fat8/fat8_edit.h"
#include "fs/fat8/fat8_names.h"

namespace fat8 {
namespace {

// The attribute's kind bits for each kind a put may give, in the row's order.
constexpr const char* kKinds[] = {"ascii", "machine", "basic"};
constexpr uint8_t kKindBits[] = {0, kAttrMachine, kAttrBasic};

bool ToName(const fs::StoredName& stored, Name* name) {
  if (stored.size() != name->size()) return false;
  std::copy(stored.begin(), stored.end(), name->begin());
  return true;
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

fs::StoredName FromName(const Name& name) { return fs::StoredName(name.begin(), name.end()); }

std::vector<int32_t> Chain(const std::vector<uint8_t>& chain) {
  return std::vector<int32_t>(chain.begin(), chain.end());
}

class FsVolume final : public fs::Volume {
 public:
  explicit FsVolume(fat8::Volume read) : volume(std::move(read)) {
    Refresh();
    // The directory and the FAT copies; the ID sector between them is
    // neither read for the volume nor ever written.
    const int32_t sectors = volume.layout->sectors;
    for (const disk::FlaggedPiece& piece : volume.metaFlagged) {
      const int32_t r = piece.piece + 1;
      std::string what;
      if (r <= volume.layout->DirectorySectors()) {
        what = "directory";
      } else if (r > sectors - 3) {
        what = "FAT copy " + std::to_string(r - (sectors - 3));
      } else {
        continue;
      }
      flagged.push_back(
          {what, piece.place, piece.flags, volume.metaSectors[static_cast<size_t>(piece.piece)]});
    }
  }

  const fs::FileSystem& System() const override { return FileSystem(); }
  const char* Layout() const override { return volume.layout->name; }
  int32_t Cylinders() const override { return volume.layout->cylinders; }
  int32_t Heads() const override { return volume.layout->heads; }
  int32_t Sectors() const override { return volume.layout->sectors; }
  int32_t SectorSize() const override { return kSectorSize; }
  int32_t Clusters() const override { return volume.layout->Clusters(); }
  int32_t FreeClusters() const override { return volume.FreeClusters(); }
  int64_t Capacity() const override {
    return static_cast<int64_t>(volume.layout->Clusters()) * volume.layout->SectorsPerCluster() *
           kSectorSize;
  }
  const std::vector<std::string>& Notes() const override { return volume.notes; }
  const std::vector<fs::Entry>& Entries() const override { return entries; }
  const std::vector<fs::FlaggedMetadata>& Flagged() const override { return flagged; }

  fs::FileRead Read(disk::View& view, const fs::Entry& entry, uint8_t fill) const override {
    const auto own = std::find_if(volume.entries.begin(), volume.entries.end(),
                                  [&](const Entry& e) { return e.slot == entry.slot; });
    if (own == volume.entries.end()) return {};
    return ReadFile(view, volume, *own, fill);
  }
  fs::FileRead Recover(disk::View& view, const fs::Entry& entry) const override {
    fs::FileRead read;
    if (!entry.deleted) return read;
    const std::string first = fs::ClusterText(entry.firstCluster);
    if (!entry.firstFree) {
      read.missing = "its first cluster " + first +
                     " is another file's now, or no cluster of the "
                     "disk: nothing recovered";
      return read;
    }
    // A removal frees the chain in the FAT, so only its first cluster is
    // still known to be the file's.
    Entry own;
    own.chain = {static_cast<uint8_t>(entry.firstCluster)};
    own.lastSectors = volume.layout->SectorsPerCluster();
    read = ReadFile(view, volume, own);
    read.whole = false;
    const std::string lost = "its size and the rest of its chain went with its FAT entries";
    read.missing = "recovered its first cluster " + first + "; " +
                   (read.missing.empty() ? lost : read.missing + ", and " + lost);
    return read;
  }
  std::unique_ptr<fs::Editor> Edit(disk::View& view, bool force) const override;

  // Makes the entries as every command sees them from the volume's own.
  void Refresh() {
    entries.clear();
    for (const Entry& own : volume.entries) {
      fs::Entry entry;
      entry.slot = own.slot;
      entry.raw.assign(own.raw.begin(), own.raw.end());
      entry.name = FromName(own.Name());
      entry.deleted = own.Deleted();
      entry.attribute = own.Attribute();
      entry.kind = AttributeWords(own.Attribute());
      entry.firstCluster = own.FirstCluster();
      entry.firstFree = own.FirstCluster() < volume.layout->Clusters() &&
                        volume.fat[own.FirstCluster()] == kFatFree;
      entry.chain = Chain(own.chain);
      entry.size = volume.SizeOf(own);
      entry.problem = own.problem;
      entry.shared = Chain(own.shared);
      entries.push_back(std::move(entry));
    }
  }

  fat8::Volume volume;

 private:
  std::vector<fs::Entry> entries;  // in the order of volume.entries
  std::vector<fs::FlaggedMetadata> flagged;
};

class FsEditor final : public fs::Editor {
 public:
  FsEditor(disk::View& view, const fat8::Volume& volume, bool force)
      : editor(view, volume, force), now(volume) {}

  sys::Status Put(const fs::StoredName& stored, const std::vector<uint8_t>& bytes,
                  const std::string& kind, fs::Done* done) override {
    Name name;
    if (!ToName(stored, &name)) return sys::Refused("not a name the disk can hold");
    int attribute = -1;
    if (sys::Status why = KindBits(kind, &attribute); !why.ok()) return why;
    Done own;
    if (sys::Status why = editor.Put(name, bytes, attribute, &own); !why.ok()) return why;
    Report(own, done);
    return {};
  }

  sys::Status Remove(const fs::StoredName& stored, fs::Done* done) override {
    Name name;
    if (!ToName(stored, &name)) return sys::Refused("no such file on the disk");
    Done own;
    if (sys::Status why = editor.Remove(name, &own); !why.ok()) return why;
    Report(own, done);
    return {};
  }

  sys::Status Rename(const fs::StoredName& stored, const fs::StoredName& newName,
                     fs::Done* done) override {
    Name name;
    Name to;
    if (!ToName(stored, &name)) return sys::Refused("no such file on the disk");
    if (!ToName(newName, &to)) return sys::Refused("not a name the disk can hold");
    Done own;
    if (sys::Status why = editor.Rename(name, to, &own); !why.ok()) return why;
    Report(own, done);
    return {};
  }

  sys::Status SetAttribute(const fs::StoredName& stored, const std::string& kind, int readOnly,
                           fs::Done* done) override {
    Name name;
    if (!ToName(stored, &name)) return sys::Refused("no such file on the disk");
    int attribute = -1;
    if (sys::Status why = KindBits(kind, &attribute); !why.ok()) return why;
    Done own;
    if (sys::Status why = editor.SetAttribute(name, attribute, readOnly, &own); !why.ok()) {
      return why;
    }
    Report(own, done);
    return {};
  }

  sys::Status Writes(sys::ByteSource& container,
                     std::vector<fs::SectorWrite>* writes) const override {
    std::vector<SectorWrite> own;
    const sys::Status status = editor.Writes(container, &own);
    writes->clear();
    for (const SectorWrite& write : own) {
      writes->push_back({write.where, {write.bytes.begin(), write.bytes.end()}});
    }
    return status;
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
    done->attribute = own.attribute;
    done->words = AttributeWords(own.attribute);
    done->chain = Chain(own.chain);
    now.volume = editor.Now();
    now.Refresh();
  }

  fat8::Editor editor;
  FsVolume now;  // as the changes so far leave it
};

std::unique_ptr<fs::Editor> FsVolume::Edit(disk::View& view, bool force) const {
  return std::make_unique<FsEditor>(view, volume, force);
}

sys::Status Open(disk::View& view, std::unique_ptr<fs::Volume>* out) {
  fat8::Volume volume;
  if (sys::Status why = ReadVolume(view, &volume); !why.ok()) return why;
  *out = std::make_unique<FsVolume>(std::move(volume));
  return {};
}

std::string HostNameOf(const fs::StoredName& stored) {
  Name name;
  name.fill(' ');
  std::copy_n(stored.begin(), std::min(stored.size(), name.size()), name.begin());
  return HostName(name);
}

sys::Status StoredNameOf(const std::string& host, fs::StoredName* stored) {
  Name name;
  if (sys::Status why = StoredName(host, &name); !why.ok()) return why;
  *stored = FromName(name);
  return {};
}

}  // namespace

const fs::FileSystem& FileSystem() {
  static const fs::FileSystem row = {
      .name = "fat8",
      .title = "FAT8",
      .kind = "disk BASIC disk",
      .kinds = {kKinds[0], kKinds[1], kKinds[2]},
      // Tokenised BASIC cannot be told from machine code by its bytes.
      .binaryKind = kKinds[1],
      .open = Open,
      .hostName = HostNameOf,
      .storedName = StoredNameOf,
      // No public note settles whether the disk BASICs fold a name's case:
      // names match as stored, and a near miss is hinted.
      .foldsCase = false,
  };
  return row;
}

}  // namespace fat8

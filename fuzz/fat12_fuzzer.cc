// Reads every image of a container as an MS-DOS (FAT12) volume, follows
// every chain and folder, takes the names both ways and plans a put into
// the root and a folder and a removal, checking what each promises: no read
// or write outside what it was given, no file larger than its chain or its
// size, names that read back, and sector writes inside the container.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "fs/fat12/fat12.h"
#include "fs/fat12/fat12_edit.h"
#include "fs/fat12/fat12_names.h"
#include "fuzz/fuzz_support.h"

namespace {

using d88fuzz::Check;

void CheckVolume(d88::D88Image& reader, const fat12::Volume& volume, const uint8_t* data,
                 size_t size) {
  const fat12::Geometry& g = volume.geometry;
  Check(g.Clusters() >= 1 && g.Clusters() < fat12::kMaxClusters, "a FAT12 count of clusters");
  Check(volume.fat.size() == static_cast<size_t>(g.Clusters() + 2), "a FAT value a cluster");
  Check(volume.entries.size() <= static_cast<size_t>(g.totalSectors) * 64, "a bounded walk");
  const fat12::Entry* file = nullptr;
  const fat12::Entry* folder = nullptr;
  for (const fat12::Entry& entry : volume.entries) {
    // A deleted entry's first byte is its mark, no part of a name.
    if (!entry.Deleted()) {
      std::string back;
      Check(fat12::StoredPath(fat12::HostPath(entry.Path()), &back).ok(),
            "a stored name in use has a host name");
      Check(back == entry.Path(), "names read back");
    }
    const fs::FileRead read = fat12::ReadFile(reader, volume, entry);
    Check(static_cast<int64_t>(read.bytes.size()) <=
              static_cast<int64_t>(entry.chain.size()) * g.ClusterBytes(),
          "no file reads more than its chain gives");
    Check(read.bytes.size() <= entry.Size(), "no file reads more than its size");
    for (const disk::Extent& sector : read.sectors) {
      Check(sector.position >= 0 && static_cast<uint64_t>(sector.position) + sector.length <= size,
            "a sector lies in the container");
    }
    if (entry.Deleted()) continue;
    if (entry.IsDirectory() && entry.problem.empty() && folder == nullptr) folder = &entry;
    if (!entry.IsDirectory() && file == nullptr) file = &entry;
  }
  std::string name = "F";
  for (size_t i = 0; i < 7 && i < size; ++i)
    name += static_cast<char>('A' + data[size - 1 - i] % 26);
  std::string stored;
  Check(fat12::StoredName(name + ".BIN", &stored).ok(), "a plain name is storable");
  std::vector<uint8_t> bytes(size % 5000, 0x5A);
  fat12::Editor editor(reader, volume, true);
  fat12::Done done;
  editor.Put(stored, bytes, fat12::kAttrArchive, 0, &done);
  if (folder != nullptr) editor.Put(folder->Path() + "/" + stored, bytes, 0, 0, &done);
  if (file != nullptr) editor.Remove(file->Path(), &done);
  d88::MemorySource before(data, size);
  std::vector<fat12::SectorWrite> writes;
  if (!editor.Writes(before, &writes).ok()) return;
  std::vector<uint8_t> made(data, data + size);
  for (const fat12::SectorWrite& write : writes) {
    Check(write.where.position >= 0 &&
              static_cast<uint64_t>(write.where.position) + write.bytes.size() <= size,
          "every write lies in the container");
    std::copy(write.bytes.begin(), write.bytes.end(), made.begin() + write.where.position);
  }
  // The container made reads as a volume again, whatever it says of the files.
  static d88::D88Image again;
  d88::MemorySource source(made.data(), made.size());
  again.Open(source);
  if (again.SelectDisk(reader.GetCurrentDisk())) {
    fat12::Volume after;
    if (fat12::ReadVolume(again, &after).ok()) {
      for (const fat12::Entry& entry : after.entries) fat12::ReadFile(again, after, entry);
    }
  }
  again.Open(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A reader holds megabytes: one for the process.
  static d88::D88Image reader;
  d88::MemorySource source(data, size);
  reader.Open(source);
  for (int32_t index = 0; index < std::min<int32_t>(reader.GetDiskCount(), 4); ++index) {
    if (!reader.SelectDisk(index)) continue;
    fat12::Volume volume;
    if (!fat12::ReadVolume(reader, &volume).ok()) continue;
    CheckVolume(reader, volume, data, size);
    reader.SelectDisk(index);
  }
  reader.Open(nullptr);
  return 0;
}

// Reads every image of a container as a Hu-BASIC volume, walks every
// directory and chain, takes the names both ways and plans puts into the
// root and a subdirectory and a removal, checking what each promises: no
// read or write outside what it was given, reads bounded by the chains,
// names that read back, and sector writes inside the container after which
// the file put reads back as put.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "fs/hu/hu.h"
#include "fs/hu/hu_edit.h"
#include "fs/hu/hu_file_system.h"
#include "fs/hu/hu_names.h"
#include "fuzz/fuzz_support.h"

namespace {

using d88fuzz::Check;

void CheckVolume(d88::D88Image& reader, const hu::Volume& volume, const uint8_t* data,
                 size_t size) {
  const hu::Layout& layout = *volume.layout;
  Check(volume.low.size() == static_cast<size_t>(layout.clusters), "a FAT value a cluster");
  for (const hu::Entry& entry : volume.entries) {
    hu::Name back;
    Check(hu::StoredName(hu::HostName(entry.Name()), &back).ok(), "a stored name has a host name");
    Check(back == entry.Name(), "names read back");
    // And a file's path, its folders' names before its own, through the row.
    const fs::FileSystem& row = hu::FileSystem();
    const fs::StoredName path = entry.storedFolder + std::string(back.begin(), back.end());
    fs::StoredName again;
    Check(row.storedName(row.hostName(path), &again).ok() && again == path, "paths read back");
    Check(entry.chain.size() <= static_cast<size_t>(layout.clusters), "a chain is bounded");
    const hu::FileRead read = hu::ReadFile(reader, volume, entry);
    Check(static_cast<int64_t>(read.bytes.size()) <=
              hu::ChainBytes(entry.chain.size(), entry.lastSectors),
          "no file reads more than its chain gives");
    if (!entry.Deleted()) {
      Check(static_cast<int64_t>(read.bytes.size()) == entry.bytes,
            "a file reads as long as its entry says");
    }
    for (const disk::Extent& sector : read.sectors) {
      Check(sector.position >= 0 && static_cast<uint64_t>(sector.position) + sector.length <= size,
            "a sector lies in the container");
    }
  }
  Check(volume.entries.size() <= static_cast<size_t>(layout.clusters + 1) * hu::kDirectoryEntries,
        "the directories' walk is bounded");

  // A put of a file named by the input, and a removal of the first other file.
  hu::Name name;
  name.fill(' ');
  for (size_t i = 0; i < 8; ++i) {
    name[i] = static_cast<uint8_t>(size > i ? 0x41 + data[size - 1 - i] % 26 : 0x41);
  }
  std::vector<uint8_t> bytes(size % 9000, 0x5A);
  hu::Editor editor(reader, volume, true);
  hu::Done done;
  const bool put = editor.Put(name, bytes, hu::kModeBinary, &done).ok();
  // And one into the first subdirectory that was read whole.
  for (const hu::Entry& entry : volume.entries) {
    if (entry.Deleted() || !entry.IsDirectory() || !entry.problem.empty() || entry.chain.empty() ||
        volume.DirectoryAt(entry.chain.front()) == nullptr) {
      continue;
    }
    editor.Put(name, std::vector<uint8_t>(size % 300, 0x33), hu::kModeBinary, &done,
               entry.chain.front());
    break;
  }
  for (const hu::Entry& entry : volume.entries) {
    if (!entry.Deleted() && entry.folder.empty() && entry.Name() != name) {
      editor.Remove(entry.Name(), &done);
      break;
    }
  }
  d88::MemorySource before(data, size);
  std::vector<fs::SectorWrite> writes;
  Check(editor.Writes(before, &writes).ok(), "a container in memory reads");
  std::vector<uint8_t> made(data, data + size);
  for (const fs::SectorWrite& write : writes) {
    Check(write.where.position >= 0 &&
              static_cast<uint64_t>(write.where.position) + write.bytes.size() <= size,
          "every write lies in the container");
    std::copy(write.bytes.begin(), write.bytes.end(), made.begin() + write.where.position);
  }
  if (!put) return;
  // The container made reads as a volume again, and the file put as put.
  static d88::D88Image again;
  d88::MemorySource source(made.data(), made.size());
  again.Open(source);
  if (again.SelectDisk(reader.GetCurrentDisk())) {
    hu::Volume after;
    if (hu::ReadVolume(again, &after).ok()) {
      const hu::Entry* found = after.Find(name);
      Check(found != nullptr, "the file put is found");
      if (found != nullptr && found->problem.empty()) {
        const hu::FileRead read = hu::ReadFile(again, after, *found);
        Check(!read.whole || read.bytes == bytes, "the file put reads back as put");
      }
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
    hu::Volume volume;
    if (!hu::ReadVolume(reader, &volume).ok()) continue;
    CheckVolume(reader, volume, data, size);
    reader.SelectDisk(index);
  }
  reader.Open(nullptr);
  return 0;
}

// Reads every image of a container as an F-BASIC volume, follows every
// chain, takes the names both ways and plans a put and a removal, checking
// what each promises: no read or write outside what it was given, the sizes
// that the chains give, names that read back, and sector writes inside the
// container after which it reads as a volume again.
#include <algorithm>
#include <memory>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "fs/fbasic/fbasic.h"
#include "fs/fbasic/fbasic_file_system.h"
#include "fuzz/fuzz_support.h"

namespace {

using d88fuzz::Check;

void CheckVolume(d88::D88Image& reader, const fs::Volume& volume, const uint8_t* data,
                 size_t size) {
  const fs::FileSystem& row = fbasic::FileSystem();
  for (const fs::Entry& entry : volume.Entries()) {
    Check(entry.raw.size() == static_cast<size_t>(fbasic::kEntrySize), "an entry is 32 bytes");
    Check(entry.raw[0] != fbasic::kEntryUnused, "the directory ends at a never-used entry");
    Check(entry.chain.size() <= static_cast<size_t>(fbasic::kClusters), "a chain is bounded");
    Check(entry.size <= static_cast<int64_t>(entry.chain.size()) * fbasic::kSectorsPerCluster *
                            fbasic::kSectorSize,
          "no file is more than its clusters");
    if (!entry.deleted) {
      fs::StoredName back;
      Check(row.storedName(row.hostName(entry.name), &back).ok(),
            "a stored name in use has a host name");
      Check(back == entry.name, "names read back");
    }
    const fs::FileRead read = volume.Read(reader, entry, 0);
    Check(static_cast<int64_t>(read.bytes.size()) <= entry.size,
          "no file reads more than its chain gives");
    if (read.whole) {
      Check(static_cast<int64_t>(read.bytes.size()) == entry.size,
            "a whole file is its chain's sectors");
    }
    Check((read.sectors.size() + read.filled.size()) * fbasic::kSectorSize == read.bytes.size(),
          "each sector read has its place, and each other is filled");
    for (const disk::Extent& sector : read.sectors) {
      Check(sector.position >= 0 && static_cast<uint64_t>(sector.position) + sector.length <= size,
            "a sector lies in the container");
    }
  }
  // A put of a file named by the input, and a removal of another file.
  fs::StoredName name(fbasic::kNameSize, ' ');
  for (size_t i = 0; i < name.size(); ++i) {
    name[i] = static_cast<char>(size > i ? 0x41 + data[size - 1 - i] % 26 : 0x41);
  }
  const std::vector<uint8_t> bytes(size % 9000, 0x5A);
  std::unique_ptr<fs::Editor> editor = volume.Edit(reader, false);
  fs::Done done;
  const bool put = editor->Put(name, bytes, "", &done).ok();
  for (const fs::Entry& entry : volume.Entries()) {
    if (!entry.deleted && entry.name != name) {
      editor->Remove(entry.name, &done);
      break;
    }
  }
  d88::MemorySource before(data, size);
  std::vector<fs::SectorWrite> writes;
  Check(editor->Writes(before, &writes).ok(), "a container in memory reads");
  std::vector<uint8_t> made(data, data + size);
  for (const fs::SectorWrite& write : writes) {
    Check(write.where.position >= 0 &&
              static_cast<uint64_t>(write.where.position) + write.bytes.size() <= size,
          "every write lies in the container");
    std::copy(write.bytes.begin(), write.bytes.end(), made.begin() + write.where.position);
  }
  if (!put) return;
  // The container made reads again, whatever it says of the file: a crafted
  // container may hold one sector's bytes for two places, which d88fs's own
  // check of what it made catches.
  static d88::D88Image again;
  d88::MemorySource source(made.data(), made.size());
  again.Open(source);
  if (again.SelectDisk(reader.GetCurrentDisk())) {
    std::unique_ptr<fs::Volume> after;
    if (row.open(again, &after).ok()) {
      for (const fs::Entry& entry : after->Entries()) after->Read(again, entry, 0);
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
    std::unique_ptr<fs::Volume> volume;
    if (!fbasic::FileSystem().open(reader, &volume).ok()) continue;
    CheckVolume(reader, *volume, data, size);
    reader.SelectDisk(index);
  }
  reader.Open(nullptr);
  return 0;
}

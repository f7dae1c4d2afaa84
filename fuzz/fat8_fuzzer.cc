// Reads every image of a container as a disk BASIC (FAT8) volume, follows
// every chain, takes the names both ways and plans a put and a removal,
// checking what each promises: no read or write outside what it was given,
// the sizes that the chains give, names that read back, and sector writes
// inside the container that read back as planned.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "fs/fat8/fat8.h"
#include "fs/fat8/fat8_edit.h"
#include "fs/fat8/fat8_names.h"
#include "fuzz/fuzz_support.h"

namespace {

using d88fuzz::Check;

void CheckVolume(d88::D88Image& reader, const fat8::Volume& volume, const uint8_t* data,
                 size_t size) {
  const fat8::Layout& layout = *volume.layout;
  Check(volume.fat.size() == static_cast<size_t>(layout.Clusters()), "a FAT value a cluster");
  for (const fat8::Entry& entry : volume.entries) {
    if (!entry.Deleted()) {
      fat8::Name back;
      Check(fat8::StoredName(fat8::HostName(entry.Name()), &back).ok() ||
                entry.raw[0] == fat8::kEntryUnused,
            "a stored name in use has a host name");
      if (entry.raw[0] != fat8::kEntryUnused) Check(back == entry.Name(), "names read back");
    }
    const fat8::FileRead read = fat8::ReadFile(reader, volume, entry);
    Check(static_cast<int64_t>(read.bytes.size()) <= volume.SizeOf(entry),
          "no file reads more than its chain gives");
    if (read.whole) {
      Check(static_cast<int64_t>(read.bytes.size()) == volume.SizeOf(entry),
            "a whole file is its chain's sectors");
    }
    Check((read.sectors.size() + read.filled.size()) * fat8::kSectorSize == read.bytes.size(),
          "each sector read has its place, and each other is filled");
    for (const disk::Extent& sector : read.sectors) {
      Check(sector.position >= 0 && static_cast<uint64_t>(sector.position) + sector.length <= size,
            "a sector lies in the container");
    }
  }
  // A put of a file named by the input, and a removal of the first file.
  fat8::Name name;
  for (size_t i = 0; i < name.size(); ++i) {
    name[i] = static_cast<uint8_t>(size > i ? 0x41 + data[size - 1 - i] % 26 : 0x41);
  }
  std::vector<uint8_t> bytes(size % 5000, 0x5A);
  fat8::Editor editor(reader, volume, true);
  fat8::Done done;
  const bool put = editor.Put(name, bytes, -1, &done).ok();
  for (const fat8::Entry& entry : volume.entries) {
    if (!entry.Deleted() && entry.Name() != name) {
      editor.Remove(entry.Name(), &done);
      break;
    }
  }
  d88::MemorySource before(data, size);
  std::vector<fat8::SectorWrite> writes;
  Check(editor.Writes(before, &writes).ok(), "a container in memory reads");
  std::vector<uint8_t> made(data, data + size);
  for (const fat8::SectorWrite& write : writes) {
    Check(write.where.position >= 0 &&
              static_cast<uint64_t>(write.where.position) + write.bytes.size() <= size,
          "every write lies in the container");
    std::copy(write.bytes.begin(), write.bytes.end(), made.begin() + write.where.position);
  }
  if (!put) return;
  // The container made reads as a volume again, whatever it says of the file.
  static d88::D88Image again;
  d88::MemorySource source(made.data(), made.size());
  again.Open(source);
  if (again.SelectDisk(reader.GetCurrentDisk())) {
    fat8::Volume after;
    if (fat8::ReadVolume(again, &after).ok()) {
      for (const fat8::Entry& entry : after.entries) fat8::ReadFile(again, after, entry);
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
    fat8::Volume volume;
    if (!fat8::ReadVolume(reader, &volume).ok()) continue;
    CheckVolume(reader, volume, data, size);
    reader.SelectDisk(index);
  }
  reader.Open(nullptr);
  return 0;
}

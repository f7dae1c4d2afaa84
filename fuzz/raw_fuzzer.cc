// Reads the input as a raw dump in memory: its first four bytes choose a
// geometry, the rest, cut or padded with zeros to the geometry's size, is
// the dump. What is read must be what the dump holds, written back byte for
// byte, and the same disk through the format table's D88 form; a size not
// the geometry's is refused.
#include <cstdint>
#include <cstring>
#include <vector>

#include "d88/memory_source.h"
#include "disk/disk.h"
#include "formats/formats.h"
#include "formats/raw.h"
#include "fuzz/fuzz_support.h"

using d88fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  formats::Geometry geometry;
  geometry.cylinders = 1 + data[0] % 82;
  geometry.heads = 1 + data[1] % 2;
  geometry.sectors = 1 + data[2] % 32;
  geometry.sizeCode = data[3] % 4;
  geometry.fmTrack0 = (data[3] & 0x80) != 0;
  const int64_t total = formats::DumpSize(geometry);
  Check(total > 0, "every chosen geometry has a size");
  std::vector<uint8_t> dump(data + 4, data + size);
  dump.resize(static_cast<size_t>(total), 0);

  d88::MemorySource source(dump.data(), dump.size());
  std::vector<disk::Disk> disks;
  Check(formats::ReadRaw(source, geometry, &disks).ok(), "a dump of its geometry's size is read");
  Check(disks.size() == 1, "a dump holds one disk");
  const disk::Disk& read = disks[0];
  for (const disk::Track& track : read.tracks) {
    for (const disk::Sector& sector : track.sectors) {
      Check(sector.where.position >= 0 && sector.where.position + sector.where.length <= total &&
                sector.where.length == static_cast<int32_t>(sector.data.size()) &&
                std::memcmp(dump.data() + sector.where.position, sector.data.data(),
                            sector.data.size()) == 0,
            "each sector's data is where it says, in the dump");
    }
  }
  Check(formats::DumpLosses(read, geometry).empty(), "a dump holds all it reads");
  std::vector<uint8_t> again;
  formats::AppendDump(read, geometry, &again);
  Check(again == dump, "the dump is written back byte for byte");

  formats::Input input;
  formats::Reading reading;
  reading.anyFormat = true;
  reading.geometry = &geometry;
  Check(input.Open(source, reading) == 0 && input.Refusal().ok(), "the table reads the dump");
  if (&input.GetFormat() == &formats::RawFormat()) {
    disk::Disk served;
    Check(input.GetView().GetDiskCount() == 1 && input.GetView().SelectDisk(0) &&
              disk::ReadDisk(input.GetView(), &served).ok() && served == read,
          "the D88 form holds the disk the dump holds");
  }
  input.Close();

  d88::MemorySource shorter(dump.data(), dump.size() - 1);
  std::vector<disk::Disk> none;
  Check(formats::ReadRaw(shorter, geometry, &none).kind == sys::Status::Kind::kRefused &&
            none.empty(),
        "a size not the geometry's is refused");

  // The input as it is, read through the table by its content alone.
  d88::MemorySource given(data, size);
  reading.geometry = nullptr;
  if (input.Open(given, reading) == 0 && input.Refusal().ok()) {
    disk::View& view = input.GetView();
    for (int32_t index = 0; index < view.GetDiskCount(); ++index) {
      disk::Disk served;
      if (view.SelectDisk(index)) disk::ReadDisk(view, &served);
    }
  }
  return 0;
}

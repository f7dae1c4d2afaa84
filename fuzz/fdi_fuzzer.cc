// Reads the input as an FDI file in memory: a header that lies is refused,
// never read past; one that the recogniser takes as fitting the file is read; what is read is
// held whole by FDI, written with the same data after a header of its own,
// read again as the same disk, and is the disk the format table serves.
#include <cstdint>
#include <vector>

#include "d88/little_endian.h"
#include "d88/memory_source.h"
#include "disk/disk.h"
#include "formats/fdi.h"
#include "formats/formats.h"
#include "fuzz/fuzz_support.h"

using d88fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  d88::MemorySource source(data, size);
  const int recognised = formats::RecogniseFdi(source);
  std::vector<disk::Disk> disks;
  const sys::Status read = formats::ReadFdi(source, &disks);
  Check(read.kind != sys::Status::Kind::kFailed, "a read in memory never fails");
  Check(recognised < 4 || read.ok(), "a header the recogniser takes as fitting the file is read");
  if (read.ok()) {
    Check(disks.size() == 1, "an FDI file holds one disk");
    Check(formats::LossesFdi(disks[0]).empty(), "FDI holds all it reads");
    std::vector<uint8_t> written;
    Check(formats::WriteFdi(disks, &written).ok(), "what FDI reads it writes");
    const uint32_t headerSize = d88::ReadLE32(data + 8);
    const uint32_t dataSize = d88::ReadLE32(data + 12);
    Check(
        written.size() == formats::kFdiHeaderSize + size_t{dataSize} &&
            std::equal(written.begin() + formats::kFdiHeaderSize, written.end(), data + headerSize),
        "the data is written back byte for byte after a header of its own");
    d88::MemorySource again(written.data(), written.size());
    std::vector<disk::Disk> reread;
    Check(formats::RecogniseFdi(again) == 4 && formats::ReadFdi(again, &reread).ok() &&
              reread == disks,
          "what is written is read as the same disk");
  }

  formats::Input input;
  formats::Reading reading;
  reading.anyFormat = true;
  if (input.Open(source, reading) == 0 && input.Refusal().ok()) {
    disk::View& view = input.GetView();
    if (recognised == 4) {
      disk::Disk served;
      Check(view.GetDiskCount() == 1 && view.SelectDisk(0) && disk::ReadDisk(view, &served).ok() &&
                served == disks[0],
            "the table serves the disk FDI reads");
    }
  }
  return 0;
}

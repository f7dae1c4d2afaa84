// What the fuzz targets of the dump codecs (DCP, NFD, IMD) check of one
// input: a read that succeeds gives disks the format holds whole, which its
// writer writes and its reader reads back as the same disks.
#ifndef FUZZ_DUMP_ROUND_TRIP_H_
#define FUZZ_DUMP_ROUND_TRIP_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d88/memory_source.h"
#include "disk/disk.h"
#include "formats/loss.h"
#include "fuzz/fuzz_support.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace d88fuzz {

struct DumpCodec {
  int (*recognise)(sys::ByteSource&);
  sys::Status (*read)(sys::ByteSource&, std::vector<disk::Disk>*);
  std::vector<formats::Loss> (*losses)(const disk::Disk&);
  sys::Status (*write)(const std::vector<disk::Disk>&, std::vector<uint8_t>*);
};

inline void CheckRoundTrip(const DumpCodec& codec, const uint8_t* data, size_t size) {
  d88::MemorySource source(data, size);
  const int sure = codec.recognise(source);
  std::vector<disk::Disk> disks;
  const sys::Status read = codec.read(source, &disks);
  Check(sure > 0 || !read.ok(), "what reads is recognised");
  Check(read.ok() != disks.empty(), "a read gives one disk, a refusal none");
  Check(read.ok() || !read.message.empty(), "a refusal says why");
  if (!read.ok()) return;
  for (const disk::Disk& disk : disks) {
    Check(codec.losses(disk).empty(), "what the format read it holds whole");
  }
  std::vector<uint8_t> bytes;
  Check(codec.write(disks, &bytes).ok(), "what was read is written");
  d88::MemorySource written(bytes.data(), bytes.size());
  Check(codec.recognise(written) > 0, "what was written is recognised");
  std::vector<disk::Disk> back;
  Check(codec.read(written, &back).ok(), "what was written reads");
  Check(back == disks, "what was written reads back as the disks read");
  std::vector<uint8_t> again;
  Check(codec.write(back, &again).ok() && again == bytes,
        "what is written once stays the same bytes");
}

}  // namespace d88fuzz

#endif  // FUZZ_DUMP_ROUND_TRIP_H_

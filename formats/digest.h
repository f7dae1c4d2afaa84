// The digests a disk is known by whatever holds it: one over its content,
// the same in every format that holds it whole, and those of the raw dump
// that preservation lists record, where a dump can hold it.
#ifndef FORMATS_DIGEST_H_
#define FORMATS_DIGEST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "formats/raw.h"
#include "text/digest.h"

namespace formats {

struct DumpDigests {
  bool held = false;  // a raw dump holds the disk whole; the rest "" otherwise
  std::string sha1, crc32;
};

// Both digests of one disk, fed a track at a time, so that what is held at
// once is one track whatever the disk holds.
class DiskDigests {
 public:
  // `shapes`: every track's, by track index (ShapeOf), which give the dump's geometry.
  explicit DiskDigests(const std::vector<TrackShape>& shapes);
  // Track index `track` of the disk; every track from 0 on, in order, once.
  void Add(int32_t track, const disk::Track& sectors);
  // The SHA-1, as lowercase hex, of every sector in track order and the
  // order each track holds them, each as C, H, R, N, its density (0x40 FM,
  // 0x00 MFM), its mark (0x01 deleted data, by flag or status; 0x02 any
  // other status but normal; both 0x03; else 0x00), its data's length as 4
  // bytes little-endian, and its data. No name, header or padding enters it.
  // Ends the feeding, as Dump does.
  std::string Content();
  // The SHA-1 and CRC-32 of the raw dump of the disk, where one holds it whole.
  DumpDigests Dump();

 private:
  text::Digests content{text::Digests::Want::kSha1}, dump;
  Geometry geometry;
  bool dumpable = false;
  int32_t next = 0;  // the track index Add takes next
  std::vector<uint8_t> piece;
};

// DiskDigests' Content() of `disk`.
std::string ContentDigest(const disk::Disk& disk);
// DiskDigests' Dump() of `disk`.
DumpDigests RawDumpDigests(const disk::Disk& disk);

}  // namespace formats

#endif  // FORMATS_DIGEST_H_

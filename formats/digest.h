// The digests a disk is known by whatever holds it: one over its content,
// the same in every format that holds it whole, and those of the raw dump
// that preservation lists record, where a dump can hold it.
#ifndef FORMATS_DIGEST_H_
#define FORMATS_DIGEST_H_

#include <string>

#include "disk/disk.h"

namespace formats {

// The SHA-1, as lowercase hex, of every sector of `disk` in track order and
// the order each track holds them, each as C, H, R, N, its density (0x40
// FM, 0x00 MFM), its mark (0x01 deleted data, by flag or status; 0x02 any
// other status but normal; both 0x03; else 0x00), its data's length as 4
// bytes little-endian, and its data. No name, header or padding enters it.
std::string ContentDigest(const disk::Disk& disk);

struct DumpDigests {
  bool held = false;  // a raw dump holds the disk whole; the rest "" otherwise
  std::string sha1, crc32;
};
// The SHA-1 and CRC-32 of the raw dump of `disk`, where one holds it whole.
DumpDigests RawDumpDigests(const disk::Disk& disk);

}  // namespace formats

#endif  // FORMATS_DIGEST_H_

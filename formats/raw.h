// Raw sector dumps (.2d .2dd .2hd .hdm .xdf .dup .img): no header, every
// sector of every track in cylinder, head, R order, R from 1. What a dump
// cannot say of itself, its geometry, comes from its size and extension or
// from the user; what it cannot hold of a disk (marks, status, identifiers
// other than their place, interleave, sizes) is named as losses.
#ifndef FORMATS_RAW_H_
#define FORMATS_RAW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "formats/loss.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace formats {

// The shape of a dump: every track `sectors` sectors of 128 << sizeCode
// bytes, MFM, but for a disk with `fmTrack0`, whose cylinder 0 head 0 is
// `sectors` sectors of 128 bytes in FM (an N88-BASIC 2HD disk).
struct Geometry {
  int32_t cylinders = 0, heads = 0, sectors = 0, sizeCode = 0;
  bool fmTrack0 = false;
  bool operator==(const Geometry& other) const = default;
};

// The bytes a dump of `geometry` holds; 0 for one with a field out of range
// (cylinders 1..82 beside heads 1..2, sectors 1..255, sizeCode 0..7).
int64_t DumpSize(const Geometry& geometry);

// "77x2x8x1024", how --geometry takes it and messages name it.
std::string ToString(const Geometry& geometry);
// Reads "CxHxSxN" (N the sector's bytes, 128 to 16384); false for anything
// DumpSize would refuse.
bool ParseGeometry(const std::string& text, Geometry* geometry);

// The geometry of a dump of `size` bytes named `path` (its extension settles
// 327,680 and 655,360: .img is 8 sectors of 512, the others 16 of 256);
// false for a size no dump has.
bool GeometryOfSize(int64_t size, const char* path, Geometry* geometry);

// The media type byte a disk of `geometry` gets in a D88 header.
uint8_t MediaOf(const Geometry& geometry);

// 2 where `source`'s size is a dump's and its first bytes are no D88
// header that fits it, else 0. Reads at most 48 bytes.
int RecogniseRaw(sys::ByteSource& source);
// The disk `source` holds in `geometry`: refused where its size is not the
// geometry's.
sys::Status ReadRaw(sys::ByteSource& source, const Geometry& geometry,
                    std::vector<disk::Disk>* disks);
// The same with the geometry of its size alone.
sys::Status ReadRaw(sys::ByteSource& source, std::vector<disk::Disk>* disks);

// The geometry a dump of `disk` would have: that of most of its tracks.
// False for a disk with no sector.
bool GeometryOfDisk(const disk::Disk& disk, bool fmTrack0Allowed, Geometry* geometry);
// What a dump in `geometry` cannot hold of `disk`: every sector that is not
// where and as the geometry puts it, every one it lacks, every mark.
std::vector<Loss> DumpLosses(const disk::Disk& disk, const Geometry& geometry);
// Appends the dump of `disk` in `geometry`: each sector of the geometry from
// the first record of its track with its R and size, its data cut or padded
// with zeros to the size; a sector the track lacks as zeros.
void AppendDump(const disk::Disk& disk, const Geometry& geometry, std::vector<uint8_t>* bytes);

// What a raw dump cannot hold of `disk`, in the geometry of most of its tracks.
std::vector<Loss> LossesRaw(const disk::Disk& disk);
// Appends the one disk of `disks` as a dump; refused for no disk, more than
// one, or one without sectors.
sys::Status WriteRaw(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);

}  // namespace formats

#endif  // FORMATS_RAW_H_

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

// True where `source` begins as a D88 file does: a size field of at least
// the header and no more than the file, and a first track offset of 0 or
// inside that size. Reads 36 bytes; false where the read fails.
bool LooksLikeD88(sys::ByteSource& source);
// True where `source` is D88 disks from its start to its end: each header's
// size field at least a header's and within the file, the next disk where
// it ends, the last ending at the file's end (64 disks at most). What a
// D88 file has to be before it is kept from a geometry the user gives.
bool FilledByD88(sys::ByteSource& source);

// 2 where `source`'s size is a dump's and it does not look like a D88
// file, else 0. Reads at most 48 bytes.
int RecogniseRaw(sys::ByteSource& source);
// The disk `source` holds in `geometry`: refused where its size is not the
// geometry's.
sys::Status ReadRaw(sys::ByteSource& source, const Geometry& geometry,
                    std::vector<disk::Disk>* disks);
// The same with the geometry of its size alone.
sys::Status ReadRaw(sys::ByteSource& source, std::vector<disk::Disk>* disks);

// What the geometry of a dump is found from, of each track.
struct TrackShape {
  int32_t sectors = 0;        // records
  int32_t firstSizeCode = 0;  // the first record's N
  bool fm128 = false;         // every record 128 bytes (N 0) in FM
};
TrackShape ShapeOf(const std::vector<disk::Sector>& sectors);

// The geometry a dump of tracks of `shapes` (by track index) would have:
// that of most of them, the cylinders and heads up to the last that has
// sectors. False where none has.
bool GeometryOfShapes(const std::vector<TrackShape>& shapes, bool fmTrack0Allowed,
                      Geometry* geometry);
// The same of `disk`'s tracks.
bool GeometryOfDisk(const disk::Disk& disk, bool fmTrack0Allowed, Geometry* geometry);

// Appends to *losses what a dump in `geometry` cannot hold of track index
// `track` of `sectors`: every sector that is not where and as the geometry
// puts it, every one the track lacks, every mark.
void TrackLosses(const std::vector<disk::Sector>& sectors, int32_t track, const Geometry& geometry,
                 std::vector<Loss>* losses);
// The same over every track of `disk`, and every track it lacks.
std::vector<Loss> DumpLosses(const disk::Disk& disk, const Geometry& geometry);
// Appends the dump of track index `track` of `sectors` in `geometry`
// (nothing for a track outside it): each sector of the geometry from the
// first record with its R, its data cut or padded with zeros to the size;
// a sector the track lacks as zeros.
void AppendTrack(const std::vector<disk::Sector>& sectors, int32_t track, const Geometry& geometry,
                 std::vector<uint8_t>* bytes);
// The same over every track of the geometry, in cylinder and head order.
void AppendDump(const disk::Disk& disk, const Geometry& geometry, std::vector<uint8_t>* bytes);

// What a raw dump cannot hold of `disk`, in the geometry of most of its tracks.
std::vector<Loss> LossesRaw(const disk::Disk& disk);
// Appends the one disk of `disks` as a dump; refused for no disk, more than
// one, or one without sectors.
sys::Status WriteRaw(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);

}  // namespace formats

#endif  // FORMATS_RAW_H_

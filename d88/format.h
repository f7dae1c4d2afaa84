// Layout of a D88 container; its fields are read and written through
// little_endian.h, which this includes for them.
#ifndef D88_FORMAT_H_
#define D88_FORMAT_H_

#include <cstdint>

#include "d88/little_endian.h"

namespace d88 {

// A container holds images back to back; only the first kMaxDisks are used.
inline constexpr int32_t kMaxDisks = 64;
// Entries in an image's track table; the track index is cylinder * 2 + head.
inline constexpr int32_t kTrackCount = 164;
// Image header: name, media type, image size and the track table.
inline constexpr int32_t kHeaderSize = 0x2B0;
// Header before each sector's data: C, H, R, N, sector count, data size.
inline constexpr int32_t kSectorHeaderSize = 16;

// Field offsets within the image header.
inline constexpr int32_t kNameOffset = 0x00;
inline constexpr int32_t kNameSize = 16;
// 0x10 when the disk was write-protected; 0x00 when not.
inline constexpr int32_t kWriteProtectOffset = 0x1A;
inline constexpr int32_t kMediaTypeOffset = 0x1B;
inline constexpr int32_t kDiskSizeOffset = 0x1C;
inline constexpr int32_t kTrackTableOffset = 0x20;

// Field offsets within a sector header.
inline constexpr int32_t kSectorCountOffset = 0x04;
// 0x00 double density, 0x40 single density.
inline constexpr int32_t kDensityOffset = 0x06;
// 0x10 when the sector holds deleted data (its address mark says so).
inline constexpr int32_t kDeletedOffset = 0x07;
// How the controller's read of the sector ended when the image was made.
inline constexpr int32_t kStatusOffset = 0x08;
inline constexpr int32_t kDataSizeOffset = 0x0E;

// The status byte holds the PC-98 BIOS's code for the read (disk::kStatusNormal
// and the others of disk/sector.h); a walk reads at most
// disk::kMaxRecordsPerTrack records, the most that a record's 16-bit sector
// count can describe.

}  // namespace d88

#endif  // D88_FORMAT_H_

// Layout of a D88 container and byte-order-independent decoding of its fields.
#ifndef D88_FORMAT_H_
#define D88_FORMAT_H_

#include <cstdint>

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

// Returns the unsigned 16-bit value stored lowest byte first at p[0..1].
inline uint32_t ReadLE16(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

// Returns the unsigned 32-bit value stored lowest byte first at p[0..3].
inline uint32_t ReadLE32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace d88

#endif  // D88_FORMAT_H_

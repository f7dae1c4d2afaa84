// A sector as every dump format of the field describes it, apart from how
// any one of them stores it: its identifier, what the drive that read it
// said of it, and where its data lies in the file it was read from.
#ifndef DISK_SECTOR_H_
#define DISK_SECTOR_H_

#include <cstdint>
#include <string>
#include <vector>

namespace disk {

// The bytes a D88 record's header takes, before its data: the least a
// record takes of the file that every view serves.
inline constexpr int64_t kRecordHeaderSize = 16;

// Density byte values: double density (MFM) and single density (FM).
inline constexpr uint8_t kDensityMfm = 0x00;
inline constexpr uint8_t kDensityFm = 0x40;
// Whether a density byte says FM: bit 6 alone says it, whatever other bits
// a writer left in the byte.
inline constexpr bool IsFm(uint8_t density) { return (density & kDensityFm) != 0; }
// The deleted byte of a sector that holds deleted data.
inline constexpr uint8_t kDeletedData = 0x10;

// FDC status values, as the PC-98 BIOS reports a read.
inline constexpr uint8_t kStatusNormal = 0x00;
inline constexpr uint8_t kStatusDeleted = 0x10;
inline constexpr uint8_t kStatusIdCrcError = 0xA0;
inline constexpr uint8_t kStatusDataCrcError = 0xB0;
inline constexpr uint8_t kStatusNoAddressMark = 0xE0;
inline constexpr uint8_t kStatusNoDataMark = 0xF0;

// A track's walk reads at most this many records, positions 0..65,534: a
// record's 16-bit sector count can name no later position as the last one.
inline constexpr int32_t kMaxRecordsPerTrack = 65535;
// Largest size code N for which a sector's nominal size 128 << N fits in int32_t.
inline constexpr int32_t kMaxSizeCode = 23;

// Where a sector of a run stands: its track index and the C, H and R it is
// found by.
struct SectorPlace {
  int32_t track, c, h, r;
  bool operator==(const SectorPlace& other) const = default;
};

// "track 5 (C 2 H 1 R 5)": how every message, listing and document names a sector.
std::string ToString(const SectorPlace& place);

// "track 5 (C 2 H 1)": a track is addressed as C * 2 + H.
std::string TrackName(int32_t track);
// "tracks 5-9 (C 2 H 1 to C 4 H 1)", or TrackName when first == last.
std::string TracksName(int32_t first, int32_t last);

// What a record says of its sector beside its identifier, as the drive that
// made the image found it. Readers report these; they never act on them.
// A plain type with no initializers of its own, so that a reader's
// program-wide memo of records costs nothing before it is used.
struct SectorFlags {
  uint8_t density;  // kDensityMfm or kDensityFm
  uint8_t deleted;  // kDeletedData, or 0
  uint8_t status;   // kStatusNormal or what went wrong
  // True when the sector's data may not be what the disk held: deleted
  // data, or any status but normal. Density alone is no fault.
  bool Flagged() const { return deleted != 0 || status != kStatusNormal; }
  bool operator==(const SectorFlags& other) const = default;
};

// Where a sector's flags stand in the file it was read from: the byte of
// its deleted-data mark and that of its FDC status, each of which 0 clears.
struct FlagPlaces {
  int64_t deleted;
  int64_t status;
};

// One record's header.
struct SectorRecord {
  uint8_t c, h, r, n;
  int32_t count;     // sector records on this track, as this record says
  int32_t dataSize;  // data bytes stored for the sector
  SectorFlags flags;
};

// "C 1 H 0 R 5 N 1": a record by its identifier.
std::string ToString(const SectorRecord& record);

// A piece of a run whose sector is flagged: its index in the run and where it lies.
struct FlaggedPiece {
  int32_t piece;
  SectorPlace place;
  SectorFlags flags;
};

// Where bytes stand in the file.
struct Extent {
  int64_t position;
  int32_t length;
  bool operator==(const Extent& other) const = default;
};

// What a read of a run of sectors gave, in one value: no second walk and no
// asking the reader afterwards.
struct RunRead {
  int32_t read = 0;  // bytes of the whole pieces read, from the buffer's start
  // Unless every piece was read: the sector at which the run stopped, and
  // the data bytes that its record holds there (0 when it is missing), at
  // most the piece that it came up short of.
  SectorPlace stop = {};
  int32_t stopHeld = 0;
  // The first read of the file that failed during the run, or the failed
  // read that left no image current to read from; 0 if none.
  int error = 0;
  std::vector<FlaggedPiece> flagged;  // the whole pieces read whose sector is flagged
  std::vector<Extent> pieces;         // where each whole piece read lies in the file
};

// A D88 image addresses at most this many tracks, cylinder * 2 + head.
inline constexpr int32_t kMaxTracks = 164;

// One sector with its data, as a track holds it.
struct Sector {
  uint8_t c = 0, h = 0, r = 0, n = 0;
  SectorFlags flags = {kDensityMfm, 0, kStatusNormal};
  std::vector<uint8_t> data;  // as stored: may be shorter or longer than 128 << n
  Extent where = {-1, 0};     // where the data lies in the file read; -1 for none
  bool operator==(const Sector& other) const {
    return c == other.c && h == other.h && r == other.r && n == other.n && flags == other.flags &&
           data == other.data;
  }
};

struct Track {
  std::vector<Sector> sectors;  // in the order the track holds them
  bool operator==(const Track& other) const = default;
};

}  // namespace disk

#endif  // DISK_SECTOR_H_

// What the readers and writers of the field's dump formats (DCP, NFD, IMD)
// share: the dump read whole into memory, and the words a refusal or a
// loss names a sector's marks with.
#ifndef FORMATS_DUMP_BYTES_H_
#define FORMATS_DUMP_BYTES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/sector.h"
#include "formats/loss.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace formats {

// No dump of one disk comes near this; a larger file is refused before
// anything of it is held.
inline constexpr int64_t kMaxDumpSize = 64 * 1024 * 1024;

// The whole of `source` in *bytes; a read that fails three times is a
// failure with its reason, a file larger than kMaxDumpSize a refusal. `format` ("DCP") begins
// each message.
sys::Status ReadDump(sys::ByteSource& source, const char* format, std::vector<uint8_t>* bytes);

// The first `count` bytes of `source` in *head; false when the source is
// shorter or the read fails (a recognition says no; the reader reports it).
bool ReadHead(sys::ByteSource& source, int32_t count, std::vector<uint8_t>* head);

// "0x1A": a byte or a field as the formats' documents write it.
std::string Hex(uint32_t value);

// "FDC status 0xB0 (data CRC error)".
std::string StatusText(uint8_t status);

// True when the sector holds deleted data, by its flag or by its status.
inline bool IsDeleted(const disk::Sector& sector) {
  return sector.flags.deleted != 0 || sector.flags.status == disk::kStatusDeleted;
}

// "cylinder 3 head 0" for the track of index 6, and "cylinder 3 head 0 R 5"
// for a sector of it: a loss is placed by where the sector lies, whatever its ID says.
inline std::string TrackOf(size_t index) {
  return TrackPlace(static_cast<int32_t>(index / 2), static_cast<int32_t>(index % 2));
}
inline std::string SectorOf(size_t index, const disk::Sector& sector) {
  return SectorPlace(static_cast<int32_t>(index / 2), static_cast<int32_t>(index % 2), sector.r);
}

// Drops the tracks past the last that holds a sector, as disk::ReadDisk
// leaves them: a disk read is then the same whatever empty tracks its
// container stored.
void DropEmptyTail(std::vector<disk::Track>* tracks);

}  // namespace formats

#endif  // FORMATS_DUMP_BYTES_H_

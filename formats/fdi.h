// Anex86's FDI: a header of little-endian 32-bit fields (0, drive type,
// header size, data size, sector size, sectors, heads, cylinders), padded
// to its size, then a raw dump in that geometry. It holds what a dump holds:
// one disk, R order, one sector size, MFM, no marks.
#ifndef FORMATS_FDI_H_
#define FORMATS_FDI_H_

#include <cstdint>
#include <vector>

#include "disk/disk.h"
#include "formats/loss.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace formats {

// The header size every writer of the field uses, and this one.
inline constexpr int32_t kFdiHeaderSize = 4096;

// Where the header's fields agree with one another (the first field 0, a
// header size of at least 32 bytes, a geometry a dump has and the data size
// it takes): 4 where the data ends inside the file, 3 where past its end
// (for ReadFdi to refuse); else 0. Reads the first 32 bytes.
int RecogniseFdi(sys::ByteSource& source);
// The disk of `source`; refused where the header does not describe it.
sys::Status ReadFdi(sys::ByteSource& source, std::vector<disk::Disk>* disks);
// What FDI cannot hold of `disk`, in the geometry of most of its tracks.
std::vector<Loss> LossesFdi(const disk::Disk& disk);
// Appends the one disk of `disks`, its drive type from its media type
// (2HD 0x90, or 0x30 for 18 sectors a track; 0x10 otherwise).
sys::Status WriteFdi(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);

}  // namespace formats

#endif  // FORMATS_FDI_H_

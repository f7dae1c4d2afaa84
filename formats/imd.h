// ImageDisk's IMD: a text header line and comment up to 0x1A, then for each
// track its mode (density and data rate), cylinder and head, sector count,
// size code or a table of sizes, the R of each sector with optional maps of
// C and H, and each sector's record: unavailable, normal, compressed (one
// repeated byte), deleted, with a data error, or deleted with an error.
#ifndef FORMATS_IMD_H_
#define FORMATS_IMD_H_

#include <cstdint>
#include <vector>

#include "disk/disk.h"
#include "formats/loss.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace formats {

// 100 when the file begins with "IMD ", else 0; reads 4 bytes.
int RecogniseImd(sys::ByteSource& source);

// The one disk of an IMD file, appended to *disks, with the header line and
// comment (all before the 0x1A) as its comment. An unavailable sector is one
// with no data and FDC status 0xF0 (no data mark); a data error is status
// 0xB0; a deleted one has the deleted flag.
sys::Status ReadImd(sys::ByteSource& source, std::vector<disk::Disk>* disks);

// What of `disk` IMD cannot hold: more than 255 sectors a track, FM and MFM
// in one track, size codes past 8, data of another length than its size
// code, marks other than deleted and data CRC error, a sector without data
// but for status 0xF0.
std::vector<Loss> LossesImd(const disk::Disk& disk);

// Appends the one disk of `disks`: a sector of one repeated byte compressed,
// the maps and the size table written only where a track needs them. A
// comment that is no IMD header line gets one put before it.
sys::Status WriteImd(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);

}  // namespace formats

#endif  // FORMATS_IMD_H_

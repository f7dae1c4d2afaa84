// DCP and DCU: a media code that fixes the geometry, a map of the tracks
// stored, then the stored tracks' sectors in R order, nothing else. One disk
// a file; no marks, no interleave, no name.
#ifndef FORMATS_DCP_H_
#define FORMATS_DCP_H_

#include <cstdint>
#include <vector>

#include "disk/disk.h"
#include "formats/loss.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace formats {

// 50 where the header's media code is known, its map flags only 0 or 1 and
// the size is what it says; 3 where only the size disagrees and is no raw
// dump's (a file cut or padded, for ReadDcp to refuse); else 0. Reads the
// 162-byte header and the size.
int RecogniseDcp(sys::ByteSource& source);

// The one disk of a DCP or DCU file, appended to *disks; refused, with the
// place, where the header and the size disagree.
sys::Status ReadDcp(sys::ByteSource& source, std::vector<disk::Disk>* disks);

// What of `disk` no DCP geometry holds, against the geometry it fits best.
std::vector<Loss> LossesDcp(const disk::Disk& disk);

// Appends the one disk of `disks` in the geometry it fits best; what it
// cannot hold is left out (a missing or short sector reads as zeros).
sys::Status WriteDcp(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);

}  // namespace formats

#endif  // FORMATS_DCP_H_

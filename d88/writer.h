// Writes disks as a D88 container: one image a disk, back to back, each a
// header with the disk's name, write protection, media type and track
// table, then every track's records in the order the track holds them.
#ifndef D88_WRITER_H_
#define D88_WRITER_H_

#include <cstdint>
#include <vector>

#include "disk/disk.h"
#include "sys/status.h"

namespace d88 {

// Appends the container of `disks` to *bytes: refused, with nothing
// appended, where a disk has more than 164 tracks or 64 disks are
// exceeded, a track more records or a sector more data than a record's
// 16-bit fields hold, or an image would pass 2 GiB.
sys::Status WriteD88(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);

}  // namespace d88

#endif  // D88_WRITER_H_

// The program-wide buffers that a run reads into, handed to it with their
// sizes in their types: the transfer buffer, and the records of one track.
#ifndef DISKS_BUFFERS_H_
#define DISKS_BUFFERS_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "d88/d88_image.h"

namespace disks {

// Room for a whole disk, 77 cylinders of 2 heads of 26 sectors of 256 bytes:
// the run of every table entry fits.
inline constexpr int32_t kTransferBufferSize = 77 * 2 * 26 * 256;

using TransferBuffer = std::span<unsigned char, static_cast<size_t>(kTransferBufferSize)>;
using RecordBuffer = std::span<disk::SectorRecord, static_cast<size_t>(disk::kMaxRecordsPerTrack)>;

}  // namespace disks

#endif  // DISKS_BUFFERS_H_

// T98-Next's NFD: a header with a comment, write protection and the sector
// records of every track (a fixed table of 163 x 26 in revision 0, per-track
// record lists with retry copies and diagnostic records in revision 1), then
// the data. Each record keeps C, H, R, N, the density, the deleted mark and
// the BIOS status of the read. One disk a file.
#ifndef FORMATS_NFD_H_
#define FORMATS_NFD_H_

#include <cstdint>
#include <vector>

#include "disk/disk.h"
#include "formats/loss.h"
#include "sys/byte_source.h"
#include "sys/status.h"

namespace formats {

// 100 when the file begins with the signature of revision 0 or 1, else 0;
// reads 16 bytes.
int RecogniseNfd(sys::ByteSource& source);
// The same for one revision's signature alone.
int RecogniseNfdR0(sys::ByteSource& source);
int RecogniseNfdR1(sys::ByteSource& source);

// The one disk of an NFD file of either revision, appended to *disks: each
// sector's first copy. Retry copies and diagnostic records, which no disk
// value holds, are passed over.
sys::Status ReadNfd(sys::ByteSource& source, std::vector<disk::Disk>* disks);

// What of `disk` revision 0 cannot hold: tracks past 163, sectors past 26 a
// track, size codes past 7, data of another length than its size code, an
// ID C of 0xFF (which marks an unused record).
std::vector<Loss> LossesNfd(const disk::Disk& disk);
// The same for revision 1: tracks past 164, sectors past 26, size codes past
// 7, data of another length than its size code.
std::vector<Loss> LossesNfdR1(const disk::Disk& disk);

// Appends the one disk of `disks` as revision 0 (WriteNfd) or revision 1
// (WriteNfdR1). The controller's result bytes (ST0, ST1, ST2) and the media
// byte are made anew from each sector's status and the disk's media type.
sys::Status WriteNfd(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);
sys::Status WriteNfdR1(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes);

}  // namespace formats

#endif  // FORMATS_NFD_H_

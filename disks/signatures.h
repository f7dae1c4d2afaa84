// The ID sector that tells the disks apart: its first kSignatureLength bytes
// hold one of the signatures below.
#ifndef DISKS_SIGNATURES_H_
#define DISKS_SIGNATURES_H_

#include <cstdint>

namespace disks {

// The ID sector: track index 2, C = 1, H = 0, R = 1, N = 1.
inline constexpr int32_t kIdTrack = 2;
inline constexpr int32_t kIdCylinder = 1;
inline constexpr int32_t kIdHead = 0;
inline constexpr int32_t kIdSector = 1;
inline constexpr int32_t kIdSizeCode = 1;
inline constexpr int32_t kIdSectorSize = 256;

// Only these bytes are compared; the stored NUL is not.
inline constexpr int32_t kSignatureLength = 15;

inline constexpr char kSystemDiskSignature[] = "IPL:QWILTO :1.0";
inline constexpr char kExciteDiskSignature[] = "EXC:QWILTO :1.0";
inline constexpr char kUserDiskSignature[] = "USR:QWILTO :1.0";

static_assert(sizeof kSystemDiskSignature == kSignatureLength + 1);
static_assert(sizeof kExciteDiskSignature == kSignatureLength + 1);
static_assert(sizeof kUserDiskSignature == kSignatureLength + 1);

}  // namespace disks

#endif  // DISKS_SIGNATURES_H_

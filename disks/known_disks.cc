#include "disks/known_disks.h"

#include <cstring>

#include "disks/signatures.h"

namespace disks {
namespace {

bool HasSignature(const unsigned char* id, const char* signature) {
  return std::memcmp(id, signature, kSignatureLength) == 0;
}

}  // namespace

SectorRun RunOf(const CutEntry& entry) {
  return {{entry.track, entry.track >> 1, entry.track & 1, entry.sector}, 1, 0, entry.size};
}

SectorRun IdSectorRun() {
  return {{kIdTrack, kIdCylinder, kIdHead, kIdSector}, kIdSizeCode, 0, kIdSectorSize};
}

void SelectForReading(d88::D88Image& image, int32_t index) {
  image.SelectDisk(index);
  image.SetSectorRange(kFirstSector, kLastSector);
}

DiskKind Recognise(const unsigned char* id) {
  // The signatures differ in their first bytes, so at most one matches.
  if (HasSignature(id, kSystemDiskSignature)) return DiskKind::kSystem;
  if (HasSignature(id, kExciteDiskSignature)) return DiskKind::kExcite;
  if (HasSignature(id, kUserDiskSignature)) return DiskKind::kUser;
  return DiskKind::kNone;
}

const CutEntry* FilesOf(DiskKind kind) {
  if (kind == DiskKind::kSystem) return kSystemDiskFiles;
  if (kind == DiskKind::kExcite) return kExciteDiskFiles;
  return nullptr;
}

}  // namespace disks

#include "disks/known_disks.h"

#include <cstring>
#include <limits>

#include "disks/signatures.h"

namespace disks {
namespace {

bool HasSignature(const unsigned char* id, const char* signature) {
  return std::memcmp(id, signature, kSignatureLength) == 0;
}

}  // namespace

void SelectForReading(d88::D88Image& image, int32_t index) {
  image.SelectDisk(index);
  image.SetSectorRange(kFirstSector, kLastSector);
}

int32_t ReadIdSector(d88::D88Image& image, unsigned char* id) {
  return image.ReadSectors(kIdTrack, kIdCylinder, kIdHead, kIdSector, kIdSizeCode, id,
                           kIdSectorSize);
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

SectorRun RunOf(const CutEntry& entry) {
  return {entry.track, entry.track >> 1, entry.track & 1, entry.sector, 1, 0, entry.size};
}

int32_t ReadRun(d88::D88Image& image, const SectorRun& run, unsigned char* buffer) {
  if (run.skip < 0 || run.size < 0 || run.skip > std::numeric_limits<int32_t>::max() - run.size) {
    return 0;
  }
  return image.ReadSectors(run.track, run.c, run.h, run.r, run.n, buffer, run.skip + run.size);
}

int32_t KeptBytes(const SectorRun& run, int32_t read) {
  if (read >= run.skip + run.size) return run.size;
  return read > run.skip ? read - run.skip : 0;
}

d88::SectorPlace StopOf(const d88::D88Image& image, const SectorRun& run, int32_t read) {
  d88::SectorPlace place = {run.track, run.c, run.h, run.r};
  if (run.n < 0 || run.n > d88::kMaxSizeCode) return place;  // nothing was read
  // A short read counts whole sectors of 128 << n bytes.
  for (int32_t sectors = read / (128 << run.n); sectors > 0; --sectors) {
    place = image.NextInRun(place);
  }
  return place;
}

}  // namespace disks

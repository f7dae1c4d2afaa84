#include "formats/digest.h"

#include <vector>

#include "d88/little_endian.h"
#include "formats/raw.h"
#include "text/digest.h"

namespace formats {

std::string ContentDigest(const disk::Disk& disk) {
  text::Digests digests;
  for (const disk::Track& track : disk.tracks) {
    for (const disk::Sector& sector : track.sectors) {
      const bool deleted = sector.flags.deleted != 0 || sector.flags.status == disk::kStatusDeleted;
      const bool error =
          sector.flags.status != disk::kStatusNormal && sector.flags.status != disk::kStatusDeleted;
      uint8_t head[10] = {sector.c, sector.h, sector.r, sector.n};
      head[4] =
          (sector.flags.density & disk::kDensityFm) != 0 ? disk::kDensityFm : disk::kDensityMfm;
      head[5] = static_cast<uint8_t>((deleted ? 1 : 0) | (error ? 2 : 0));
      d88::PutLE32(head + 6, static_cast<uint32_t>(sector.data.size()));
      digests.Add(head, sizeof head);
      digests.Add(sector.data.data(), sector.data.size());
    }
  }
  return digests.Sha1();
}

DumpDigests RawDumpDigests(const disk::Disk& disk) {
  DumpDigests found;
  if (!LossesRaw(disk).empty()) return found;
  std::vector<uint8_t> dump;
  if (!WriteRaw({disk}, &dump).ok()) return found;
  text::Digests digests;
  digests.Add(dump.data(), dump.size());
  found.held = true;
  found.crc32 = digests.Crc32();
  found.sha1 = digests.Sha1();
  return found;
}

}  // namespace formats

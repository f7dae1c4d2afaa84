#include "formats/digest.h"

#include "d88/little_endian.h"

namespace formats {

DiskDigests::DiskDigests(const std::vector<TrackShape>& shapes) {
  dumpable = GeometryOfShapes(shapes, true, &geometry);
}

void DiskDigests::Add(int32_t track, const disk::Track& sectors) {
  for (const disk::Sector& sector : sectors.sectors) {
    const bool deleted = sector.flags.deleted != 0 || sector.flags.status == disk::kStatusDeleted;
    const bool error =
        sector.flags.status != disk::kStatusNormal && sector.flags.status != disk::kStatusDeleted;
    uint8_t head[10] = {sector.c, sector.h, sector.r, sector.n};
    head[4] = disk::IsFm(sector.flags.density) ? disk::kDensityFm : disk::kDensityMfm;
    head[5] = static_cast<uint8_t>((deleted ? 1 : 0) | (error ? 2 : 0));
    d88::PutLE32(head + 6, static_cast<uint32_t>(sector.data.size()));
    content.Add(head, sizeof head);
    content.Add(sector.data.data(), sector.data.size());
  }
  // The dump is the tracks' in track index order, C x 2 + H: its own order.
  if (!dumpable) return;
  std::vector<Loss> losses;
  const disk::Track none;
  for (; next < track; ++next) TrackLosses(none.sectors, next, geometry, &losses);
  TrackLosses(sectors.sectors, track, geometry, &losses);
  next = track + 1;
  if (!losses.empty()) {
    dumpable = false;
    return;
  }
  piece.clear();
  AppendTrack(sectors.sectors, track, geometry, &piece);
  dump.Add(piece.data(), piece.size());
}

std::string DiskDigests::Content() { return content.Sha1(); }

DumpDigests DiskDigests::Dump() {
  DumpDigests found;
  std::vector<Loss> losses;
  const disk::Track none;
  for (; dumpable && next < geometry.cylinders * 2; ++next) {
    TrackLosses(none.sectors, next, geometry, &losses);
  }
  if (!dumpable || !losses.empty()) return found;
  found.held = true;
  found.crc32 = dump.Crc32();
  found.sha1 = dump.Sha1();
  return found;
}

namespace {

DiskDigests Fed(const disk::Disk& disk) {
  std::vector<TrackShape> shapes;
  for (const disk::Track& track : disk.tracks) shapes.push_back(ShapeOf(track.sectors));
  DiskDigests digests(shapes);
  for (size_t track = 0; track < disk.tracks.size(); ++track) {
    digests.Add(static_cast<int32_t>(track), disk.tracks[track]);
  }
  return digests;
}

}  // namespace

std::string ContentDigest(const disk::Disk& disk) { return Fed(disk).Content(); }

DumpDigests RawDumpDigests(const disk::Disk& disk) { return Fed(disk).Dump(); }

}  // namespace formats

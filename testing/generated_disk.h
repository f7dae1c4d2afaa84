// Disks made as values in any geometry a dump can have, their bytes from a
// seed: what the format tests convert, and the fuzz targets' seeds.
#ifndef TESTING_GENERATED_DISK_H_
#define TESTING_GENERATED_DISK_H_

#include <cstdint>
#include <random>

#include "disk/disk.h"
#include "formats/raw.h"

namespace d88test {

// Every sector of `geometry` in C, H, R order, as a dump reads it, with
// bytes drawn from `seed`; the media type a dump of it gets.
inline disk::Disk GeneratedDisk(const formats::Geometry& geometry, uint32_t seed) {
  std::mt19937 random(seed);
  disk::Disk made;
  made.mediaType = formats::MediaOf(geometry);
  made.tracks.resize(static_cast<size_t>((geometry.cylinders - 1) * 2 + geometry.heads));
  for (int32_t c = 0; c < geometry.cylinders; ++c) {
    for (int32_t h = 0; h < geometry.heads; ++h) {
      const bool fm = geometry.fmTrack0 && c == 0 && h == 0;
      const int32_t n = fm ? 0 : geometry.sizeCode;
      for (int32_t r = 1; r <= geometry.sectors; ++r) {
        disk::Sector sector;
        sector.c = static_cast<uint8_t>(c);
        sector.h = static_cast<uint8_t>(h);
        sector.r = static_cast<uint8_t>(r);
        sector.n = static_cast<uint8_t>(n);
        sector.flags.density = fm ? disk::kDensityFm : disk::kDensityMfm;
        sector.data.resize(size_t{128} << n);
        for (uint8_t& byte : sector.data) byte = static_cast<uint8_t>(random());
        made.tracks[static_cast<size_t>(c * 2 + h)].sectors.push_back(std::move(sector));
      }
    }
  }
  return made;
}

}  // namespace d88test

#endif  // TESTING_GENERATED_DISK_H_

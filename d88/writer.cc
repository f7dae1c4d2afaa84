#include "d88/writer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "d88/format.h"
#include "d88/little_endian.h"

namespace d88 {
namespace {

sys::Status Refused(const std::string& why) {
  return sys::Refused("cannot be written as D88: " + why);
}

}  // namespace

sys::Status WriteD88(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes) {
  if (disks.size() > static_cast<size_t>(kMaxDisks)) {
    return Refused(std::to_string(disks.size()) + " disks, more than a file holds");
  }
  // The size first, so that the bytes are written into one allocation and
  // never moved as they grow (a 2HD disk's 1.3 MB was copied about twice);
  // an image of 2 GiB or more is refused below, so such a size is not reserved.
  size_t size = 0;
  for (const disk::Disk& disk : disks) {
    size += kHeaderSize;
    for (const disk::Track& track : disk.tracks) {
      for (const disk::Sector& sector : track.sectors)
        size += kSectorHeaderSize + sector.data.size();
    }
  }
  std::vector<uint8_t> out;
  if (size <= static_cast<size_t>(std::numeric_limits<int32_t>::max()) * disks.size()) {
    out.reserve(size);
  }
  for (const disk::Disk& disk : disks) {
    if (disk.tracks.size() > static_cast<size_t>(kTrackCount)) {
      return Refused(std::to_string(disk.tracks.size()) + " tracks, more than an image holds");
    }
    const size_t start = out.size();
    out.resize(start + kHeaderSize, 0);
    uint8_t* header = out.data() + start;
    std::copy_n(disk.name.begin(), std::min<size_t>(disk.name.size(), kNameSize),
                header + kNameOffset);
    header[kWriteProtectOffset] = disk.writeProtected ? 0x10 : 0x00;
    header[kMediaTypeOffset] = disk.mediaType;
    uint32_t offsets[kTrackCount] = {};
    for (size_t track = 0; track < disk.tracks.size(); ++track) {
      const std::vector<disk::Sector>& sectors = disk.tracks[track].sectors;
      if (sectors.empty()) continue;
      if (sectors.size() > 0xFFFF) {
        return Refused(disk::TrackName(static_cast<int32_t>(track)) + ": more than 65,535 sectors");
      }
      offsets[track] = static_cast<uint32_t>(out.size() - start);
      for (const disk::Sector& sector : sectors) {
        if (sector.data.size() > 0xFFFF) {
          return Refused(disk::TrackName(static_cast<int32_t>(track)) +
                         ": a sector of more than 65,535 bytes");
        }
        const size_t at = out.size();
        out.resize(at + kSectorHeaderSize, 0);
        uint8_t* record = out.data() + at;
        record[0] = sector.c;
        record[1] = sector.h;
        record[2] = sector.r;
        record[3] = sector.n;
        PutLE16(record + kSectorCountOffset, static_cast<uint32_t>(sectors.size()));
        record[kDensityOffset] = sector.flags.density;
        record[kDeletedOffset] = sector.flags.deleted;
        record[kStatusOffset] = sector.flags.status;
        PutLE16(record + kDataSizeOffset, static_cast<uint32_t>(sector.data.size()));
        out.insert(out.end(), sector.data.begin(), sector.data.end());
        if (out.size() - start > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
          return Refused("an image of 2 GiB or more");
        }
      }
    }
    header = out.data() + start;
    PutLE32(header + kDiskSizeOffset, static_cast<uint32_t>(out.size() - start));
    for (int32_t track = 0; track < kTrackCount; ++track) {
      PutLE32(header + kTrackTableOffset + 4 * track, offsets[track]);
    }
  }
  if (bytes->empty()) {
    *bytes = std::move(out);
  } else {
    bytes->insert(bytes->end(), out.begin(), out.end());
  }
  return {};
}

}  // namespace d88

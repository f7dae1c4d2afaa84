#include "formats/dcp.h"

#include <algorithm>
#include <string>

#include "formats/dump_bytes.h"
#include "formats/raw.h"

namespace formats {
namespace {

// The header is the media code, 160 track flags and one byte more. Readers
// disagree on where data starts (0xA2 or 0xA3) and on which byte flags track
// t (t or 1 + t): MAME's and the format's notes read the map from byte 1,
// and every reader that reads data starts it at 0xA2 (162); the byte 0xA1
// after the map is set when every track is stored. Byte t would make track
// 0's flag the media code itself.
constexpr int32_t kHeaderSize = 0xA2;
constexpr int32_t kMapStart = 1;
constexpr int32_t kAllTracks = 0xA1;

struct Media {
  uint8_t code;
  int32_t cylinders, sectors, sizeCode;
  bool basic;         // track 0 head 0 is 26 x 128 in FM, as N88-BASIC 2HD disks are
  uint8_t mediaType;  // as D88 names it
};

constexpr Media kGeometries[] = {
    {0x01, 77, 8, 3, false, 0x20}, {0x02, 80, 15, 2, false, 0x20}, {0x03, 80, 18, 2, false, 0x20},
    {0x04, 80, 8, 2, false, 0x10}, {0x05, 80, 9, 2, false, 0x10},  {0x08, 80, 9, 3, false, 0x20},
    {0x11, 77, 26, 1, true, 0x20}, {0x19, 80, 16, 1, false, 0x10}, {0x21, 80, 26, 1, false, 0x20},
};

const Media* GeometryOf(uint8_t code) {
  for (const Media& geometry : kGeometries) {
    if (geometry.code == code) return &geometry;
  }
  return nullptr;
}

int32_t SizeCodeOf(const Media& geometry, size_t track) {
  return geometry.basic && track == 0 ? 0 : geometry.sizeCode;
}

uint8_t DensityOf(const Media& geometry, size_t track) {
  return geometry.basic && track == 0 ? disk::kDensityFm : disk::kDensityMfm;
}

int64_t TrackBytes(const Media& geometry, size_t track) {
  return int64_t{geometry.sectors} * (128 << SizeCodeOf(geometry, track));
}

int64_t AllTrackBytes(const Media& geometry) {
  int64_t total = 0;
  for (int32_t track = 0; track < geometry.cylinders * 2; ++track) {
    total += TrackBytes(geometry, static_cast<size_t>(track));
  }
  return total;
}

std::string CodeName(const Media& geometry) {
  std::string text = "DCP media ";
  text += Hex(geometry.code);
  return text;
}

// What the header says: the geometry, which tracks are stored, or why not.
struct Layout {
  const Media* geometry = nullptr;
  std::vector<bool> stored;
};

sys::Status ParseHeader(const uint8_t* header, int64_t size, Layout* layout) {
  const Media* geometry = GeometryOf(header[0]);
  if (geometry == nullptr) {
    std::string why = "DCP: media code ";
    why += Hex(header[0]);
    why += " is none of 0x01 0x02 0x03 0x04 0x05 0x08 0x11 0x19 0x21";
    return sys::Refused(why);
  }
  const int32_t tracks = geometry->cylinders * 2;
  layout->geometry = geometry;
  layout->stored.assign(static_cast<size_t>(tracks), false);
  int64_t flagged = 0;
  for (int32_t track = 0; track < 160; ++track) {
    const uint8_t flag = header[kMapStart + track];
    if (flag > 1) {
      std::string why = "DCP: track ";
      why += std::to_string(track);
      why += "'s flag ";
      why += Hex(flag);
      why += " is neither 0 nor 1";
      return sys::Refused(why);
    }
    if (flag == 0) continue;
    if (track >= tracks) {
      std::string why = "DCP: track ";
      why += std::to_string(track);
      why += " is flagged, past the ";
      why += std::to_string(tracks);
      why += " tracks of ";
      why += CodeName(*geometry);
      return sys::Refused(why);
    }
    layout->stored[static_cast<size_t>(track)] = true;
    flagged += TrackBytes(*geometry, static_cast<size_t>(track));
  }
  const int64_t data = size - kHeaderSize;
  if (data == flagged) return {};
  // Some files store every track under a map that says otherwise; MAME
  // takes a file of the whole disk's size as the whole disk, and so do we.
  if (data == AllTrackBytes(*geometry)) {
    layout->stored.assign(static_cast<size_t>(tracks), true);
    return {};
  }
  std::string why = "DCP: ";
  why += std::to_string(data);
  why += " data bytes, where the flagged tracks take ";
  why += std::to_string(flagged);
  why += " and the whole disk ";
  why += std::to_string(AllTrackBytes(*geometry));
  return sys::Refused(why);
}

// The losses of `disk` in `geometry`.
std::vector<Loss> LossesIn(const disk::Disk& disk, const Media& geometry) {
  std::vector<Loss> losses;
  const size_t tracks = static_cast<size_t>(geometry.cylinders) * 2;
  for (size_t index = 0; index < disk.tracks.size(); ++index) {
    const std::vector<disk::Sector>& sectors = disk.tracks[index].sectors;
    if (sectors.empty()) continue;
    if (index >= tracks) {
      std::string what = "track past the ";
      what += std::to_string(geometry.cylinders);
      what += " cylinders of ";
      what += CodeName(geometry);
      losses.push_back({TrackOf(index), what});
      continue;
    }
    const int32_t sizeCode = SizeCodeOf(geometry, index);
    const size_t size = static_cast<size_t>(128) << sizeCode;
    std::vector<bool> seen(static_cast<size_t>(geometry.sectors) + 1, false);
    bool inOrder = true;
    int32_t previous = 0;
    for (const disk::Sector& sector : sectors) {
      const std::string place = SectorOf(index, sector);
      if (sector.r < 1 || sector.r > geometry.sectors) {
        std::string what = "sector outside R 1-";
        what += std::to_string(geometry.sectors);
        losses.push_back({place, what});
        continue;
      }
      if (seen[sector.r]) {
        losses.push_back({place, "a second sector of this R"});
        continue;
      }
      seen[sector.r] = true;
      if (sector.r < previous) inOrder = false;
      previous = sector.r;
      if (sector.c != index / 2 || sector.h != index % 2) {
        std::string what = "ID C ";
        what += std::to_string(sector.c);
        what += " H ";
        what += std::to_string(sector.h);
        what += ", held as the track's own";
        losses.push_back({place, what});
      }
      if (sector.n != sizeCode) {
        std::string what = "size code ";
        what += std::to_string(sector.n);
        what += ", where the track's is ";
        what += std::to_string(sizeCode);
        losses.push_back({place, what});
      }
      if (sector.data.size() != size) {
        std::string what = std::to_string(sector.data.size());
        what += " bytes of data, where the track's sectors hold ";
        what += std::to_string(size);
        losses.push_back({place, what});
      }
      if (disk::IsFm(sector.flags.density) != disk::IsFm(DensityOf(geometry, index))) {
        losses.push_back({place, disk::IsFm(sector.flags.density) ? "FM, where the track is MFM"
                                                                  : "MFM, where the track is FM"});
      }
      if (sector.flags.deleted != 0) losses.push_back({place, "deleted data mark"});
      if (sector.flags.status != disk::kStatusNormal) {
        losses.push_back({place, StatusText(sector.flags.status)});
      }
    }
    for (int32_t r = 1; r <= geometry.sectors; ++r) {
      if (!seen[static_cast<size_t>(r)]) {
        losses.push_back(
            {SectorPlace(static_cast<int32_t>(index / 2), static_cast<int32_t>(index % 2), r),
             "missing sector, held as zeros"});
      }
    }
    if (!inOrder) losses.push_back({TrackOf(index), "sectors out of R order (interleave)"});
  }
  return losses;
}

// The geometry that loses least of `disk`; on a tie the first of the disk's
// media type, so that a disk with few tracks keeps its kind.
const Media& BestGeometry(const disk::Disk& disk) {
  const Media* best = nullptr;
  size_t fewest = 0;
  for (const Media& geometry : kGeometries) {
    const size_t count = LossesIn(disk, geometry).size();
    const bool better = best == nullptr || count < fewest ||
                        (count == fewest && best->mediaType != disk.mediaType &&
                         geometry.mediaType == disk.mediaType);
    if (better) {
      fewest = count;
      best = &geometry;
    }
  }
  return *best;
}

}  // namespace

int RecogniseDcp(sys::ByteSource& source) {
  std::vector<uint8_t> header;
  if (!ReadHead(source, kHeaderSize, &header)) return 0;
  Layout layout;
  if (ParseHeader(header.data(), source.Size(), &layout).ok()) return 50;
  // A known media code and a map of 0s and 1s is a DCP header whose file
  // was cut or padded: ReadDcp says so, where D88 would read no disks. A
  // raw dump's size is left to the dump, whose first byte may be anything.
  if (GeometryOf(header[0]) == nullptr) return 0;
  for (int32_t track = 0; track < 160; ++track) {
    if (header[static_cast<size_t>(kMapStart + track)] > 1) return 0;
  }
  Geometry dump;
  return GeometryOfSize(source.Size(), nullptr, &dump) ? 0 : 3;
}

sys::Status ReadDcp(sys::ByteSource& source, std::vector<disk::Disk>* disks) {
  std::vector<uint8_t> bytes;
  if (sys::Status read = ReadDump(source, "DCP", &bytes); !read.ok()) return read;
  if (bytes.size() < static_cast<size_t>(kHeaderSize)) {
    std::string why = "DCP: ";
    why += std::to_string(bytes.size());
    why += " bytes, shorter than the 162-byte header";
    return sys::Refused(why);
  }
  Layout layout;
  if (sys::Status parsed = ParseHeader(bytes.data(), static_cast<int64_t>(bytes.size()), &layout);
      !parsed.ok()) {
    return parsed;
  }
  const Media& geometry = *layout.geometry;
  disk::Disk disk;
  disk.mediaType = geometry.mediaType;
  disk.tracks.resize(layout.stored.size());
  // ParseHeader has matched the size to the stored tracks: every read below lies in the file.
  size_t at = kHeaderSize;
  for (size_t index = 0; index < layout.stored.size(); ++index) {
    if (!layout.stored[index]) continue;
    const int32_t sizeCode = SizeCodeOf(geometry, index);
    const size_t size = static_cast<size_t>(128) << sizeCode;
    for (int32_t r = 1; r <= geometry.sectors; ++r) {
      disk::Sector sector;
      sector.c = static_cast<uint8_t>(index / 2);
      sector.h = static_cast<uint8_t>(index % 2);
      sector.r = static_cast<uint8_t>(r);
      sector.n = static_cast<uint8_t>(sizeCode);
      sector.flags = {DensityOf(geometry, index), 0, disk::kStatusNormal};
      sector.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
      sector.where = {static_cast<int64_t>(at), static_cast<int32_t>(size)};
      at += size;
      disk.tracks[index].sectors.push_back(std::move(sector));
    }
  }
  DropEmptyTail(&disk.tracks);
  disks->push_back(std::move(disk));
  return {};
}

std::vector<Loss> LossesDcp(const disk::Disk& disk) { return LossesIn(disk, BestGeometry(disk)); }

sys::Status WriteDcp(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes) {
  if (disks.size() != 1) {
    std::string why = "DCP holds one disk, not ";
    why += std::to_string(disks.size());
    return sys::Refused(why);
  }
  const disk::Disk& disk = disks[0];
  const Media& geometry = BestGeometry(disk);
  const size_t tracks = static_cast<size_t>(geometry.cylinders) * 2;
  const size_t start = bytes->size();
  bytes->resize(start + kHeaderSize, 0);
  (*bytes)[start] = geometry.code;
  bool all = true;
  for (size_t index = 0; index < tracks; ++index) {
    if (index >= disk.tracks.size() || disk.tracks[index].sectors.empty()) {
      all = false;
      continue;
    }
    (*bytes)[start + kMapStart + index] = 1;
    const std::vector<disk::Sector>& sectors = disk.tracks[index].sectors;
    const size_t size = static_cast<size_t>(128) << SizeCodeOf(geometry, index);
    for (int32_t r = 1; r <= geometry.sectors; ++r) {
      const size_t at = bytes->size();
      bytes->resize(at + size, 0);
      const auto found = std::find_if(sectors.begin(), sectors.end(),
                                      [r](const disk::Sector& sector) { return sector.r == r; });
      if (found == sectors.end()) continue;
      std::copy_n(found->data.begin(), std::min(size, found->data.size()), bytes->begin() + at);
    }
  }
  if (all) (*bytes)[start + kAllTracks] = 1;
  return {};
}

}  // namespace formats

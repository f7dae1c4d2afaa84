#include "sample/image_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "d88/little_endian.h"

namespace d88sample {
namespace {

constexpr size_t kHeaderSize = 0x2B0;

}  // namespace

Bytes Disk::Build() const {
  Bytes out(kHeaderSize, 0);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 16), out.begin());
  out[0x1A] = writeProtect;
  out[0x1B] = mediaType;
  for (int t = 0; t < 164; ++t) {
    uint32_t offset = 0;
    if (!tracks[t].empty()) offset = static_cast<uint32_t>(out.size());
    d88::PutLE32(&out[0x20 + 4 * t], trackOffset[t].value_or(offset));
    for (const Sector& s : tracks[t]) {
      uint8_t header[16] = {s.c, s.h, s.r, s.n, 0, 0, s.density, s.deleted, s.status};
      d88::PutLE16(header + 4, s.count.value_or(static_cast<uint16_t>(tracks[t].size())));
      d88::PutLE16(header + 0x0E, s.dataSize.value_or(static_cast<uint16_t>(s.data.size())));
      out.insert(out.end(), std::begin(header), std::end(header));
      out.insert(out.end(), s.data.begin(), s.data.end());
    }
  }
  d88::PutLE32(&out[0x1C], imageSize.value_or(static_cast<uint32_t>(out.size())));
  return out;
}

Sector MakeSector(uint8_t c, uint8_t h, uint8_t r, Bytes data, uint8_t n) {
  Sector s;
  s.c = c;
  s.h = h;
  s.r = r;
  s.n = n;
  s.data = std::move(data);
  return s;
}

Bytes SectorData(int c, int h, int r, uint8_t tag) {
  Bytes data(kSectorSize);
  for (int i = 0; i < kSectorSize; ++i) {
    data[i] = static_cast<uint8_t>(i * 7 + c * 13 + h * 101 + r * 29 + tag * 53);
  }
  // The first bytes name the sector outright.
  data[0] = static_cast<uint8_t>(c);
  data[1] = static_cast<uint8_t>(h);
  data[2] = static_cast<uint8_t>(r);
  data[3] = tag;
  return data;
}

Disk FormattedDisk(const std::string& signature, uint8_t tag, int tracks) {
  Disk disk;
  disk.name = "SYNTHETIC";
  for (int t = 0; t < tracks; ++t) {
    const int c = t >> 1, h = t & 1;
    for (int r = 1; r <= kSectorsPerTrack; ++r) {
      disk.tracks[t].push_back(MakeSector(static_cast<uint8_t>(c), static_cast<uint8_t>(h),
                                          static_cast<uint8_t>(r), SectorData(c, h, r, tag)));
    }
  }
  if (tracks > 2) {
    Bytes& id = disk.tracks[2][0].data;
    std::copy_n(signature.begin(), std::min<size_t>(signature.size(), id.size()), id.begin());
  }
  return disk;
}

Bytes RunData(int track, int r, int size, uint8_t tag) {
  Bytes out;
  while (static_cast<int>(out.size()) < size) {
    const Bytes data = SectorData(track >> 1, track & 1, r, tag);
    out.insert(out.end(), data.begin(), data.end());
    if (r == kSectorsPerTrack) {
      ++track;
      r = 1;
    } else {
      ++r;
    }
  }
  out.resize(size);
  return out;
}

Bytes Concat(const std::vector<Bytes>& images) {
  Bytes out;
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  // In pieces, not byte by byte: the fuzz targets read every output so.
  Bytes bytes;
  char piece[1 << 16];
  while (file.read(piece, sizeof piece) || file.gcount() > 0) {
    bytes.insert(bytes.end(), piece, piece + file.gcount());
  }
  return bytes;
}

std::string ReadText(const std::filesystem::path& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace d88sample

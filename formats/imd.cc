#include "formats/imd.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "d88/little_endian.h"
#include "formats/dump_bytes.h"

namespace formats {
namespace {

constexpr uint8_t kCommentEnd = 0x1A;
constexpr char kSignature[] = "IMD ";
// Written before a comment that has no header line of its own, and taken
// off again when read. It names no date: the same disk is then the same
// bytes whenever it is written.
constexpr char kHeaderLine[] = "IMD 1.18: d88conv\r\n";

// Modes: 0-2 FM at 500, 300 and 250 kbit/s, 3-5 MFM at the same rates.
constexpr uint8_t kModes = 6;
constexpr uint8_t kFirstMfmMode = 3;
constexpr uint8_t kCylinderMap = 0x80;
constexpr uint8_t kHeadMap = 0x40;
constexpr uint8_t kSizeTable = 0xFF;
// ImageDisk writes size code bytes 0-6 (128 to 8,192 bytes); samdisk reads
// 7 too. A file that has 7 is read, and such a sector written through the
// size table, which samdisk reads.
constexpr uint8_t kMaxCodeByte = 6;
constexpr uint8_t kMaxCodeByteRead = 7;
constexpr int32_t kMaxSizeCode = 8;  // a size table's 16-bit entries name up to 32,768
constexpr size_t kMaxSectors = 255;  // the sector count is a byte

// Records: 0 unavailable; then 1 + (compressed 1, deleted 2, error 4).
constexpr uint8_t kUnavailable = 0;
constexpr uint8_t kCompressed = 1;
constexpr uint8_t kDeleted = 2;
constexpr uint8_t kError = 4;
constexpr uint8_t kMaxRecord = 8;

sys::Status Refuse(size_t index, const std::string& what) {
  std::string why = "IMD: ";
  why += TrackOf(index);
  why += ": ";
  why += what;
  return sys::Refused(why);
}

// Takes `count` bytes at *at; false where they pass the end.
bool Take(const std::vector<uint8_t>& bytes, size_t count, size_t* at, const uint8_t** taken) {
  if (count > bytes.size() - *at) return false;
  *taken = bytes.data() + *at;
  *at += count;
  return true;
}

// The size code whose size is `size`, or -1.
int32_t CodeOfSize(uint32_t size) {
  for (int32_t code = 0; code <= kMaxSizeCode; ++code) {
    if (size == (uint32_t{128} << code)) return code;
  }
  return -1;
}

// Reads the track record at *at into disk->tracks; *fast is set for a data
// rate of 500 kbit/s on a track with sectors.
sys::Status ReadTrack(const std::vector<uint8_t>& bytes, size_t* at, disk::Disk* disk, bool* fast) {
  const size_t start = *at;
  const uint8_t* head = nullptr;
  if (!Take(bytes, 5, at, &head)) {
    std::string why = "IMD: ";
    why += std::to_string(bytes.size() - start);
    why += " bytes at ";
    why += Hex(static_cast<uint32_t>(start));
    why += ", short of a track's 5-byte header";
    return sys::Refused(why);
  }
  const uint8_t mode = head[0], cylinder = head[1], heads = head[2], count = head[3],
                sizeByte = head[4];
  const uint8_t side = heads & 0x3F;
  if (side > 1) {
    std::string why = "IMD: the track at ";
    why += Hex(static_cast<uint32_t>(start));
    why += " names head ";
    why += std::to_string(side);
    return sys::Refused(why);
  }
  const size_t index = size_t{cylinder} * 2 + side;
  if (index >= static_cast<size_t>(disk::kMaxTracks)) {
    std::string what = "cylinder ";
    what += std::to_string(cylinder);
    what += " is past the ";
    what += std::to_string(disk::kMaxTracks / 2);
    what += " a disk holds";
    return Refuse(index, what);
  }
  if (mode >= kModes) {
    std::string what = "mode ";
    what += std::to_string(mode);
    what += " is none of 0-5";
    return Refuse(index, what);
  }
  if (sizeByte > kMaxCodeByteRead && sizeByte != kSizeTable) {
    std::string what = "size code ";
    what += std::to_string(sizeByte);
    what += " is none of 0-7 or 0xFF";
    return Refuse(index, what);
  }
  if (disk->tracks.size() <= index) disk->tracks.resize(index + 1);
  std::vector<disk::Sector>& sectors = disk->tracks[index].sectors;
  if (!sectors.empty()) return Refuse(index, "a second record of this track");
  const uint8_t* rMap = nullptr;
  const uint8_t* cMap = nullptr;
  const uint8_t* hMap = nullptr;
  const uint8_t* sizes = nullptr;
  if (!Take(bytes, count, at, &rMap) ||
      ((heads & kCylinderMap) != 0 && !Take(bytes, count, at, &cMap)) ||
      ((heads & kHeadMap) != 0 && !Take(bytes, count, at, &hMap)) ||
      (sizeByte == kSizeTable && !Take(bytes, size_t{count} * 2, at, &sizes))) {
    std::string what = "its ";
    what += std::to_string(count);
    what += " sectors' maps pass the file's end";
    return Refuse(index, what);
  }
  for (size_t slot = 0; slot < count; ++slot) {
    disk::Sector sector;
    sector.c = cMap != nullptr ? cMap[slot] : cylinder;
    sector.h = hMap != nullptr ? hMap[slot] : side;
    sector.r = rMap[slot];
    int32_t code = sizeByte;
    if (sizes != nullptr) {
      const uint32_t size = d88::ReadLE16(sizes + slot * 2);
      code = CodeOfSize(size);
      if (code < 0) {
        std::string what = "the size table gives R ";
        what += std::to_string(sector.r);
        what += " ";
        what += std::to_string(size);
        what += " bytes, which no size code names";
        return Refuse(index, what);
      }
    }
    sector.n = static_cast<uint8_t>(code);
    const size_t size = size_t{128} << code;
    sector.flags.density = mode >= kFirstMfmMode ? disk::kDensityMfm : disk::kDensityFm;
    const uint8_t* record = nullptr;
    if (!Take(bytes, 1, at, &record)) {
      std::string what = "R ";
      what += std::to_string(sector.r);
      what += "'s record passes the file's end";
      return Refuse(index, what);
    }
    if (*record > kMaxRecord) {
      std::string what = "R ";
      what += std::to_string(sector.r);
      what += "'s record type ";
      what += std::to_string(*record);
      what += " is none of 0-8";
      return Refuse(index, what);
    }
    if (*record == kUnavailable) {
      sector.flags.status = disk::kStatusNoDataMark;
      sectors.push_back(std::move(sector));
      continue;
    }
    const uint8_t kind = static_cast<uint8_t>(*record - 1);
    const uint8_t* data = nullptr;
    if (!Take(bytes, (kind & kCompressed) != 0 ? 1 : size, at, &data)) {
      std::string what = "R ";
      what += std::to_string(sector.r);
      what += "'s data passes the file's end";
      return Refuse(index, what);
    }
    if ((kind & kCompressed) != 0) {
      sector.data.assign(size, *data);
    } else {
      sector.data.assign(data, data + size);
      sector.where = {static_cast<int64_t>(data - bytes.data()), static_cast<int32_t>(size)};
    }
    if ((kind & kDeleted) != 0) sector.flags.deleted = disk::kDeletedData;
    if ((kind & kError) != 0) sector.flags.status = disk::kStatusDataCrcError;
    sectors.push_back(std::move(sector));
  }
  if (count != 0 && (mode == 0 || mode == kFirstMfmMode)) *fast = true;
  return {};
}

// The track's size byte: its one size code, or the table's flag where the
// sizes differ or one is past what a code byte names.
uint8_t SizeByteOf(const std::vector<disk::Sector>& sectors, size_t count) {
  for (size_t slot = 0; slot < count; ++slot) {
    if (sectors[slot].n != sectors[0].n || sectors[slot].n > kMaxCodeByte) return kSizeTable;
  }
  return count == 0 ? 0 : sectors[0].n;
}

bool OneByte(const std::vector<uint8_t>& data) {
  return std::all_of(data.begin(), data.end(), [&](uint8_t byte) { return byte == data[0]; });
}

void WriteTrack(const disk::Disk& disk, size_t index, std::vector<uint8_t>* bytes) {
  const std::vector<disk::Sector>& sectors = disk.tracks[index].sectors;
  const size_t count = std::min(sectors.size(), kMaxSectors);
  const uint8_t cylinder = static_cast<uint8_t>(index / 2), side = static_cast<uint8_t>(index % 2);
  // The data rate of 2D and 2DD disks is 250 or 300 kbit/s by the drive that
  // read them, which no D88 says: 250, as most readers and writers of the
  // field take a double-density disk; 500 for 2HD.
  const bool mfm = !disk::IsFm(sectors[0].flags.density);
  const uint8_t mode =
      static_cast<uint8_t>((mfm ? kFirstMfmMode : 0) + (disk.mediaType == 0x20 ? 0 : 2));
  uint8_t heads = side;
  for (size_t slot = 0; slot < count; ++slot) {
    if (sectors[slot].c != cylinder) heads |= kCylinderMap;
    if (sectors[slot].h != side) heads |= kHeadMap;
  }
  const uint8_t sizeByte = SizeByteOf(sectors, count);
  bytes->insert(bytes->end(), {mode, cylinder, heads, static_cast<uint8_t>(count), sizeByte});
  for (size_t slot = 0; slot < count; ++slot) bytes->push_back(sectors[slot].r);
  if ((heads & kCylinderMap) != 0) {
    for (size_t slot = 0; slot < count; ++slot) bytes->push_back(sectors[slot].c);
  }
  if ((heads & kHeadMap) != 0) {
    for (size_t slot = 0; slot < count; ++slot) bytes->push_back(sectors[slot].h);
  }
  if (sizeByte == kSizeTable) {
    for (size_t slot = 0; slot < count; ++slot) {
      const int32_t code = std::min<int32_t>(sectors[slot].n, kMaxSizeCode);
      bytes->push_back(static_cast<uint8_t>((128 << code) & 0xFF));
      bytes->push_back(static_cast<uint8_t>((128 << code) >> 8));
    }
  }
  for (size_t slot = 0; slot < count; ++slot) {
    const disk::Sector& sector = sectors[slot];
    if (sector.data.empty()) {
      bytes->push_back(kUnavailable);
      continue;
    }
    const size_t size = size_t{128} << std::min<int32_t>(sector.n, kMaxSizeCode);
    std::vector<uint8_t> data(size, 0);
    std::copy_n(sector.data.begin(), std::min(size, sector.data.size()), data.begin());
    uint8_t kind = 0;
    if (IsDeleted(sector)) kind |= kDeleted;
    if (sector.flags.status != disk::kStatusNormal && sector.flags.status != disk::kStatusDeleted) {
      kind |= kError;
    }
    if (OneByte(data)) kind |= kCompressed;
    bytes->push_back(static_cast<uint8_t>(kind + 1));
    if ((kind & kCompressed) != 0) {
      bytes->push_back(data[0]);
    } else {
      bytes->insert(bytes->end(), data.begin(), data.end());
    }
  }
}

}  // namespace

int RecogniseImd(sys::ByteSource& source) {
  std::vector<uint8_t> head;
  if (!ReadHead(source, 4, &head)) return 0;
  return std::memcmp(head.data(), kSignature, 4) == 0 ? 100 : 0;
}

sys::Status ReadImd(sys::ByteSource& source, std::vector<disk::Disk>* disks) {
  std::vector<uint8_t> bytes;
  if (sys::Status read = ReadDump(source, "IMD", &bytes); !read.ok()) return read;
  if (bytes.size() < 4 || std::memcmp(bytes.data(), kSignature, 4) != 0) {
    return sys::Refused("IMD: no \"IMD \" at the start");
  }
  const auto end = std::find(bytes.begin(), bytes.end(), kCommentEnd);
  if (end == bytes.end()) return sys::Refused("IMD: the comment has no 0x1A after it");
  disk::Disk disk;
  disk.comment.assign(bytes.begin(), end);
  // The line this writer puts before a comment of no header line of its
  // own is no comment: a disk that had none, or another format's, gets
  // back what it had.
  const size_t ours = std::strlen(kHeaderLine);
  if (disk.comment.compare(0, ours, kHeaderLine) == 0) disk.comment.erase(0, ours);
  size_t at = static_cast<size_t>(end - bytes.begin()) + 1;
  bool fast = false;
  while (at < bytes.size()) {
    if (sys::Status track = ReadTrack(bytes, &at, &disk, &fast); !track.ok()) return track;
  }
  DropEmptyTail(&disk.tracks);
  // The data rate tells 2HD; 2D from 2DD only the cylinders do.
  disk.mediaType = fast ? 0x20 : disk.tracks.size() > 84 ? 0x10 : 0x00;
  disks->push_back(std::move(disk));
  return {};
}

std::vector<Loss> LossesImd(const disk::Disk& disk) {
  std::vector<Loss> losses;
  for (size_t index = 0; index < disk.tracks.size(); ++index) {
    const std::vector<disk::Sector>& sectors = disk.tracks[index].sectors;
    if (sectors.empty()) continue;
    if (sectors.size() > kMaxSectors) {
      std::string what = std::to_string(sectors.size());
      what += " sectors, IMD holds 255";
      losses.push_back({TrackOf(index), what});
    }
    const size_t count = std::min(sectors.size(), kMaxSectors);
    for (size_t slot = 0; slot < count; ++slot) {
      if (disk::IsFm(sectors[slot].flags.density) != disk::IsFm(sectors[0].flags.density)) {
        losses.push_back({TrackOf(index), "FM and MFM in one track"});
        break;
      }
    }
    for (size_t slot = 0; slot < count; ++slot) {
      const disk::Sector& sector = sectors[slot];
      const std::string place = SectorOf(index, sector);
      const uint8_t status = sector.flags.status;
      if (sector.n > kMaxSizeCode) {
        std::string what = "size code ";
        what += std::to_string(sector.n);
        what += ", IMD holds 0-8";
        losses.push_back({place, what});
        continue;
      }
      if (sector.data.empty()) {
        if (status != disk::kStatusNoDataMark || sector.flags.deleted != 0) {
          losses.push_back({place, "no data, which IMD holds as FDC status 0xF0 (no data mark)"});
        }
        continue;
      }
      if (sector.data.size() != (size_t{128} << sector.n)) {
        std::string what = std::to_string(sector.data.size());
        what += " bytes of data, where size code ";
        what += std::to_string(sector.n);
        what += " holds ";
        what += std::to_string(128 << sector.n);
        losses.push_back({place, what});
      }
      if (status != disk::kStatusNormal && status != disk::kStatusDeleted &&
          status != disk::kStatusDataCrcError) {
        std::string what = StatusText(status);
        what += ", which IMD holds as a data error";
        losses.push_back({place, what});
      }
    }
  }
  return losses;
}

sys::Status WriteImd(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes) {
  if (disks.size() != 1) {
    std::string why = "IMD holds one disk, not ";
    why += std::to_string(disks.size());
    return sys::Refused(why);
  }
  const disk::Disk& disk = disks[0];
  // The comment ends at its first 0x1A, which would end it in the file.
  const std::string comment =
      disk.comment.substr(0, disk.comment.find(static_cast<char>(kCommentEnd)));
  // Our line goes before a comment of no header line of its own, and before
  // one that begins with ours, which the reader takes off once.
  const size_t ours = std::strlen(kHeaderLine);
  if (comment.compare(0, 4, kSignature) != 0 || comment.compare(0, ours, kHeaderLine) == 0) {
    bytes->insert(bytes->end(), kHeaderLine, kHeaderLine + ours);
  }
  bytes->insert(bytes->end(), comment.begin(), comment.end());
  bytes->push_back(kCommentEnd);
  for (size_t index = 0; index < disk.tracks.size(); ++index) {
    if (!disk.tracks[index].sectors.empty()) WriteTrack(disk, index, bytes);
  }
  return {};
}

}  // namespace formats

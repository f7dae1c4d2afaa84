#include "formats/nfd.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "d88/little_endian.h"
#include "formats/dump_bytes.h"

namespace formats {
namespace {

// Both revisions: the signature (14 characters and two zeros), a comment of
// 256 bytes from 0x10, the header's size at 0x110 (where the data starts),
// write protection at 0x114, the heads at 0x115.
constexpr char kSignatureR0[] = "T98FDDIMAGE.R0";
constexpr char kSignatureR1[] = "T98FDDIMAGE.R1";
constexpr size_t kSignatureLength = 14;
constexpr size_t kComment = 0x10;
constexpr size_t kCommentSize = 0x100;
constexpr size_t kHeaderSizeField = 0x110;
constexpr size_t kProtect = 0x114;
constexpr size_t kHeads = 0x115;
constexpr size_t kRecordSize = 16;

// Revision 0: 163 tracks of 26 records from 0x120, and 16 zero bytes that
// end the table; the data starts at 0x10A10.
constexpr size_t kR0Records = 0x120;
constexpr int32_t kR0Tracks = 163;
constexpr int32_t kSectorsPerTrack = 26;
constexpr size_t kR0HeaderSize = 0x10A10;

// Revision 1: 164 track offsets from 0x120, an offset of further information
// at 0x3B0, then from 0x3C0 each track's block: its sector and diagnostic
// record counts and 12 reserved bytes, then the records.
constexpr size_t kR1Offsets = 0x120;
constexpr int32_t kR1Tracks = 164;
constexpr size_t kR1Fixed = 0x3C0;

// Size code 7 is 16,384 bytes, more than any track holds; a larger code is
// refused before its size is reckoned.
constexpr int32_t kMaxSizeCode = 7;

// The media byte (PDA) of a record: 0x90 2HD at 360 rpm, 0x30 2HD at 300
// rpm, 0x10 2DD and 2D.
constexpr uint8_t kPda2hd = 0x90;
constexpr uint8_t kPda2hd300 = 0x30;
constexpr uint8_t kPda2dd = 0x10;

std::string TrackName(size_t track) {
  std::string text = "track ";
  text += std::to_string(track);
  return text;
}

sys::Status Refuse(const std::string& what) {
  std::string why = "NFD: ";
  why += what;
  return sys::Refused(why);
}

// A D88 media type from the first record's media byte and the cylinders
// used: the byte does not tell 2D from 2DD, the cylinders do.
uint8_t MediaTypeOf(uint8_t pda, const std::vector<disk::Track>& tracks) {
  if (pda == kPda2hd || pda == kPda2hd300) return 0x20;
  return tracks.size() > 84 ? 0x10 : 0x00;
}

disk::Sector SectorOfRecord(const uint8_t* record) {
  disk::Sector sector;
  sector.c = record[0];
  sector.h = record[1];
  sector.r = record[2];
  sector.n = record[3];
  sector.flags.density = record[4] != 0 ? disk::kDensityMfm : disk::kDensityFm;
  sector.flags.deleted = record[5] != 0 ? disk::kDeletedData : 0;
  sector.flags.status = record[6];
  return sector;
}

// Takes the data of `sector` (size code checked) at *at, which moves past it
// and `copies` more of the same size; refused where they pass the end.
sys::Status TakeData(const std::vector<uint8_t>& bytes, size_t track, int32_t copies,
                     disk::Sector* sector, size_t* at) {
  if (sector->n > kMaxSizeCode) {
    std::string what = TrackName(track);
    what += "'s sector R ";
    what += std::to_string(sector->r);
    what += " has size code ";
    what += std::to_string(sector->n);
    what += ", past 7";
    return Refuse(what);
  }
  const size_t size = static_cast<size_t>(128) << sector->n;
  const size_t taken = size * static_cast<size_t>(copies + 1);
  if (taken > bytes.size() - *at) {
    std::string what = TrackName(track);
    what += "'s sector R ";
    what += std::to_string(sector->r);
    what += ": its data passes the file's end";
    return Refuse(what);
  }
  sector->data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(*at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(*at + size));
  sector->where = {static_cast<int64_t>(*at), static_cast<int32_t>(size)};
  *at += taken;
  return {};
}

sys::Status CheckHeaderSize(size_t headerSize, size_t least, size_t fileSize) {
  if (headerSize < least) {
    std::string what = "header size ";
    what += Hex(static_cast<uint32_t>(headerSize));
    what += " is less than the ";
    what += Hex(static_cast<uint32_t>(least));
    what += " its fixed part takes";
    return Refuse(what);
  }
  if (headerSize > fileSize) {
    std::string what = "header size ";
    what += Hex(static_cast<uint32_t>(headerSize));
    what += " passes the file's end at ";
    what += Hex(static_cast<uint32_t>(fileSize));
    return Refuse(what);
  }
  return {};
}

sys::Status ReadR0(const std::vector<uint8_t>& bytes, disk::Disk* disk) {
  const size_t headerSize = d88::ReadLE32(bytes.data() + kHeaderSizeField);
  if (sys::Status fits = CheckHeaderSize(headerSize, kR0HeaderSize, bytes.size()); !fits.ok()) {
    return fits;
  }
  size_t at = headerSize;
  uint8_t pda = 0;
  bool first = true;
  disk->tracks.resize(kR0Tracks);
  for (size_t track = 0; track < static_cast<size_t>(kR0Tracks); ++track) {
    for (size_t slot = 0; slot < static_cast<size_t>(kSectorsPerTrack); ++slot) {
      const uint8_t* record = bytes.data() + kR0Records + (track * kSectorsPerTrack + slot) * 16;
      if (record[0] == 0xFF) continue;  // an unused record, not the end of the track
      disk::Sector sector = SectorOfRecord(record);
      if (sys::Status taken = TakeData(bytes, track, 0, &sector, &at); !taken.ok()) return taken;
      if (first) pda = record[10];
      first = false;
      disk->tracks[track].sectors.push_back(std::move(sector));
    }
  }
  DropEmptyTail(&disk->tracks);
  disk->mediaType = MediaTypeOf(pda, disk->tracks);
  return {};
}

sys::Status ReadR1(const std::vector<uint8_t>& bytes, disk::Disk* disk) {
  if (bytes.size() < kR1Fixed) {
    std::string what = std::to_string(bytes.size());
    what += " bytes, shorter than revision 1's 960-byte header";
    return Refuse(what);
  }
  const size_t headerSize = d88::ReadLE32(bytes.data() + kHeaderSizeField);
  if (sys::Status fits = CheckHeaderSize(headerSize, kR1Fixed, bytes.size()); !fits.ok()) {
    return fits;
  }
  // The data lies after the header in the order of the tracks, as the
  // records list it; a track whose offset is 0 is unformatted and holds
  // none. Readers differ on such a track: one stops there, the others
  // (MAME, greaseweazle) pass over it to the next, and so does this one.
  size_t at = headerSize;
  uint8_t pda = 0;
  bool first = true;
  disk->tracks.resize(kR1Tracks);
  for (size_t track = 0; track < static_cast<size_t>(kR1Tracks); ++track) {
    const size_t offset = d88::ReadLE32(bytes.data() + kR1Offsets + track * 4);
    if (offset == 0) continue;
    if (offset < kR1Fixed || offset > headerSize - kRecordSize) {
      std::string what = TrackName(track);
      what += "'s records at ";
      what += Hex(static_cast<uint32_t>(offset));
      what += " lie outside the header (";
      what += Hex(static_cast<uint32_t>(kR1Fixed));
      what += " to ";
      what += Hex(static_cast<uint32_t>(headerSize));
      what += ")";
      return Refuse(what);
    }
    const uint32_t sectors = d88::ReadLE16(bytes.data() + offset);
    const uint32_t diagnostics = d88::ReadLE16(bytes.data() + offset + 2);
    if (sectors > static_cast<uint32_t>(kSectorsPerTrack)) {
      std::string what = TrackName(track);
      what += "'s record count ";
      what += std::to_string(sectors);
      what += " exceeds 26";
      return Refuse(what);
    }
    const size_t records = offset + kRecordSize;
    if ((sectors + diagnostics) * kRecordSize > headerSize - records) {
      std::string what = TrackName(track);
      what += "'s ";
      what += std::to_string(sectors);
      what += " sector and ";
      what += std::to_string(diagnostics);
      what += " diagnostic records pass the header's end at ";
      what += Hex(static_cast<uint32_t>(headerSize));
      return Refuse(what);
    }
    for (size_t index = 0; index < sectors; ++index) {
      const uint8_t* record = bytes.data() + records + index * kRecordSize;
      disk::Sector sector = SectorOfRecord(record);
      // Byte 10 counts the retry copies that follow the first; greaseweazle
      // steps over them, as this does (MAME, which reads no retries, does not).
      if (sys::Status taken = TakeData(bytes, track, record[10], &sector, &at); !taken.ok()) {
        return taken;
      }
      if (first) pda = record[11];
      first = false;
      disk->tracks[track].sectors.push_back(std::move(sector));
    }
    for (size_t index = 0; index < diagnostics; ++index) {
      const uint8_t* record = bytes.data() + records + (sectors + index) * kRecordSize;
      const uint64_t length = d88::ReadLE32(record + 10);
      const uint64_t taken = length * (uint64_t{record[9]} + 1);
      if (taken > bytes.size() - at) {
        std::string what = TrackName(track);
        what += "'s diagnostic record ";
        what += std::to_string(index);
        what += ": its ";
        what += std::to_string(taken);
        what += " bytes pass the file's end";
        return Refuse(what);
      }
      at += static_cast<size_t>(taken);
    }
  }
  DropEmptyTail(&disk->tracks);
  disk->mediaType = MediaTypeOf(pda, disk->tracks);
  return {};
}

// The controller's result bytes for a read of `sector` on head `head`:
// ST0's head bit and abnormal end, ST1's and ST2's bits for the status.
void PutResults(const disk::Sector& sector, size_t head, uint8_t* st) {
  const uint8_t status = sector.flags.status;
  st[0] = static_cast<uint8_t>(head << 2);
  st[1] = 0;
  st[2] = sector.flags.deleted != 0 ? 0x40 : 0;  // control mark
  if (status != disk::kStatusNormal && status != disk::kStatusDeleted) st[0] |= 0x40;
  if (status == disk::kStatusIdCrcError || status == disk::kStatusDataCrcError) st[1] |= 0x20;
  if (status == disk::kStatusDataCrcError) st[2] |= 0x20;
  if (status == disk::kStatusNoAddressMark) st[1] |= 0x01;
  if (status == disk::kStatusNoDataMark) st[2] |= 0x01;
}

uint8_t PdaOf(const disk::Disk& disk) { return disk.mediaType == 0x20 ? kPda2hd : kPda2dd; }

// The sectors of `track` that a file holds: the first 26, less (in revision
// 0) those of ID C 0xFF, which a reader takes for unused records.
std::vector<const disk::Sector*> Held(const disk::Disk& disk, size_t track, bool revision0) {
  std::vector<const disk::Sector*> held;
  if (track >= disk.tracks.size()) return held;
  const std::vector<disk::Sector>& sectors = disk.tracks[track].sectors;
  for (size_t slot = 0; slot < sectors.size() && slot < kSectorsPerTrack; ++slot) {
    if (!revision0 || sectors[slot].c != 0xFF) held.push_back(&sectors[slot]);
  }
  return held;
}

// The first 12 bytes of a sector record; `retry` (revision 1) before the media byte.
void PutRecord(const disk::Sector& sector, size_t track, uint8_t pda, bool revision1,
               uint8_t* record) {
  record[0] = sector.c;
  record[1] = sector.h;
  record[2] = sector.r;
  record[3] = static_cast<uint8_t>(std::min<int32_t>(sector.n, kMaxSizeCode));
  record[4] = disk::IsFm(sector.flags.density) ? 0 : 1;
  record[5] = sector.flags.deleted != 0 ? 1 : 0;
  record[6] = sector.flags.status;
  PutResults(sector, track % 2, record + 7);
  record[revision1 ? 11 : 10] = pda;
}

void PutData(const disk::Sector& sector, std::vector<uint8_t>* bytes) {
  const size_t size = static_cast<size_t>(128) << std::min<int32_t>(sector.n, kMaxSizeCode);
  const size_t at = bytes->size();
  bytes->resize(at + size, 0);
  std::copy_n(sector.data.begin(), std::min(size, sector.data.size()), bytes->begin() + at);
}

void PutHeader(const disk::Disk& disk, const char* signature, size_t headerSize, uint8_t* header) {
  std::memcpy(header, signature, kSignatureLength);
  // A comment of the whole 256 bytes has no zero after it, as readers take it.
  const size_t comment = std::min(disk.comment.size(), kCommentSize);
  std::memcpy(header + kComment, disk.comment.data(), comment);
  d88::PutLE32(header + kHeaderSizeField, static_cast<uint32_t>(headerSize));
  header[kProtect] = disk.writeProtected ? 1 : 0;
  header[kHeads] = 2;
}

std::vector<Loss> LossesUpTo(const disk::Disk& disk, int32_t tracks, bool revision0) {
  std::vector<Loss> losses;
  for (size_t index = 0; index < disk.tracks.size(); ++index) {
    const std::vector<disk::Sector>& sectors = disk.tracks[index].sectors;
    if (sectors.empty()) continue;
    if (index >= static_cast<size_t>(tracks)) {
      std::string what = "track past the ";
      what += std::to_string(tracks);
      what += " tracks NFD holds";
      losses.push_back({TrackOf(index), what});
      continue;
    }
    if (sectors.size() > static_cast<size_t>(kSectorsPerTrack)) {
      std::string what = std::to_string(sectors.size());
      what += " sectors, NFD holds 26";
      losses.push_back({TrackOf(index), what});
    }
    for (size_t slot = 0; slot < sectors.size() && slot < kSectorsPerTrack; ++slot) {
      const disk::Sector& sector = sectors[slot];
      const std::string place = SectorOf(index, sector);
      if (revision0 && sector.c == 0xFF) {
        losses.push_back({place, "ID C 0xFF, which marks an unused record"});
      }
      if (sector.n > kMaxSizeCode) {
        std::string what = "size code ";
        what += std::to_string(sector.n);
        what += ", NFD holds 0-7";
        losses.push_back({place, what});
      } else if (sector.data.size() != (static_cast<size_t>(128) << sector.n)) {
        std::string what = std::to_string(sector.data.size());
        what += " bytes of data, where size code ";
        what += std::to_string(sector.n);
        what += " holds ";
        what += std::to_string(128 << sector.n);
        losses.push_back({place, what});
      }
    }
  }
  return losses;
}

sys::Status CheckOne(const std::vector<disk::Disk>& disks) {
  if (disks.size() == 1) return {};
  std::string why = "NFD holds one disk, not ";
  why += std::to_string(disks.size());
  return sys::Refused(why);
}

}  // namespace

namespace {

// 100 when the file begins with the signature of a revision asked for, else 0.
int RecogniseSignature(sys::ByteSource& source, bool r0, bool r1) {
  std::vector<uint8_t> head;
  if (!ReadHead(source, 16, &head)) return 0;
  const char* text = reinterpret_cast<const char*>(head.data());
  const bool known = (r0 && std::memcmp(text, kSignatureR0, kSignatureLength) == 0) ||
                     (r1 && std::memcmp(text, kSignatureR1, kSignatureLength) == 0);
  return known ? 100 : 0;
}

}  // namespace

int RecogniseNfd(sys::ByteSource& source) { return RecogniseSignature(source, true, true); }
int RecogniseNfdR0(sys::ByteSource& source) { return RecogniseSignature(source, true, false); }
int RecogniseNfdR1(sys::ByteSource& source) { return RecogniseSignature(source, false, true); }

sys::Status ReadNfd(sys::ByteSource& source, std::vector<disk::Disk>* disks) {
  std::vector<uint8_t> bytes;
  if (sys::Status read = ReadDump(source, "NFD", &bytes); !read.ok()) return read;
  if (bytes.size() < kR0Records) {
    std::string what = std::to_string(bytes.size());
    what += " bytes, shorter than the 288-byte header";
    return Refuse(what);
  }
  const char* text = reinterpret_cast<const char*>(bytes.data());
  const bool r0 = std::memcmp(text, kSignatureR0, kSignatureLength) == 0;
  if (!r0 && std::memcmp(text, kSignatureR1, kSignatureLength) != 0) {
    return Refuse("no T98FDDIMAGE.R0 or .R1 signature");
  }
  disk::Disk disk;
  const char* comment = text + kComment;
  disk.comment.assign(comment, strnlen(comment, kCommentSize));
  disk.writeProtected = bytes[kProtect] != 0;
  if (sys::Status read = r0 ? ReadR0(bytes, &disk) : ReadR1(bytes, &disk); !read.ok()) {
    return read;
  }
  disks->push_back(std::move(disk));
  return {};
}

std::vector<Loss> LossesNfd(const disk::Disk& disk) { return LossesUpTo(disk, kR0Tracks, true); }

std::vector<Loss> LossesNfdR1(const disk::Disk& disk) { return LossesUpTo(disk, kR1Tracks, false); }

sys::Status WriteNfd(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes) {
  if (sys::Status one = CheckOne(disks); !one.ok()) return one;
  const disk::Disk& disk = disks[0];
  const size_t start = bytes->size();
  bytes->resize(start + kR0HeaderSize, 0);
  uint8_t* header = bytes->data() + start;
  PutHeader(disk, kSignatureR0, kR0HeaderSize, header);
  const uint8_t pda = PdaOf(disk);
  for (size_t track = 0; track < static_cast<size_t>(kR0Tracks); ++track) {
    const std::vector<const disk::Sector*> held = Held(disk, track, true);
    for (size_t slot = 0; slot < static_cast<size_t>(kSectorsPerTrack); ++slot) {
      uint8_t* record = header + kR0Records + (track * kSectorsPerTrack + slot) * kRecordSize;
      if (slot < held.size()) {
        PutRecord(*held[slot], track, pda, false, record);
      } else {
        std::memset(record, 0xFF, 4);
      }
    }
  }
  for (size_t track = 0; track < static_cast<size_t>(kR0Tracks); ++track) {
    for (const disk::Sector* sector : Held(disk, track, true)) PutData(*sector, bytes);
  }
  return {};
}

sys::Status WriteNfdR1(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes) {
  if (sys::Status one = CheckOne(disks); !one.ok()) return one;
  const disk::Disk& disk = disks[0];
  size_t headerSize = kR1Fixed;
  for (size_t track = 0; track < static_cast<size_t>(kR1Tracks); ++track) {
    const size_t held = Held(disk, track, false).size();
    if (held != 0) headerSize += kRecordSize * (held + 1);
  }
  const size_t start = bytes->size();
  bytes->resize(start + headerSize, 0);
  uint8_t* header = bytes->data() + start;
  PutHeader(disk, kSignatureR1, headerSize, header);
  const uint8_t pda = PdaOf(disk);
  size_t block = kR1Fixed;
  for (size_t track = 0; track < static_cast<size_t>(kR1Tracks); ++track) {
    const std::vector<const disk::Sector*> held = Held(disk, track, false);
    if (held.empty()) continue;
    d88::PutLE32(header + kR1Offsets + track * 4, static_cast<uint32_t>(block));
    d88::PutLE16(header + block, static_cast<uint32_t>(held.size()));
    for (size_t slot = 0; slot < held.size(); ++slot) {
      PutRecord(*held[slot], track, pda, true, header + block + kRecordSize * (slot + 1));
    }
    block += kRecordSize * (held.size() + 1);
  }
  for (size_t track = 0; track < static_cast<size_t>(kR1Tracks); ++track) {
    for (const disk::Sector* sector : Held(disk, track, false)) PutData(*sector, bytes);
  }
  return {};
}

}  // namespace formats

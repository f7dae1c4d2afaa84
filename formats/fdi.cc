/*
 * Reads and writes disks stored as eight little-endian fields followed by a raw dump. Recognising
 * and reading share one path: the header is loaded, its fields are turned into a Geometry, and its
 * data size is checked against DumpSize of that geometry. The reader then hands the bytes after
 * the header to ReadRaw through a shifted source, and corrects the media type and sector positions
 * that come back. Writing runs the other way, from GeometryOfDisk to a header and AppendDump.
 */
#include "formats/fdi.h"

#include <string>

#include "d88/little_endian.h"
#include "formats/raw.h"

namespace formats {
namespace {

constexpr int32_t kFields = 8;

struct Header {
  uint32_t field[kFields];
  uint32_t DriveType() const { return field[1]; }
  uint32_t HeaderSize() const { return field[2]; }
  uint32_t DataSize() const { return field[3]; }
};

// False for a short file and for a failed read alike; *header is filled only on true, so callers
// test this first.
bool ReadHeader(sys::ByteSource& source, Header* header) {
  if (source.Size() < kFields * 4) return false;
  unsigned char bytes[kFields * 4];
  int error = 0;
  if (source.ReadAt(0, bytes, sizeof bytes, &error) != sizeof bytes) return false;
  for (int32_t i = 0; i < kFields; ++i) header->field[i] = d88::ReadLE32(bytes + i * 4);
  return true;
}

// The header's geometry, or why it is none that a dump can have.
bool GeometryOf(const Header& header, Geometry* geometry) {
  // Stays -1 when no code matches; a size of 1024 gives code 3, as 128 << 3 is 1024.
  geometry->sizeCode = -1;
  for (int32_t code = 0; code <= 7; ++code) {
    if ((uint32_t{128} << code) == header.field[4]) geometry->sizeCode = code;
  }
  // The unsigned values are bounded before the casts, so a field of 0xFFFFFFFF cannot turn into a
  // negative count. Zeros pass here and are left to DumpSize.
  if (header.field[5] > 255 || header.field[6] > 2 || header.field[7] > 82) return false;
  geometry->sectors = static_cast<int32_t>(header.field[5]);
  geometry->heads = static_cast<int32_t>(header.field[6]);
  geometry->cylinders = static_cast<int32_t>(header.field[7]);
  geometry->fmTrack0 = false;
  return DumpSize(*geometry) != 0;
}

// Serves the dump that follows the header as a file of its own.
class After final : public sys::ByteSource {
 public:
  After(sys::ByteSource& whole, int64_t skip, int64_t length)
      : source(whole), offset(skip), size(length) {}
  int64_t Size() const override { return size; }
  sys::FileIdentity Identity() const override { return source.Identity(); }
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) override {
    // Positions count from the header's end: with a 4096-byte header, position 0 reads byte 4096
    // of the file.
    return source.ReadAt(offset + position, buffer, count, error);
  }

 private:
  sys::ByteSource& source;
  int64_t offset, size;
};

}  // namespace

int RecogniseFdi(sys::ByteSource& source) {
  Header header;
  Geometry geometry;
  if (!ReadHeader(source, &header) || header.field[0] != 0 || !GeometryOf(header, &geometry)) {
    return 0;
  }
  if (header.HeaderSize() < kFields * 4 || header.DataSize() != DumpSize(geometry)) return 0;
  // The header's consistency alone names the file: one cut short or with
  // its header size past the end is still FDI, which ReadFdi refuses in
  // its own words, rather than a D88 file of no disks; but a geometry the
  // user gives for the file's size says more than such a header.
  const int64_t end = int64_t{header.HeaderSize()} + header.DataSize();
  // Input::Open lets a user's geometry override claims up to 3, so 4 holds against it.
  return end <= source.Size() ? 4 : 3;
}

sys::Status ReadFdi(sys::ByteSource& source, std::vector<disk::Disk>* disks) {
  Header header;
  if (!ReadHeader(source, &header)) {
    return sys::Refused("the file is shorter than an FDI header");
  }
  Geometry geometry;
  if (!GeometryOf(header, &geometry)) {
    return sys::Refused("the FDI header's geometry is none a disk has");
  }
  const int64_t size = DumpSize(geometry);
  if (header.DataSize() != size) {
    std::string why = "the FDI header's data size ";
    why += std::to_string(header.DataSize());
    why += " is not its geometry's ";
    why += std::to_string(size);
    return sys::Refused(why);
  }
  // Summed in 64 bits: a header size of 0xFFFFFFFF plus 1,261,568 data bytes would wrap to
  // 1,261,567 in 32 and seem to fit.
  const int64_t end = int64_t{header.HeaderSize()} + header.DataSize();
  if (header.HeaderSize() < kFields * 4 || end > source.Size()) {
    std::string why = "the FDI header says its data ends at ";
    why += std::to_string(end);
    why += ", the file at ";
    why += std::to_string(source.Size());
    return sys::Refused(why);
  }
  After data(source, header.HeaderSize(), size);
  // ReadRaw appends, so the new disk's index is the count before the call.
  const size_t before = disks->size();
  if (sys::Status read = ReadRaw(data, geometry, disks); !read.ok()) return read;
  disk::Disk& read = (*disks)[before];
  if (header.DriveType() == 0x90 || header.DriveType() == 0x30) read.mediaType = 0x20;
  // Only a 2HD guess is corrected; another media type from ReadRaw stands, since WriteFdi gives
  // 0x10 to everything but 0x20.
  if (header.DriveType() == 0x10 && read.mediaType == 0x20) read.mediaType = 0x10;
  for (disk::Track& track : read.tracks) {
    // ReadRaw saw positions within the dump; adding the header size makes them places in the FDI
    // file.
    for (disk::Sector& sector : track.sectors) sector.where.position += header.HeaderSize();
  }
  return {};
}

std::vector<Loss> LossesFdi(const disk::Disk& disk) {
  Geometry geometry;
  if (!GeometryOfDisk(disk, false, &geometry)) return {{"the disk", "no sectors at all"}};
  return DumpLosses(disk, geometry);
}

sys::Status WriteFdi(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes) {
  if (disks.size() != 1) return sys::Refused("an FDI file holds one disk");
  Geometry geometry;
  if (!GeometryOfDisk(disks[0], false, &geometry)) {
    return sys::Refused("a disk without sectors has no FDI file");
  }
  const uint32_t drive = disks[0].mediaType == 0x20 ? (geometry.sectors == 18 ? 0x30 : 0x90) : 0x10;
  // The order must match the indexes that Header and GeometryOf read.
  const uint32_t fields[kFields] = {0,
                                    drive,
                                    kFdiHeaderSize,
                                    static_cast<uint32_t>(DumpSize(geometry)),
                                    uint32_t{128} << geometry.sizeCode,
                                    static_cast<uint32_t>(geometry.sectors),
                                    static_cast<uint32_t>(geometry.heads),
                                    static_cast<uint32_t>(geometry.cylinders)};
  // *bytes may already hold data, so the header is placed relative to its old end.
  const size_t at = bytes->size();
  // Zeroes the padding after the 32 field bytes, and must precede AppendDump so that the dump
  // starts where the header size field says.
  bytes->resize(at + kFdiHeaderSize, 0);
  for (int32_t i = 0; i < kFields; ++i) d88::PutLE32(bytes->data() + at + i * 4, fields[i]);
  AppendDump(disks[0], geometry, bytes);
  return {};
}

}  // namespace formats

#include "d88/d88_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "d88/file_name.h"

namespace d88 {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

// Fields of 32 bits are held signed: a value with its top bit set becomes
// negative, which every caller treats as out of range.
int32_t ToSigned(uint32_t value) { return static_cast<int32_t>(value); }

}  // namespace

D88Image::~D88Image() { Close(); }

bool D88Image::Open(const char* path) {
  Close();
  if (path == nullptr) return true;
  ResetSelection();
  // Some systems open a directory as a stream that reads as empty, and a
  // named pipe would wait for a writer; neither can hold an image file.
  const std::filesystem::path name = PathOf(path);
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(name, ignored);
  if (std::filesystem::is_directory(status)) return Fail(EISDIR);
  if (std::filesystem::is_fifo(status)) return Fail(ESPIPE);
  file = OpenFile(path, "rb");
  if (file == nullptr) return Fail(errno);
  std::setvbuf(file, streamBuffer, _IOFBF, sizeof streamBuffer);
  // Every read seeks, so a stream that cannot be positioned, such as a pipe,
  // cannot be read. The seek also tells the stream where it stands, which it
  // needs to serve later seeks from its buffer without reading.
  if (std::fseek(file, 0, SEEK_SET) != 0) return Fail(errno);
  filePosition = 0;
  // Knowing the end, no read meets it: one that does empties the stream's
  // buffer. It is learnt in 64 bits, which the stream's long may not hold.
  if (std::filesystem::is_regular_file(status)) {
    const uintmax_t size = std::filesystem::file_size(name, ignored);
    if (size != static_cast<uintmax_t>(-1)) fileEnd = static_cast<int64_t>(size);
  }

  unsigned char header[kHeaderSize];
  int64_t offset = 0;
  while (diskCount < kMaxDisks && offset <= kMaxPosition) {
    diskOffset[diskCount] = static_cast<int32_t>(offset);
    if (ReadAt(offset, header, kHeaderSize) != kHeaderSize) break;
    const int32_t size = ToSigned(ReadLE32(header + kDiskSizeOffset));
    ++diskCount;
    if (size < 0) break;  // no image can start beyond this one
    offset += size;
  }
  return true;
}

bool D88Image::Fail(int systemError) {
  Close();
  error = systemError;
  return false;
}

void D88Image::Close() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  filePosition = -1;
  fileEnd = -1;
  error = 0;
  diskCount = 0;
  currentDisk = -1;
  mediaType = -1;
}

void D88Image::ResetSelection() {
  imageOffset = -1;
  currentDisk = -1;
  mediaType = -1;
  diskSize = 0;
  name[0] = 0;
}

bool D88Image::SelectDisk(int32_t index) {
  if (file == nullptr) return false;
  ResetSelection();
  if (index < 0 || index >= diskCount) return false;

  unsigned char header[kHeaderSize];
  if (ReadAt(diskOffset[index], header, kHeaderSize) != kHeaderSize) return false;
  imageOffset = diskOffset[index];
  for (int32_t t = 0; t < kTrackCount; ++t) {
    trackOffset[t] = ToSigned(ReadLE32(header + kTrackTableOffset + 4 * t));
  }
  mediaType = header[kMediaTypeOffset];
  diskSize = ToSigned(ReadLE32(header + kDiskSizeOffset));
  int32_t i = 0;
  for (; i < kNameSize && header[kNameOffset + i] != 0; ++i) {
    name[i] = static_cast<char>(header[kNameOffset + i]);
  }
  std::fill(name + i, name + kNameSize, '\0');
  currentDisk = index;
  return true;
}

int32_t D88Image::ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             unsigned char* buffer, int32_t max) {
  int64_t position = 0;
  if (n > kMaxSizeCode || max < 0 || !FindTrack(track, &position)) return 0;
  BeginWalk(position);
  for (int32_t p = 0; p < kMaxRecordsPerTrack; ++p) {
    SectorHeader header;
    if (!ReadSectorHeader(position, &header) || header.count == 0) return 0;
    if (header.c == c && header.h == h && header.r == r && header.n == n) {
      return WalkRead(position + kSectorHeaderSize, buffer, std::min(header.dataSize, max));
    }
    // Each record carries its track's count: the walk ends at the position that
    // the record just read names as the last one.
    if (p == header.count - 1) return 0;
    position += kSectorHeaderSize + header.dataSize;
  }
  return 0;
}

int32_t D88Image::ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                              unsigned char* buffer, int32_t total) {
  if (n < 0 || n > kMaxSizeCode || total < 0) return 0;
  int32_t piece = 128 << n;
  int32_t sum = 0;
  SectorPlace place = {track, c, h, r};
  while (sum < total) {
    piece = std::min(piece, total - sum);
    if (ReadSector(place.track, place.c, place.h, place.r, n, buffer + sum, piece) < piece) {
      return sum;
    }
    sum += piece;
    // The sector was found, so its place is small and cannot overflow.
    place = NextInRun(place);
  }
  return sum;
}

SectorPlace D88Image::NextInRun(SectorPlace place) const {
  if (place.r != lastSector) return {place.track, place.c, place.h, place.r + 1};
  if (place.h == 0) return {place.track + 1, place.c, 1, firstSector};
  return {place.track + 1, place.c + 1, 0, firstSector};
}

int32_t D88Image::ReadSectorIds(int32_t track, unsigned char* buffer, int32_t len) {
  int64_t position = 0;
  if (!FindTrack(track, &position)) return 0;
  BeginWalk(position);
  int32_t stored = 0;
  for (int32_t p = 0; p < kMaxRecordsPerTrack && len - stored >= 4; ++p) {
    SectorHeader header;
    if (!ReadSectorHeader(position, &header)) break;
    buffer[stored] = static_cast<unsigned char>(header.c);
    buffer[stored + 1] = static_cast<unsigned char>(header.h);
    buffer[stored + 2] = static_cast<unsigned char>(header.r);
    buffer[stored + 3] = static_cast<unsigned char>(header.n);
    stored += 4;
    // Unlike ReadSector, a count of 0 does not end this walk.
    if (p == header.count - 1) break;
    position += kSectorHeaderSize + header.dataSize;
  }
  return stored;
}

bool D88Image::HasTrack(int32_t track) const {
  if (file == nullptr || track < 0 || track >= kTrackCount) return false;
  // 0 marks an absent track; a negative entry had its top bit set in the file.
  const int32_t offset = trackOffset[track];
  return offset > 0 && offset <= diskSize;
}

bool D88Image::FindTrack(int32_t track, int64_t* position) const {
  if (!HasTrack(track)) return false;
  *position = int64_t{imageOffset} + trackOffset[track];
  return true;
}

bool D88Image::ReadSectorHeader(int64_t position, SectorHeader* header) {
  unsigned char bytes[kSectorHeaderSize];
  if (WalkRead(position, bytes, kSectorHeaderSize) != kSectorHeaderSize) return false;
  header->c = bytes[0];
  header->h = bytes[1];
  header->r = bytes[2];
  header->n = bytes[3];
  header->count = static_cast<int32_t>(ReadLE16(bytes + kSectorCountOffset));
  header->dataSize = static_cast<int32_t>(ReadLE16(bytes + kDataSizeOffset));
  return true;
}

void D88Image::BeginWalk(int64_t position) {
  walkStart = position;
  walkLength = 0;
}

int32_t D88Image::WalkRead(int64_t position, unsigned char* buffer, int32_t count) {
  if (position < walkStart || position > kMaxPosition) return 0;
  int32_t copied = 0;
  while (copied < count) {
    const int64_t at = position + copied;
    const int64_t end = walkStart + walkLength;
    if (at < end) {
      const auto n = static_cast<int32_t>(std::min<int64_t>(count - copied, end - at));
      std::memcpy(buffer + copied, walkWindow + (at - walkStart), static_cast<size_t>(n));
      copied += n;
      continue;
    }
    // Reading on from the end of the window needs no seek; a read that far
    // ahead would fetch more than it skips.
    const int64_t from = at - end < kWalkWindowSize ? end : at;
    if (from == at && count - copied >= kWalkWindowSize) {
      // Long data goes straight to the caller.
      const int32_t got = ReadAt(at, buffer + copied, count - copied);
      walkStart = at + got;
      walkLength = 0;
      return copied + got;
    }
    walkStart = from;
    walkLength = ReadAt(from, walkWindow, kWalkWindowSize);
    if (at >= walkStart + walkLength) break;
  }
  return copied;
}

int32_t D88Image::ReadAt(int64_t position, void* buffer, int32_t count) {
  // Every position is computed in 64 bits from untrusted fields; the stream
  // takes a long, which may be 32 bits wide.
  if (position > kMaxPosition) return 0;
  // Once the end is known the stream is not asked past it: a read that meets
  // the end empties the stream's buffer, and the next read would fill it anew.
  if (fileEnd >= 0) {
    if (position >= fileEnd) return 0;
    count = static_cast<int32_t>(std::min<int64_t>(count, fileEnd - position));
  }
  // glibc's fseek makes a system call every time, so there is none where the
  // stream stands already.
  if (position != filePosition && std::fseek(file, static_cast<long>(position), SEEK_SET) != 0) {
    if (error == 0) error = errno;
    filePosition = -1;
    return 0;
  }
  const size_t arrived = std::fread(buffer, 1, static_cast<size_t>(count), file);
  if (arrived == static_cast<size_t>(count)) {
    filePosition = position + count;
    return count;
  }
  if (std::ferror(file)) {
    // A failed read is no end of the file: the next read tries again.
    if (error == 0) error = errno != 0 ? errno : EIO;
    std::clearerr(file);
  } else {
    fileEnd = position + static_cast<int64_t>(arrived);
  }
  filePosition = -1;  // the stream is positioned anew by the next read
  return static_cast<int32_t>(arrived);
}

}  // namespace d88

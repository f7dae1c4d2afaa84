#include "d88/d88_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "d88/little_endian.h"

namespace d88 {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
// Sector numbers are bytes: a walk notes at most this many of them.
constexpr int32_t kSectorNumbers = 256;

// Fields of 32 bits are held signed: a value with its top bit set becomes
// negative, which every caller treats as out of range.
int32_t ToSigned(uint32_t value) { return static_cast<int32_t>(value); }

}  // namespace

D88Image::D88Image() = default;

bool D88Image::Open(const char* path) {
  Close();
  if (path == nullptr) return true;
  name[0] = '\0';
  error = file.Open(path);
  if (error != 0) return false;
  return Open(file);
}

bool D88Image::Open(sys::ByteSource& given) {
  if (&given != &file) Close();
  name[0] = '\0';
  source = &given;

  unsigned char header[kHeaderSize];
  int64_t offset = 0;
  while (diskCount < kMaxDisks && offset <= kMaxPosition) {
    diskOffset[diskCount] = static_cast<int32_t>(offset);
    if (ReadIndexHeader(offset, header) != kHeaderSize) break;
    const int32_t size = ToSigned(ReadLE32(header + kDiskSizeOffset));
    diskSizeField[diskCount++] = size;
    if (size < 0) break;  // no image can start beyond this one
    offset += size;
  }
  return true;
}

void D88Image::Close() {
  file.Close();
  source = nullptr;
  error = 0;
  runError = 0;
  diskCount = 0;
  windowLength = 0;
  lastFillJumped = jumpsReadOn = false;
  memoLength = 0;
  walkBase = 0;
  indexes.clear();
  walks = 0;
  failures = 0;
  Deselect();
}

void D88Image::Deselect() {
  selectError = 0;
  imageOffset = -1;
  currentDisk = -1;
  mediaType = -1;
  writeProtect = -1;
  diskSize = 0;
}

bool D88Image::SelectDisk(int32_t index) {
  if (source == nullptr) return false;
  Deselect();
  name[0] = '\0';
  if (index < 0 || index >= diskCount) return false;

  unsigned char header[kHeaderSize];
  runError = 0;
  if (ReadAt(diskOffset[index], header, kHeaderSize) != kHeaderSize) {
    // Every run of this image says why it reads nothing.
    selectError = runError;
    return false;
  }
  imageOffset = diskOffset[index];
  for (int32_t t = 0; t < kTrackCount; ++t) {
    trackOffset[t] = ToSigned(ReadLE32(header + kTrackTableOffset + 4 * t));
  }
  mediaType = header[kMediaTypeOffset];
  writeProtect = header[kWriteProtectOffset];
  diskSize = ToSigned(ReadLE32(header + kDiskSizeOffset));
  int32_t i = 0;
  for (; i < kNameSize && header[kNameOffset + i] != 0; ++i) {
    name[i] = static_cast<char>(header[kNameOffset + i]);
  }
  std::fill(name + i, name + kNameSize, '\0');
  currentDisk = index;
  return true;
}

void D88Image::WalkTrack(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t count,
                         Found* found) {
  std::fill(found, found + count, kNotFound);
  int64_t position = 0;
  if (!FindTrack(track, &position)) return;
  const int64_t start = position;
  const bool mayIndex = trace == nullptr;
  if (mayIndex && LookUp(start, c, h, r, n, count, found)) return;
  ++walks;
  walked.clear();
  const int64_t failuresBefore = failures;
  // The failures noted up to the moment every sector was found: a read
  // that only the index's walk makes fails nothing that the caller asked.
  int errorWhenFound = error, runErrorWhenFound = runError;
  int32_t missing = count;
  bool indexing = false;  // on to the walk's end, for the index of its start
  int32_t p = 0;
  for (; p < disk::kMaxRecordsPerTrack && (missing > 0 || indexing); ++p) {
    disk::SectorRecord header;
    if (!RecordHeader(start, p, position, &header)) break;
    // A record with count 0 is not compared and ends the walk.
    if (header.count == 0) break;
    const Found here = {position, header.dataSize, header.flags};
    if (mayIndex) {
      walked.emplace_back(
          uint32_t{header.c} << 24 | uint32_t{header.h} << 16 | uint32_t{header.r} << 8 | header.n,
          here);
    }
    const int32_t i = header.r - r;
    if (header.c == c && header.h == h && header.n == n && i >= 0 && i < count &&
        found[i].position < 0) {
      found[i] = here;
      if (--missing == 0) {
        errorWhenFound = error;
        runErrorWhenFound = runError;
      }
    }
    // Each record carries its track's count: the walk ends at the position
    // that the record just read names as the last one.
    if (p == header.count - 1) break;
    position += kSectorHeaderSize + header.dataSize;
    if (mayIndex && p + 1 == kIndexedWalk) indexing = true;
  }
  if (!indexing) return;
  if (missing == 0) {
    error = errorWhenFound;
    runError = runErrorWhenFound;
  }
  // A walk cut short by a failed read is no index: the next one reads
  // afresh. One that ends where the file does is.
  if (failures == failuresBefore) KeepIndex(start);
}

bool D88Image::LookUp(int64_t start, int32_t c, int32_t h, int32_t r, int32_t n, int32_t count,
                      Found* found) const {
  const auto index = std::find_if(indexes.begin(), indexes.end(),
                                  [&](const WalkIndex& kept) { return kept.start == start; });
  if (index == indexes.end()) return false;
  const auto byte = [](int32_t value) { return value >= 0 && value < kSectorNumbers; };
  if (!byte(c) || !byte(h) || !byte(n)) return true;
  for (int32_t i = 0; i < count && byte(r + i); ++i) {
    const uint32_t id = static_cast<uint32_t>(c) << 24 | static_cast<uint32_t>(h) << 16 |
                        static_cast<uint32_t>(r + i) << 8 | static_cast<uint32_t>(n);
    const auto at = std::lower_bound(
        index->first.begin(), index->first.end(), id,
        [](const std::pair<uint32_t, Found>& entry, uint32_t key) { return entry.first < key; });
    if (at != index->first.end() && at->first == id) found[i] = at->second;
  }
  return true;
}

void D88Image::KeepIndex(int64_t start) {
  // By identifier, each one's first record in the walk first.
  std::stable_sort(walked.begin(), walked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  walked.erase(std::unique(walked.begin(), walked.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               walked.end());
  if (indexes.size() == kIndexedStarts) indexes.erase(indexes.begin());
  indexes.push_back({start, walked});
  walked.clear();
}

int32_t D88Image::ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             unsigned char* buffer, int32_t max) {
  if (n > disk::kMaxSizeCode || max < 0) return 0;
  Found found;
  WalkTrack(track, c, h, r, n, 1, &found);
  if (found.position < 0) return 0;
  return ReadAt(found.position + kSectorHeaderSize, buffer, std::min(found.dataSize, max));
}

disk::RunRead D88Image::ReadRun(disk::SectorPlace start, int32_t n, unsigned char* buffer,
                                int32_t total) {
  disk::RunRead run;
  run.stop = start;
  if (n < 0 || n > disk::kMaxSizeCode || total < 0) return run;
  runError = selectError;
  const int32_t pieceSize = 128 << n;
  // Room for every piece of a whole run, of which no track serves more than
  // kSectorNumbers: no growing on the way.
  run.pieces.reserve(static_cast<size_t>(
      std::min<int64_t>(total / pieceSize + 1, int64_t{kTrackCount} * kSectorNumbers)));
  disk::SectorPlace place = start;
  while (run.read < total) {
    // The pieces that this track serves: R = place.r up to the last of the
    // range, or for good when the run starts above it; only byte values of
    // R can be found. A place outside them is looked for alone, in vain.
    int32_t count = 1;
    if (place.r >= 0 && place.r < kSectorNumbers) {
      const int32_t last =
          place.r <= lastSector ? std::min(lastSector, kSectorNumbers - 1) : kSectorNumbers - 1;
      const int32_t wanted = (total - run.read - 1) / pieceSize + 1;
      count = std::min(last - place.r + 1, wanted);
    }
    Found found[kSectorNumbers];
    WalkTrack(place.track, place.c, place.h, place.r, n, count, found);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t piece = std::min(pieceSize, total - run.read);
      run.stop = place;
      if (found[i].position < 0) {
        run.error = runError;
        return run;
      }
      const int64_t data = found[i].position + kSectorHeaderSize;
      const int32_t got = ReadAt(data, buffer + run.read, std::min(found[i].dataSize, piece));
      if (got < piece) {
        run.stopHeld = got;
        run.error = runError;
        return run;
      }
      if (found[i].flags.Flagged()) {
        run.flagged.push_back({run.read / pieceSize, place, found[i].flags});
      }
      run.pieces.push_back({data, piece});
      run.read += piece;
      // The sector was found, so its place is small and cannot overflow.
      place = NextInRun(place);
    }
  }
  run.stop = {};
  run.error = runError;
  return run;
}

disk::SectorPlace D88Image::NextInRun(disk::SectorPlace place) const {
  if (place.r != lastSector) return {place.track, place.c, place.h, place.r + 1};
  if (place.h == 0) return {place.track + 1, place.c, 1, firstSector};
  return {place.track + 1, place.c + 1, 0, firstSector};
}

int32_t D88Image::ReadSectorIds(int32_t track, unsigned char* buffer, int32_t len) {
  // In pieces, so that no listing needs room for a whole track's headers.
  constexpr int32_t kPiece = 256;
  disk::SectorRecord records[kPiece];
  int32_t stored = 0;
  const int32_t wanted = std::max(len, 0) / 4;
  while (stored < wanted) {
    const int32_t from = stored;
    const int32_t got = ListRecords(track, records, std::min(wanted, from + kPiece), from);
    for (int32_t i = 0; i < got; ++i, ++stored) {
      unsigned char* id = buffer + 4 * stored;
      id[0] = records[i].c;
      id[1] = records[i].h;
      id[2] = records[i].r;
      id[3] = records[i].n;
    }
    if (got < std::min(wanted, from + kPiece) - from) break;
  }
  return 4 * stored;
}

int32_t D88Image::ReadSectorRecords(int32_t track, disk::SectorRecord* records, int32_t max) {
  return ListRecords(track, records, max, 0);
}

int32_t D88Image::ListRecords(int32_t track, disk::SectorRecord* records, int32_t max,
                              int32_t from) {
  int64_t position = 0;
  if (!FindTrack(track, &position)) return 0;
  ++walks;
  const int64_t start = position;
  int32_t stored = 0;
  for (int32_t p = 0; p < disk::kMaxRecordsPerTrack && p < max; ++p) {
    disk::SectorRecord header;
    if (!RecordHeader(start, p, position, &header)) break;
    if (p >= from) records[stored++] = header;
    // Unlike ReadSector, a count of 0 does not end this walk.
    if (p == header.count - 1) break;
    position += kSectorHeaderSize + header.dataSize;
  }
  return stored;
}

disk::Track D88Image::ReadTrack(int32_t track) {
  disk::Track read;
  int64_t position = 0;
  if (!FindTrack(track, &position)) return read;
  ++walks;
  const int64_t start = position;
  for (int32_t p = 0; p < disk::kMaxRecordsPerTrack; ++p) {
    disk::SectorRecord header;
    if (!RecordHeader(start, p, position, &header)) break;
    disk::Sector sector;
    sector.c = header.c;
    sector.h = header.h;
    sector.r = header.r;
    sector.n = header.n;
    sector.flags = header.flags;
    // The data stored may end with the file: what is there is the sector's.
    sector.data.resize(static_cast<size_t>(header.dataSize));
    const int32_t got = header.dataSize == 0 ? 0
                                             : ReadAt(position + kSectorHeaderSize,
                                                      sector.data.data(), header.dataSize);
    sector.data.resize(static_cast<size_t>(got));
    sector.where = {position + kSectorHeaderSize, got};
    read.sectors.push_back(std::move(sector));
    if (p == header.count - 1) break;
    position += kSectorHeaderSize + header.dataSize;
  }
  return read;
}

bool D88Image::FlagPlacesOf(int64_t data, disk::FlagPlaces* places) const {
  // A piece's data follows its record's header, which holds the flags.
  const int64_t header = data - kSectorHeaderSize;
  if (header < 0 || data > kMaxPosition) return false;
  *places = {header + kDeletedOffset, header + kStatusOffset};
  return true;
}

bool D88Image::RecordBefore(int64_t data, disk::SectorRecord* record) {
  const int64_t header = data - kSectorHeaderSize;
  return header >= 0 && data <= kMaxPosition && ReadSectorHeader(header, record);
}

int32_t D88Image::GetTrackOffset(int32_t track) const {
  if (currentDisk < 0 || track < 0 || track >= kTrackCount) return 0;
  return trackOffset[track];
}

bool D88Image::HasTrack(int32_t track) const {
  if (currentDisk < 0 || track < 0 || track >= kTrackCount) return false;
  // 0 marks an absent track; a negative entry had its top bit set in the file.
  const int32_t offset = trackOffset[track];
  return offset > 0 && offset <= diskSize;
}

bool D88Image::FindTrack(int32_t track, int64_t* position) const {
  if (!HasTrack(track)) return false;
  *position = int64_t{imageOffset} + trackOffset[track];
  return true;
}

bool D88Image::RecordHeader(int64_t start, int32_t p, int64_t position,
                            disk::SectorRecord* header) {
  if (trace != nullptr) trace->push_back({position, kSectorHeaderSize});
  if (p == 0) {
    // A walk from a record of the chain follows the chain from there; from
    // anywhere else it begins a new one.
    if (!memo) memo.reset(new Memo);
    const int64_t* first = memo->positions;
    const int64_t* end = first + memoLength;
    const int64_t* found = std::lower_bound(first, end, start);
    walkBase = found != end && *found == start ? static_cast<int32_t>(found - first) : 0;
    if (found == end || *found != start) memoLength = 0;
  }
  const int32_t index = walkBase + p;
  if (index < memoLength) {
    *header = memo->records[index];
    return true;
  }
  if (!ReadSectorHeader(position, header)) return false;
  // The chain grows by the walk that got furthest; one that would pass the
  // memo's end drops the records before its own start, which leaves room:
  // a walk reads fewer than disk::kMaxRecordsPerTrack, half the memo.
  if (index != memoLength) return true;
  if (memoLength == kMemoSize) {
    std::copy(memo->records + walkBase, memo->records + memoLength, memo->records);
    std::copy(memo->positions + walkBase, memo->positions + memoLength, memo->positions);
    memoLength -= walkBase;
    walkBase = 0;
  }
  memo->records[memoLength] = *header;
  memo->positions[memoLength++] = position;
  return true;
}

bool D88Image::ReadSectorHeader(int64_t position, disk::SectorRecord* header) {
  unsigned char copy[kSectorHeaderSize];
  const unsigned char* bytes = copy;
  const unsigned char* held = source != nullptr ? source->Data() : nullptr;
  // Bytes held in memory are taken in place, and a walk reads header after
  // header from the window: most need no copy.
  if (held != nullptr && position >= 0 && position <= kMaxPosition &&
      position + kSectorHeaderSize <= source->Size()) {
    bytes = held + position;
  } else if (position >= windowStart && position <= kMaxPosition &&
             position + kSectorHeaderSize <= windowStart + windowLength) {
    bytes = window + (position - windowStart);
  } else if (ReadAt(position, copy, kSectorHeaderSize) != kSectorHeaderSize) {
    return false;
  }
  header->c = bytes[0];
  header->h = bytes[1];
  header->r = bytes[2];
  header->n = bytes[3];
  header->count = static_cast<int32_t>(ReadLE16(bytes + kSectorCountOffset));
  header->dataSize = static_cast<int32_t>(ReadLE16(bytes + kDataSizeOffset));
  header->flags = {bytes[kDensityOffset], bytes[kDeletedOffset], bytes[kStatusOffset]};
  return true;
}

int32_t D88Image::ReadAt(int64_t position, unsigned char* buffer, int32_t count) {
  if (trace != nullptr && count > 0) trace->push_back({position, count});
  // Every position is computed in 64 bits from untrusted fields.
  if (source == nullptr || position < 0 || position > kMaxPosition || position >= source->Size()) {
    return 0;
  }
  count = static_cast<int32_t>(std::min<int64_t>(count, source->Size() - position));
  // Nothing to read may come with no buffer at all (an empty vector's).
  if (count <= 0) return 0;
  if (const unsigned char* held = source->Data()) {
    std::memcpy(buffer, held + position, static_cast<size_t>(count));
    return count;
  }
  int32_t copied = 0;
  while (copied < count) {
    const int64_t at = position + copied;
    const int64_t end = windowStart + windowLength;
    if (at >= windowStart && at < end) {
      const auto n = static_cast<int32_t>(std::min<int64_t>(count - copied, end - at));
      std::memcpy(buffer + copied, window + (at - windowStart), static_cast<size_t>(n));
      copied += n;
      continue;
    }
    if (count - copied >= kWindowSize) {
      // Long data goes straight to the caller.
      int reason = 0;
      const int32_t got = source->ReadAt(at, buffer + copied, count - copied, &reason);
      if (reason != 0) NoteFailure(reason);
      return copied + got;
    }
    if (!FillWindow(at)) break;
  }
  return copied;
}

int32_t D88Image::ReadIndexHeader(int64_t offset, unsigned char* header) {
  const int64_t end = windowStart + windowLength;
  if (windowLength == 0 || source->Data() != nullptr ||
      (offset >= windowStart && offset + kHeaderSize <= end)) {
    return ReadAt(offset, header, kHeaderSize);
  }
  // A later image's header is read on its own, past the window, which keeps
  // the file's start: the first image's header, ID sector and first tracks.
  if (trace != nullptr) trace->push_back({offset, kHeaderSize});
  if (offset < 0 || offset > kMaxPosition || offset >= source->Size()) return 0;
  const auto count = static_cast<int32_t>(std::min<int64_t>(kHeaderSize, source->Size() - offset));
  int reason = 0;
  const int32_t got = source->ReadAt(offset, header, count, &reason);
  if (reason != 0) NoteFailure(reason);
  return got;
}

bool D88Image::FillWindow(int64_t position) {
  // Reading on from the window's end, or from just before its start (the
  // next file's track that starts before the last one's end), fills all of
  // it. After a jump only a small piece is read, so that a walk that steps
  // across long records costs what it reads; but once a jump has been read
  // on from, as a run of sectors is, the jumps after it fill all of the
  // window too, until one is not.
  const int64_t end = windowStart + windowLength;
  const bool onward = position >= windowStart - kJumpReadSize && position <= end + kJumpReadSize;
  if (lastFillJumped) jumpsReadOn = onward;
  lastFillJumped = !onward;
  // Reading on keeps the end of what was read before in the window too: the
  // next file's walk often starts at its track's start, a little before.
  const int64_t from = onward && position >= end && windowLength > 0
                           ? std::max(windowStart, position - kKeptBackSize)
                           : position;
  const auto size = static_cast<int32_t>(std::min<int64_t>(
      onward || jumpsReadOn ? kWindowSize : kJumpReadSize, source->Size() - from));
  int reason = 0;
  windowStart = from;
  windowLength = source->ReadAt(from, window, size, &reason);
  if (reason != 0) NoteFailure(reason);
  return windowStart + windowLength > position;
}

void D88Image::NoteFailure(int reason) {
  ++failures;
  if (error == 0) error = reason;
  if (runError == 0) runError = reason;
}

}  // namespace d88

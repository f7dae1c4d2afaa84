// Reader for D88 containers: indexes the images of one file, makes one of them
// current and reads its sectors by identifier. It never writes to the file.
#ifndef D88_D88_IMAGE_H_
#define D88_D88_IMAGE_H_

#include <cstdint>
#include <cstdio>

#include "d88/format.h"

namespace d88 {

// Where a sector of a run stands: its track index and the C, H and R it is
// found by.
struct SectorPlace {
  int32_t track, c, h, r;
};

// Every failure is a false or 0 result; nothing is printed and nothing throws.
// Offsets and sizes taken from the file are untrusted: a position that would
// reach 2^31 is treated as absent, never wrapped.
class D88Image {
 public:
  // The reader gives its stream a buffer of this size: a track's walk, which
  // goes back to the track's start for every sector, is then served from
  // memory, while the pages the buffer touches stay few.
  static constexpr int32_t kStreamBufferSize = 128 << 10;

  D88Image() = default;
  ~D88Image();
  D88Image(const D88Image&) = delete;
  D88Image& operator=(const D88Image&) = delete;

  // With a path: closes any open file, opens `path` read-only and indexes its
  // images. False if it cannot be opened, is a directory or cannot be
  // positioned (a pipe); true also when it holds no image; bytes appended to
  // the file later are not read. With nullptr: closes the file and returns true.
  bool Open(const char* path);

  // The system's error number (errno) for the failed Open, or for the first
  // read of the file that failed since it was opened; 0 if there was none.
  // A failed read is not taken for the end of the file: the next read tries
  // again, so a failure costs only what that read was to deliver.
  int GetError() const { return error; }

  // Number of images indexed by Open, 0..kMaxDisks.
  int32_t GetDiskCount() const { return diskCount; }
  // Index of the current image, or -1.
  int32_t GetCurrentDisk() const { return currentDisk; }

  // Makes image `index` current. On false no image is current.
  bool SelectDisk(int32_t index);

  // A run of sectors continues with R = first on the next track after R = last.
  void SetSectorRange(int32_t first, int32_t last) {
    firstSector = first;
    lastSector = last;
  }

  // Name of the current image: at most 16 bytes, always NUL-terminated.
  const char* GetDiskName() const { return name; }
  // Media type byte of the current image, or -1.
  int32_t GetMediaType() const { return mediaType; }
  // File offset of the current image, or -1.
  int32_t GetImageOffset() const { return imageOffset; }
  // Image size field of the current image, or 0; negative when its top bit is set.
  int32_t GetDiskSize() const { return diskSize; }
  // True if the current image has `track`: its entry is not 0 and lies within
  // the image size.
  bool HasTrack(int32_t track) const;

  // The sector after `place` in a run: the next R, or after R = last of the
  // sector range the next track, with H toggled and R = first.
  SectorPlace NextInRun(SectorPlace place) const;

  // Copies at most `max` data bytes of the first sector on `track` whose
  // identifier is (c, h, r, n) into buffer. Returns the bytes placed; 0 when
  // the sector is not found within the first kMaxRecordsPerTrack records of
  // its track, n > kMaxSizeCode or max < 0.
  int32_t ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                     unsigned char* buffer, int32_t max);

  // Reads `total` bytes as consecutive pieces of 128 << n bytes, one per sector,
  // moving to the next track after R = last of the sector range. Returns the
  // bytes of the whole pieces read before the first missing or short sector;
  // 0 when n is outside 0..kMaxSizeCode or total < 0.
  int32_t ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                      unsigned char* buffer, int32_t total);

  // Stores the 4-byte identifiers (C, H, R, N) of the sectors of `track` in
  // stored order, as many as fit in `len` bytes and at most
  // kMaxRecordsPerTrack. Returns the bytes stored.
  int32_t ReadSectorIds(int32_t track, unsigned char* buffer, int32_t len);

 private:
  struct SectorHeader {
    int32_t c, h, r, n;
    int32_t count;     // sector records on this track, as this record says
    int32_t dataSize;  // data bytes following this header
  };

  // Closes the file and keeps `systemError` as the reason; returns false.
  bool Fail(int systemError);
  void Close();
  void ResetSelection();
  // Finds the file position of the first record of `track`; false if absent.
  bool FindTrack(int32_t track, int64_t* position) const;
  // Reads the sector header at `position`; false if it is not there whole.
  bool ReadSectorHeader(int64_t position, SectorHeader* header);
  // A walk reads its track on from `position`, which comes first.
  void BeginWalk(int64_t position);
  // Reads up to `count` bytes at `position`, which is not before the walk's
  // last read, through the walk's window; returns how many arrived.
  int32_t WalkRead(int64_t position, unsigned char* buffer, int32_t count);
  // Reads up to `count` bytes at `position`; returns how many arrived, 0 for a
  // position past INT32_MAX.
  int32_t ReadAt(int64_t position, void* buffer, int32_t count);

  std::FILE* file = nullptr;
  int32_t currentDisk = -1;
  int32_t diskCount = 0;
  int32_t firstSector = 1;
  int32_t lastSector = 16;
  int32_t diskOffset[kMaxDisks] = {};
  int32_t diskSize = 0;
  int32_t imageOffset = 0;
  int32_t trackOffset[kTrackCount] = {};
  int32_t mediaType = -1;
  char name[kNameSize + 1] = {};
  // Where the stream stands, so that a read in place needs no seek; -1 unknown.
  int64_t filePosition = -1;
  // Where the file ends, as learnt at Open or from a short read; -1 unknown.
  int64_t fileEnd = -1;
  int error = 0;
  char streamBuffer[kStreamBufferSize];
  // The part of its track that the walk in progress has read: a walk goes on
  // from the track's start, so the stream is asked for a piece of this size
  // rather than once for each record. A walk starts with it empty.
  static constexpr int32_t kWalkWindowSize = 2048;
  unsigned char walkWindow[kWalkWindowSize];
  int64_t walkStart = 0;
  int32_t walkLength = 0;
};

}  // namespace d88

#endif  // D88_D88_IMAGE_H_

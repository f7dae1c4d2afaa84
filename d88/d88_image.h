// Reader for D88 containers: indexes the images of one file, makes one of them
// current and reads its sectors by identifier. It never writes to the file.
#ifndef D88_D88_IMAGE_H_
#define D88_D88_IMAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/format.h"
#include "disk/view.h"
#include "sys/byte_source.h"
#include "sys/file.h"

namespace d88 {

// The D88 format's view of a container: its images are the disks. Every
// failure is a false or 0 result; nothing is printed and nothing throws.
// Offsets and sizes taken from the file are untrusted: a position that would
// reach 2^31 is treated as absent, never wrapped.
class D88Image final : public disk::View {
 public:
  // Provided, not defaulted here: a reader made value-initialized
  // (std::make_unique) then does not zero the megabytes of its memo and
  // window, which are written before they are read.
  D88Image();
  D88Image(const D88Image&) = delete;
  D88Image& operator=(const D88Image&) = delete;

  // With a path: closes any open file, opens `path` read-only and indexes its
  // images. False if it cannot be opened or is no regular file (a directory,
  // a pipe, a device); true also when it holds no image. Bytes appended to
  // the file later are not read. With nullptr: closes the file and returns
  // true. Either way no image is current afterwards.
  bool Open(const char* path);
  // The same for bytes that `source` serves (a fake in the tests, a file held
  // in memory); it must outlive the reader's use of it.
  bool Open(sys::ByteSource& source);

  // The reason for the failed Open, or for the first read of the file that
  // failed since it was opened; 0 if there was none. A failed read of the
  // system is asked again (sys::InputFile::kAttempts in all) before it counts, and
  // the next read tries afresh, so a failure costs only what that read was to
  // deliver. Set right after a successful Open, indexing stopped at image
  // GetDiskCount(): no image from there on is read. See ErrorText.
  int GetError() const override { return error; }

  // Number of images indexed by Open, 0..kMaxDisks.
  int32_t GetDiskCount() const override { return diskCount; }
  // Index of the current image, or -1.
  int32_t GetCurrentDisk() const override { return currentDisk; }
  // File offset of image `index` as Open indexed it, or -1 outside
  // 0..GetDiskCount()-1.
  int32_t GetDiskOffset(int32_t index) const override {
    return index >= 0 && index < diskCount ? diskOffset[index] : -1;
  }

  // The size field of image `index` as Open read it (negative when its top
  // bit is set), or 0 outside 0..GetDiskCount()-1: no selection needed.
  int32_t GetDiskSizeField(int32_t index) const override {
    return index >= 0 && index < diskCount ? diskSizeField[index] : 0;
  }

  // Makes image `index` current. On false no image is current.
  bool SelectDisk(int32_t index) override;

  // A run of sectors continues with R = first on the next track after R = last.
  void SetSectorRange(int32_t first, int32_t last) override {
    firstSector = first;
    lastSector = last;
  }

  // Name of the current image: at most 16 bytes, always NUL-terminated;
  // empty when no image is current, but after Open(nullptr), which keeps the
  // last selected name.
  const char* GetDiskName() const override { return name; }
  // Media type byte of the current image, or -1.
  int32_t GetMediaType() const override { return mediaType; }
  // Write-protect byte of the current image, or -1.
  int32_t GetWriteProtect() const override { return writeProtect; }
  // The current image's track table entry for `track`, as the image holds
  // it (0 for an absent track; negative when its top bit is set); 0 when no
  // image is current or `track` is outside 0..kTrackCount-1.
  int32_t GetTrackOffset(int32_t track) const override;
  // File offset of the current image, or -1.
  int32_t GetImageOffset() const override { return imageOffset; }
  // Image size field of the current image, or 0; negative when its top bit is set.
  int32_t GetDiskSize() const override { return diskSize; }
  // True if the current image has `track`: its entry is not 0 and lies within
  // the image size.
  bool HasTrack(int32_t track) const override;

  // What the reader reads, for a writer that must not replace it; nullptr
  // when no file is open.
  sys::ByteSource* GetSource() const override { return source; }

  // The sector after `place` in a run: the next R, or after R = last of the
  // sector range the next track, with H toggled and R = first.
  disk::SectorPlace NextInRun(disk::SectorPlace place) const override;

  // Copies at most `max` data bytes of the first sector on `track` whose
  // identifier is (c, h, r, n) into buffer, which holds `max` bytes. Returns
  // the bytes placed; 0 when the sector is not found within the first
  // disk::kMaxRecordsPerTrack records of its track, n > disk::kMaxSizeCode or max < 0.
  int32_t ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                     unsigned char* buffer, int32_t max) override;

  // Reads `total` bytes as consecutive pieces of 128 << n bytes, one per
  // sector, from `start` into buffer, which holds `total` bytes, moving to
  // the next track after R = last of the sector range, and stops at the first
  // missing or short sector. Reads nothing when n is outside 0..disk::kMaxSizeCode
  // or total < 0. The pieces on one track come from one walk of it.
  disk::RunRead ReadRun(disk::SectorPlace start, int32_t n, unsigned char* buffer,
                        int32_t total) override;

  // Stores the 4-byte identifiers (C, H, R, N) of the sectors of `track` in
  // stored order into buffer, which holds `len` bytes: as many as fit and at
  // most disk::kMaxRecordsPerTrack. Returns the bytes stored.
  int32_t ReadSectorIds(int32_t track, unsigned char* buffer, int32_t len) override;

  // While `extents` is set, every range of the file that a call reads, or
  // takes from memory in place of reading it, is appended to it: what the
  // calls' results depend on. nullptr stops it.
  disk::Track ReadTrack(int32_t track) override;

  void TraceReads(std::vector<disk::Extent>* extents) override { trace = extents; }

  // Stores the headers of the records of `track` that ReadSectorIds lists,
  // at most `max`, into records, which holds `max`. Returns how many.
  int32_t ReadSectorRecords(int32_t track, disk::SectorRecord* records, int32_t max) override;

  // The deleted byte and the status byte of the record header before `data`.
  bool FlagPlacesOf(int64_t data, disk::FlagPlaces* places) const override;
  bool RecordBefore(int64_t data, disk::SectorRecord* record) override;

  // How many walks have stepped through a track's records, from the file or
  // from memory, since Open: a start whose walk is looked up (see
  // kIndexedWalk) costs none. For the tests of the bound on crafted chains.
  int64_t WalkCount() const { return walks; }

 private:
  // Where a walk found a sector's record; position -1 when it did not.
  // A plain type, so that a walk's table of them costs only the entries
  // it asks for (see kNotFound).
  struct Found {
    int64_t position;
    int32_t dataSize;
    disk::SectorFlags flags;
  };
  static constexpr Found kNotFound = {-1, 0, {}};

  // The first record of each identifier (C, H, R, N packed high to low) in
  // the whole walk from `start`, sorted by identifier.
  struct WalkIndex {
    int64_t start;
    std::vector<std::pair<uint32_t, Found>> first;
  };
  // A walk that steps over more records than a disk's track holds goes on
  // to its end, and what it met is kept as the index of its start, so that
  // every later walk from there looks its sectors up: a crafted container
  // whose tracks share one long chain costs one walk of it, not one a read.
  // Walks of what is traced are made as ever, to trace what they read.
  static constexpr int32_t kIndexedWalk = 256;
  // The indexes kept, the oldest dropped first: each holds up to
  // disk::kMaxRecordsPerTrack entries.
  static constexpr size_t kIndexedStarts = 8;

  // Leaves no image current. SelectDisk empties the name as well; Close keeps it.
  void Deselect();
  void Close();
  // Finds the file position of the first record of `track`; false if absent.
  bool FindTrack(int32_t track, int64_t* position) const;
  // Walks `track` once under the walk's stop rules and notes in found[i] the
  // first record of (c, h, r + i, n), for i = 0..count-1 (count <= 256), or
  // kNotFound.
  void WalkTrack(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t count,
                 Found* found);
  // WalkTrack's notes from the index of `start`; false when it has none.
  bool LookUp(int64_t start, int32_t c, int32_t h, int32_t r, int32_t n, int32_t count,
              Found* found) const;
  // Keeps the records of the walk from `start` just made (`walked`) as its index.
  void KeepIndex(int64_t start);
  // Walks `track` as ReadSectorIds does and stores the headers of records
  // from..max-1 into records, which holds max - from; returns how many.
  int32_t ListRecords(int32_t track, disk::SectorRecord* records, int32_t max, int32_t from);
  // Reads the header of record `p` of the walk from `start`, which stands at
  // `position`; false if it is not there whole.
  bool RecordHeader(int64_t start, int32_t p, int64_t position, disk::SectorRecord* header);
  // Reads the sector header at `position`; false if it is not there whole.
  bool ReadSectorHeader(int64_t position, disk::SectorRecord* header);
  // Reads up to `count` bytes at `position` through the window; returns how
  // many arrived: fewer at the end of the file, past INT32_MAX, or when the
  // read failed (NoteFailure then keeps why).
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count);
  // Reads the header of an image at `offset` for the index, as ReadAt does.
  int32_t ReadIndexHeader(int64_t offset, unsigned char* header);
  // Fills the window with the file from `position` on; false if nothing arrived.
  bool FillWindow(int64_t position);
  // Keeps `reason`, a failed read's, as the file's and the run's first.
  void NoteFailure(int reason);

  // The headers of one chain of records, as walks read them, with their
  // file positions, which grow along the chain. A walk that starts at a
  // record of the chain (a run's next file on the same track, every track
  // of an image whose tracks share one start, or tracks that start at
  // another record of one long chain) takes its records from memory from
  // there on, so that no header is read from the file twice while the
  // chain lasts. Positions are the file's, so the memo outlives a
  // selection; Open forgets it.
  static constexpr int32_t kMemoSize = 2 * disk::kMaxRecordsPerTrack;
  struct Memo {
    disk::SectorRecord records[kMemoSize];
    int64_t positions[kMemoSize];
  };
  // Made on the first walk, uninitialized: 3 MB that a reader which walks
  // nothing (and every reader made and freed again) need not have.
  std::unique_ptr<Memo> memo;
  int32_t memoLength = 0;
  int32_t walkBase = 0;  // where the current walk's record 0 stands in the memo

  std::vector<WalkIndex> indexes;                  // the oldest first
  std::vector<std::pair<uint32_t, Found>> walked;  // the records of the walk under way
  int64_t walks = 0;                               // see WalkCount
  int64_t failures = 0;                            // the failed reads noted since Open

  sys::InputFile file;
  sys::ByteSource* source = nullptr;  // &file, or what Open was given
  int32_t currentDisk = -1;
  int32_t diskCount = 0;
  int32_t firstSector = 1;
  int32_t lastSector = 16;
  int32_t diskOffset[kMaxDisks] = {};
  int32_t diskSizeField[kMaxDisks] = {};
  int32_t diskSize = 0;
  int32_t imageOffset = -1;
  int32_t trackOffset[kTrackCount] = {};
  int32_t mediaType = -1;
  int32_t writeProtect = -1;
  char name[kNameSize + 1] = {};
  int error = 0;
  std::vector<disk::Extent>* trace = nullptr;  // see TraceReads
  int runError = 0;                            // the first failure since the current run began
  int selectError = 0;                         // why the last selection could not read its header

  // The part of the file read last. Reading on from its end fills all of
  // it; after a jump only a small piece is read, unless the last jump was
  // read on from, so that a walk across long records costs what it reads
  // rather than what it steps over (see FillWindow).
  static constexpr int32_t kWindowSize = 128 << 10;
  static constexpr int32_t kJumpReadSize = 4 << 10;
  // More than a track of 26 sectors of 256 bytes with their headers.
  static constexpr int32_t kKeptBackSize = 8 << 10;
  unsigned char window[kWindowSize];
  int64_t windowStart = 0;
  int32_t windowLength = 0;
  bool lastFillJumped = false;  // the window holds a jump's small piece
  bool jumpsReadOn = false;     // the last jump's piece was read on from
};

}  // namespace d88

#endif  // D88_D88_IMAGE_H_

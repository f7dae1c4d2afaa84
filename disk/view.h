// What every command reads a container through, whatever its format: its
// disks, one of them current, and the current disk's tracks of sectors,
// found by track index and identifier. A view never writes to its file.
// Offsets and sizes it takes from the file are untrusted: a position that
// would reach 2^31 is treated as absent, never wrapped. Every failure is a
// false or 0 result; nothing is printed and nothing throws.
#ifndef DISK_VIEW_H_
#define DISK_VIEW_H_

#include <cstdint>
#include <vector>

#include "disk/sector.h"
#include "sys/byte_source.h"

namespace disk {

class View {
 public:
  virtual ~View() = default;

  // The reason for the first read of the file that failed since it was
  // opened; 0 if there was none. Set right after opening, indexing stopped
  // at disk GetDiskCount(): no disk from there on is read.
  virtual int GetError() const = 0;

  // Number of disks indexed, 0..64.
  virtual int32_t GetDiskCount() const = 0;
  // Index of the current disk, or -1.
  virtual int32_t GetCurrentDisk() const = 0;
  // Where disk `index` starts in the file, or -1 outside 0..GetDiskCount()-1.
  virtual int32_t GetDiskOffset(int32_t index) const = 0;
  // The size disk `index` says it has (negative when its top bit is set),
  // or 0 outside 0..GetDiskCount()-1: no selection needed.
  virtual int32_t GetDiskSizeField(int32_t index) const = 0;
  // Makes disk `index` current. On false no disk is current.
  virtual bool SelectDisk(int32_t index) = 0;
  // A run of sectors continues with R = first on the next track after R = last.
  virtual void SetSectorRange(int32_t first, int32_t last) = 0;

  // Name of the current disk: at most 16 bytes, NUL-terminated; empty when
  // no disk is current or the format keeps no name.
  virtual const char* GetDiskName() const = 0;
  // Media type byte of the current disk (as a D88 header holds it), or -1.
  virtual int32_t GetMediaType() const = 0;
  // Write-protect byte of the current disk (0x10 protected, 0 not), or -1.
  virtual int32_t GetWriteProtect() const = 0;
  // Where track `track` of the current disk starts, counted from the disk's
  // start (0 for an absent track; negative when its top bit is set); 0 when
  // no disk is current or `track` is outside 0..163.
  virtual int32_t GetTrackOffset(int32_t track) const = 0;
  // File offset of the current disk, or -1.
  virtual int32_t GetImageOffset() const = 0;
  // Size of the current disk, or 0; negative when its top bit is set.
  virtual int32_t GetDiskSize() const = 0;
  // True if the current disk has `track`.
  virtual bool HasTrack(int32_t track) const = 0;

  // What the view reads, for a writer that must not replace it; nullptr
  // when nothing is open.
  virtual sys::ByteSource* GetSource() const = 0;
  // The size of what it reads when it was opened, or 0.
  int64_t GetFileSize() const { return GetSource() != nullptr ? GetSource()->Size() : 0; }
  // Which file it reads, taken from its handle; {} when none.
  sys::FileIdentity GetFileIdentity() const {
    return GetSource() != nullptr ? GetSource()->Identity() : sys::FileIdentity{};
  }

  // The sector after `place` in a run: the next R, or after R = last of the
  // sector range the next track, with H toggled and R = first.
  virtual SectorPlace NextInRun(SectorPlace place) const = 0;

  // Copies at most `max` data bytes of the first sector on `track` whose
  // identifier is (c, h, r, n) into buffer, which holds `max` bytes. Returns
  // the bytes placed; 0 when the sector is not found within the first
  // kMaxRecordsPerTrack records of its track, n > kMaxSizeCode or max < 0.
  virtual int32_t ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             unsigned char* buffer, int32_t max) = 0;

  // Reads `total` bytes as consecutive pieces of 128 << n bytes, one per
  // sector, from `start` into buffer, which holds `total` bytes, moving to
  // the next track after R = last of the sector range, and stops at the
  // first missing or short sector. Reads nothing when n is outside
  // 0..kMaxSizeCode or total < 0.
  virtual RunRead ReadRun(SectorPlace start, int32_t n, unsigned char* buffer, int32_t total) = 0;

  // ReadRun's bytes of the whole pieces, for (track, c, h, r).
  int32_t ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                      unsigned char* buffer, int32_t total) {
    return ReadRun({track, c, h, r}, n, buffer, total).read;
  }

  // Stores the 4-byte identifiers (C, H, R, N) of the sectors of `track` in
  // stored order into buffer, which holds `len` bytes: as many as fit and at
  // most kMaxRecordsPerTrack. Returns the bytes stored.
  virtual int32_t ReadSectorIds(int32_t track, unsigned char* buffer, int32_t len) = 0;

  // Stores the headers of the records of `track` that ReadSectorIds lists,
  // at most `max`, into records, which holds `max`. Returns how many.
  virtual int32_t ReadSectorRecords(int32_t track, SectorRecord* records, int32_t max) = 0;

  // The records of `track` that ReadSectorRecords lists, each with the data
  // stored for it and where that lies; empty for an absent track.
  virtual Track ReadTrack(int32_t track) = 0;

  // While `extents` is set, every range of the file that a call reads, or
  // takes from memory in place of reading it, is appended to it: what the
  // calls' results depend on. nullptr stops it.
  virtual void TraceReads(std::vector<Extent>* extents) = 0;

  // Where the flags of the sector whose data starts at `data` (a piece's
  // position, as ReadRun gives it) stand in the file, for a writer that
  // rewrites the sector as normal: true and *places, or false where the
  // format keeps no such bytes (the default) or `data` has no record before it.
  virtual bool FlagPlacesOf(int64_t data, FlagPlaces* places) const {
    (void)data;
    (void)places;
    return false;
  }
  // The record header of the sector whose data starts at `data` (a piece's
  // position, as ReadRun gives it): true and *record, or false where the
  // format keeps none (the default) or it cannot be read.
  virtual bool RecordBefore(int64_t data, SectorRecord* record) {
    (void)data;
    (void)record;
    return false;
  }
};

}  // namespace disk

#endif  // DISK_VIEW_H_

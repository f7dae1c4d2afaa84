#include "disk/disk.h"

#include <algorithm>
#include <string>
#include <vector>

namespace disk {

int64_t RecordRoom(const View& view) {
  const int64_t start = std::max<int32_t>(view.GetImageOffset(), 0);
  int64_t end = view.GetFileSize();
  // The images stand back to back: a disk's own bytes end where the next
  // one begins, so that every image of a container has room of its own
  // (an image whose size field names no bytes is given the rest).
  const int32_t next = view.GetCurrentDisk() + 1;
  if (next > 0 && next < view.GetDiskCount() && view.GetDiskOffset(next) > start) {
    end = std::min<int64_t>(end, view.GetDiskOffset(next));
  }
  return std::max<int64_t>(end - start, 0);
}

int32_t ReadRecords(View& view, int32_t track, std::vector<SectorRecord>* records) {
  // Room for a real track's records first; a crafted track's get the most
  // a walk reads.
  constexpr size_t kFew = 256;
  if (records->size() < kFew) records->resize(kFew);
  const auto capacity = static_cast<int32_t>(records->size());
  int32_t count = view.ReadSectorRecords(track, records->data(), capacity);
  if (count == capacity && capacity < kMaxRecordsPerTrack) {
    records->resize(static_cast<size_t>(kMaxRecordsPerTrack));
    count = view.ReadSectorRecords(track, records->data(), kMaxRecordsPerTrack);
  }
  return count;
}

int32_t TrackPastRoom(View& view) {
  // A disk cut short by the file's end may declare one record's data more
  // than the file holds; no record's data is longer.
  constexpr int64_t kLongestData = 0xFFFF;
  const int64_t room = RecordRoom(view) + kLongestData;
  std::vector<SectorRecord> records;
  int64_t held = 0;
  for (int32_t track = 0; track < kMaxTracks; ++track) {
    if (!view.HasTrack(track)) continue;
    const int32_t count = ReadRecords(view, track, &records);
    for (int32_t i = 0; i < count; ++i) held += kRecordHeaderSize + records[i].dataSize;
    if (held > room) return track;
  }
  return -1;
}

sys::Status ReadDisk(View& view, Disk* disk) {
  *disk = Disk();
  disk->name = view.GetDiskName();
  disk->writeProtected = view.GetWriteProtect() > 0;
  disk->mediaType = static_cast<uint8_t>(view.GetMediaType() < 0 ? 0 : view.GetMediaType());
  // Their headers first: records that would not fit are refused before
  // their data is read, which could make the values many times the file.
  if (const int32_t past = TrackPastRoom(view); past >= 0) {
    return sys::Refused("its tracks' records and data take more than the " +
                        std::to_string(RecordRoom(view)) + " bytes it has in the file (track " +
                        std::to_string(past) + " walks records of another track or image)");
  }
  int32_t last = -1;
  for (int32_t track = 0; track < kMaxTracks; ++track) {
    if (view.HasTrack(track)) last = track;
  }
  disk->tracks.resize(static_cast<size_t>(last + 1));
  for (int32_t track = 0; track <= last; ++track) disk->tracks[track] = view.ReadTrack(track);
  return {};
}

}  // namespace disk

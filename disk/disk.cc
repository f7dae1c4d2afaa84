#include "disk/disk.h"

#include <algorithm>
#include <string>

namespace disk {

namespace {

// The least a record takes of a view's disk: the header a D88 record has,
// the form every view serves.
constexpr int64_t kRecordHeaderSize = 16;

}  // namespace

sys::Status ReadDisk(View& view, Disk* disk) {
  *disk = Disk();
  disk->name = view.GetDiskName();
  disk->writeProtected = view.GetWriteProtect() > 0;
  disk->mediaType = static_cast<uint8_t>(view.GetMediaType() < 0 ? 0 : view.GetMediaType());
  int32_t last = -1;
  for (int32_t track = 0; track < kMaxTracks; ++track) {
    if (view.HasTrack(track)) last = track;
  }
  disk->tracks.resize(static_cast<size_t>(last + 1));
  // Each record takes its own 16 bytes of the disk at the least.
  const int64_t size = std::max<int64_t>(view.GetDiskSize(), 0);
  const int64_t most = size / kRecordHeaderSize;
  int64_t records = 0;
  for (int32_t track = 0; track <= last; ++track) {
    disk->tracks[track] = view.ReadTrack(track);
    records += static_cast<int64_t>(disk->tracks[track].sectors.size());
    if (records > most) {
      return sys::Refused("its tracks hold more records than its " + std::to_string(size) +
                          " bytes can (track " + std::to_string(track) +
                          " shares its records with another)");
    }
  }
  return {};
}

}  // namespace disk

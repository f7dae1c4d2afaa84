#include "disk/disk.h"

namespace disk {

Disk ReadDisk(View& view) {
  Disk disk;
  disk.name = view.GetDiskName();
  disk.writeProtected = view.GetWriteProtect() > 0;
  disk.mediaType = static_cast<uint8_t>(view.GetMediaType() < 0 ? 0 : view.GetMediaType());
  int32_t last = -1;
  for (int32_t track = 0; track < kMaxTracks; ++track) {
    if (view.HasTrack(track)) last = track;
  }
  disk.tracks.resize(static_cast<size_t>(last + 1));
  for (int32_t track = 0; track <= last; ++track) disk.tracks[track] = view.ReadTrack(track);
  return disk;
}

}  // namespace disk

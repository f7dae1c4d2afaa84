#include "disk/disk.h"

#include <algorithm>
#include <string>

namespace disk {

int64_t RecordRoom(const View& view) {
  return view.GetFileSize() - std::max<int32_t>(view.GetImageOffset(), 0);
}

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
  // A record and its data stand apart from every other: more than the room
  // can only be tracks that share records, and would make the values many
  // times the file.
  const int64_t room = RecordRoom(view);
  int64_t held = 0;
  for (int32_t track = 0; track <= last; ++track) {
    disk->tracks[track] = view.ReadTrack(track);
    for (const Sector& sector : disk->tracks[track].sectors) {
      held += kRecordHeaderSize + static_cast<int64_t>(sector.data.size());
    }
    if (held > room) {
      return sys::Refused("its tracks hold more records and data than the " + std::to_string(room) +
                          " bytes from its start to the file's end (track " +
                          std::to_string(track) + " shares its records with another)");
    }
  }
  return {};
}

}  // namespace disk

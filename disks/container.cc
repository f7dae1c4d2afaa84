#include "disks/container.h"

#include <map>

#include "disks/known_disks.h"
#include "disks/outcome.h"

namespace disks {
namespace {

// True if the current image's track table could be one: every track that is
// not absent starts after the header and within the image, no two at one place.
bool PlausibleTrackTable(const disk::View& image) {
  std::map<uint32_t, int32_t> seen;
  const auto size = static_cast<uint32_t>(image.GetDiskSize());
  for (int32_t track = 0; track < d88::kTrackCount; ++track) {
    const auto offset = static_cast<uint32_t>(image.GetTrackOffset(track));
    if (offset == 0) continue;
    if (offset < d88::kHeaderSize || offset > size || !seen.emplace(offset, track).second) {
      return false;
    }
  }
  return true;
}

sys::Status NotD88(const std::string& why) { return sys::Refused("not a D88 file: " + why); }

}  // namespace

sys::Status CheckD88(disk::View& image, TransferBuffer buffer) {
  const int64_t size = image.GetFileSize();
  if (size < d88::kHeaderSize) {
    return NotD88(std::to_string(size) + " bytes, too few for an image header");
  }
  SelectForReading(image, 0);
  const int32_t imageSize = image.GetDiskSize();
  if (imageSize == 0) return {};
  const int64_t next = imageSize < 0 ? -1 : int64_t{image.GetImageOffset()} + imageSize;
  // An image cut short still has a track table; other bytes do not, and
  // hold no ID sector that d88cut could read.
  if ((next >= 0 && next <= size) || PlausibleTrackTable(image) ||
      ReadRun(image, IdSectorRun(), buffer.data()).verdict == Verdict::kWhole) {
    return {};
  }
  return NotD88(
      "the size field of its first 688 bytes reaches past the end of the file, and their track "
      "table points nowhere");
}

}  // namespace disks

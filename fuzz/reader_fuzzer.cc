// Drives every operation of D88Image over a container and checks the
// reader's promises on each result.
#include <cstring>
#include <vector>

#include "d88/d88_image.h"
#include "fuzz/fuzz_support.h"

namespace {

using d88::D88Image;
using d88fuzz::Check;

struct Input {
  const uint8_t* data;
  size_t size;
};

// Reads one sector into a buffer of exactly `max` bytes, so that the
// sanitizer sees any write past it.
void CheckReadSector(D88Image& reader, const Input* input, int32_t track, const uint8_t* id,
                     int32_t max) {
  std::vector<unsigned char> buffer(static_cast<size_t>(max));
  const int32_t got = reader.ReadSector(track, id[0], id[1], id[2], id[3], buffer.data(), max);
  Check(got >= 0 && got <= max, "ReadSector places at most max bytes");
  if (id[3] > d88::kMaxSizeCode) Check(got == 0, "ReadSector refuses N above 23");
  if (got > 0 && input != nullptr) {
    Check(d88fuzz::Contains(input->data, input->size, buffer.data(), static_cast<size_t>(got)),
          "ReadSector places bytes of the file");
  }
}

void CheckReadSectors(D88Image& reader, int32_t track, const uint8_t* id, int32_t total) {
  std::vector<unsigned char> buffer(static_cast<size_t>(total));
  const int32_t got = reader.ReadSectors(track, id[0], id[1], id[2], id[3], buffer.data(), total);
  Check(got >= 0 && got <= total, "ReadSectors reads at most total bytes");
  if (id[3] > d88::kMaxSizeCode) {
    Check(got == 0, "ReadSectors refuses N above 23");
  } else {
    const int32_t piece = 128 << id[3];
    Check(got == total || got % piece == 0, "ReadSectors counts whole pieces");
  }
}

// With `input`, also checks that the bytes read stand in the file (a slow
// search, so it is done for few tracks).
void DriveTrack(D88Image& reader, const Input* input, int32_t track) {
  for (int32_t len : {0, 3, 7}) {
    std::vector<unsigned char> ids(static_cast<size_t>(len));
    const int32_t got = reader.ReadSectorIds(track, ids.data(), len);
    Check(got >= 0 && got <= len && got % 4 == 0, "ReadSectorIds stores whole entries");
  }
  constexpr int32_t kMaxIds = 16;
  unsigned char ids[4 * kMaxIds];
  const int32_t got = reader.ReadSectorIds(track, ids, sizeof ids);
  Check(got >= 0 && got <= static_cast<int32_t>(sizeof ids) && got % 4 == 0,
        "ReadSectorIds stores whole entries");
  for (int32_t i = 0; i < got; i += 4) {
    const uint8_t* id = ids + i;
    CheckReadSector(reader, input, track, id, 0);
    CheckReadSector(reader, input, track, id, 300);
    // Three pieces and a part, kept small for large size codes.
    const int32_t total = id[3] <= 3 ? 3 * (128 << id[3]) + 5 : 1000;
    CheckReadSectors(reader, track, id, total);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = d88fuzz::PrivateDirectory() + "/input.d88";
  // Heap, not stack: the reader holds its stream's buffer.
  static D88Image* const reader = new D88Image;
  d88fuzz::WriteInput(path, data, size);
  const Input input{data, size};

  Check(reader->Open(path.c_str()), "an existing file opens");
  const int32_t count = reader->GetDiskCount();
  Check(count >= 0 && count <= d88::kMaxDisks, "the disk count is 0..64");
  for (int32_t index = -1; index <= count; ++index) {
    const bool selected = reader->SelectDisk(index);
    Check(selected == (index >= 0 && index < count), "every indexed image can be selected");
    Check(reader->GetCurrentDisk() == (selected ? index : -1), "the current disk is the selected");
    Check(std::strlen(reader->GetDiskName()) <= 16, "the name has at most 16 bytes");
    const int32_t media = reader->GetMediaType();
    Check(selected ? media >= 0 && media <= 255 : media == -1, "the media type is a byte or -1");
    // The tool's range, then one taken from the input.
    reader->SetSectorRange(1, 26);
    DriveTrack(*reader, &input, 2);
    if (size >= 2) reader->SetSectorRange(data[0], data[1]);
    for (int32_t track = -1; track <= d88::kTrackCount; ++track)
      DriveTrack(*reader, nullptr, track);
  }
  Check(reader->Open(nullptr), "closing succeeds");
  return 0;
}

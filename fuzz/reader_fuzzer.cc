// Drives every operation of D88Image over a container and checks each result,
// byte for byte, against the model's reading of the same bytes.
#include <cstring>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "d88/writer.h"
#include "disk/disk.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/model.h"

namespace {

using d88::D88Image;
using d88fuzz::Bytes;
using d88fuzz::Check;
using d88fuzz::Model;

// Reads into a buffer of exactly the size asked for, so that the sanitizer
// sees any write past it.
void CheckReadSector(D88Image& reader, const Model& model, int32_t track, const uint8_t* id,
                     int32_t max) {
  std::vector<unsigned char> buffer(static_cast<size_t>(max));
  const int32_t got = reader.ReadSector(track, id[0], id[1], id[2], id[3], buffer.data(), max);
  buffer.resize(static_cast<size_t>(got));
  Check(buffer == model.Sector(track, id[0], id[1], id[2], id[3], max),
        "ReadSector places the sector's bytes");
}

void CheckReadSectors(D88Image& reader, const Model& model, int32_t track, const uint8_t* id,
                      int32_t total) {
  std::vector<unsigned char> buffer(static_cast<size_t>(total));
  const int32_t got = reader.ReadSectors(track, id[0], id[1], id[2], id[3], buffer.data(), total);
  Check(got >= 0 && got <= total, "ReadSectors reads at most total bytes");
  buffer.resize(static_cast<size_t>(got));
  Check(buffer == model.Sectors(track, id[0], id[1], id[2], id[3], total),
        "ReadSectors counts the whole pieces of the run");
}

void CheckReadSectorIds(D88Image& reader, const Model& model, int32_t track, int32_t len) {
  std::vector<unsigned char> ids(static_cast<size_t>(len));
  const int32_t got = reader.ReadSectorIds(track, ids.data(), len);
  Check(got >= 0 && got <= len, "ReadSectorIds stores at most len bytes");
  ids.resize(static_cast<size_t>(got));
  Check(ids == model.Ids(track, len), "ReadSectorIds lists the walk's identifiers");
}

// Lists the track, then reads every sector listed in it and runs from each.
void DriveTrack(D88Image& reader, const Model& model, int32_t track) {
  for (int32_t len : {0, 3, 7}) CheckReadSectorIds(reader, model, track, len);
  constexpr int32_t kMaxIds = 16;
  const Bytes ids = model.Ids(track, 4 * kMaxIds);
  CheckReadSectorIds(reader, model, track, 4 * kMaxIds);
  for (size_t i = 0; i < ids.size(); i += 4) {
    const uint8_t* id = ids.data() + i;
    CheckReadSector(reader, model, track, id, 0);
    CheckReadSector(reader, model, track, id, 300);
    // Three pieces and a part, kept small for large size codes; and for
    // small ones a run long enough to cross to later tracks.
    const int32_t total = id[3] <= 3 ? 3 * (128 << id[3]) + 5 : 1000;
    CheckReadSectors(reader, model, track, id, total);
    if (id[3] <= 1) CheckReadSectors(reader, model, track, id, 60 * (128 << id[3]));
  }
}

// The current image as values lists each track's records as the walk does,
// and written as D88 and read again it is the same disk.
void CheckDiskValues(D88Image& reader, const Model& model) {
  // Tracks that share their records are refused, part read.
  disk::Disk values;
  if (!disk::ReadDisk(reader, &values).ok()) return;
  for (size_t track = 0; track < values.tracks.size(); ++track) {
    Bytes ids;
    for (const disk::Sector& sector : values.tracks[track].sectors) {
      ids.insert(ids.end(), {sector.c, sector.h, sector.r, sector.n});
    }
    const auto t = static_cast<int32_t>(track);
    Check(ids == model.Ids(t, 4 * disk::kMaxRecordsPerTrack), "a track's values are its walk");
  }
  Bytes written;
  if (!d88::WriteD88({values}, &written).ok()) return;  // more than a record holds
  d88::MemorySource source(written.data(), written.size());
  static D88Image* const again = new D88Image;
  Check(again->Open(source) && again->SelectDisk(0), "a written disk opens");
  // A track the table names whose walk finds no record is written as absent.
  std::vector<disk::Track> tracks = values.tracks;
  while (!tracks.empty() && tracks.back().sectors.empty()) tracks.pop_back();
  disk::Disk reread;
  Check(disk::ReadDisk(*again, &reread).ok(), "a written disk shares no records");
  Check(reread.tracks == tracks, "a written disk reads as the values it was written from");
  again->Open(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Heap, not stack: the reader holds its window on the file.
  static D88Image* const reader = new D88Image;
  // Read as a file is read, through the reader's window, but from memory.
  d88fuzz::InputSource input(data, size);
  Model model(data, size);

  Check(reader->Open(input), "an input opens");
  const int32_t count = reader->GetDiskCount();
  Check(count == model.DiskCount(), "every image is indexed");
  for (int32_t index = -1; index <= count; ++index) {
    const bool selected = reader->SelectDisk(index);
    Check(selected == model.Select(index), "every indexed image can be selected");
    Check(reader->GetCurrentDisk() == (selected ? index : -1), "the current disk is the selected");
    Check(std::strlen(reader->GetDiskName()) <= 16, "the name has at most 16 bytes");
    const int32_t media = reader->GetMediaType();
    Check(selected ? media >= 0 && media <= 255 : media == -1, "the media type is a byte or -1");
    // The tool's range, then one taken from the input.
    reader->SetSectorRange(1, 26);
    model.SetSectorRange(1, 26);
    DriveTrack(*reader, model, 2);
    if (size >= 2) {
      reader->SetSectorRange(data[0], data[1]);
      model.SetSectorRange(data[0], data[1]);
    }
    for (int32_t track = -1; track <= d88::kTrackCount; ++track) DriveTrack(*reader, model, track);
    if (selected) CheckDiskValues(*reader, model);
  }
  Check(reader->Open(nullptr), "closing succeeds");
  return 0;
}

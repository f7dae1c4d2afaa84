#include "disks/reading.h"

#include <cstdio>

#include "disks/known_disks.h"
#include "disks/outcome.h"

namespace disks {
namespace {

void Append(std::string* facts, long long value) {
  *facts += std::to_string(value);
  *facts += ' ';
}

// What an outcome says beside its bytes.
std::string Facts(const Outcome& outcome) {
  std::string facts;
  Append(&facts, static_cast<int>(outcome.verdict));
  Append(&facts, outcome.read);
  Append(&facts, outcome.kept);
  facts += d88::ToString(outcome.stop) + ' ';
  Append(&facts, outcome.stopHeld);
  Append(&facts, outcome.error);
  for (const d88::FlaggedPiece& piece : outcome.flagged) {
    Append(&facts, piece.piece);
    facts += d88::ToString(piece.place) + ' ';
    Append(&facts, piece.flags.density);
    Append(&facts, piece.flags.deleted);
    Append(&facts, piece.flags.status);
  }
  return facts;
}

std::string Bytes(const unsigned char* bytes, int32_t length) {
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

std::string OfImage(int32_t index) { return " of image " + std::to_string(index); }

}  // namespace

std::vector<ReadPiece> ReadAsTheCommandsDo(d88::D88Image& image, unsigned char* buffer,
                                           d88::SectorRecord* records) {
  std::vector<ReadPiece> pieces;
  std::string container;
  Append(&container, image.GetDiskCount());
  Append(&container, image.GetFileSize());
  Append(&container, image.GetError());
  pieces.push_back({"the container's images", container, "", -1, nullptr});
  for (int32_t index = 0; index < image.GetDiskCount(); ++index) {
    SelectForReading(image, index);
    std::string header = image.GetDiskName();
    header += ' ';
    for (const int32_t field : {image.GetMediaType(), image.GetWriteProtect(),
                                image.GetImageOffset(), image.GetDiskSize()}) {
      Append(&header, field);
    }
    for (int32_t track = 0; track < d88::kTrackCount; ++track) {
      Append(&header, image.GetTrackOffset(track));
    }
    pieces.push_back({"the header" + OfImage(index), header, "", index, nullptr});
    for (int32_t track = 0; track < d88::kTrackCount; ++track) {
      if (!image.HasTrack(track)) continue;
      std::string facts;
      const int32_t count = image.ReadSectorRecords(track, records, d88::kMaxRecordsPerTrack);
      for (int32_t i = 0; i < count; ++i) {
        const d88::SectorRecord& record = records[i];
        facts += d88::ToString(record) + ' ';
        Append(&facts, record.count);
        Append(&facts, record.dataSize);
        Append(&facts, record.flags.density);
        Append(&facts, record.flags.deleted);
        Append(&facts, record.flags.status);
      }
      pieces.push_back(
          {"the records of " + d88::TrackName(track) + OfImage(index), facts, "", index, nullptr});
    }
    const Outcome id = ReadRun(image, IdSectorRun(), buffer);
    pieces.push_back(
        {"the ID sector" + OfImage(index), Facts(id), Bytes(buffer, id.kept), index, nullptr});
    const KnownDisk* disk = id.verdict == Verdict::kWhole ? Recognise(buffer) : nullptr;
    if (disk == nullptr || disk->files == nullptr) continue;
    for (const CutEntry* entry = disk->files; entry->size != 0; ++entry) {
      const Outcome outcome = ReadRun(image, RunOf(*entry), buffer);
      pieces.push_back({std::string("the file ") + entry->name + OfImage(index), Facts(outcome),
                        Bytes(buffer, outcome.kept), index, entry->name});
    }
  }
  return pieces;
}

}  // namespace disks

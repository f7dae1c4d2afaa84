#include "disks/reading.h"

#include <algorithm>
#include <utility>

#include "disks/known_disks.h"
#include "disks/outcome.h"

namespace disks {
namespace {

// The facts are compared, never shown: each value goes in as its bytes.
void Append(std::string* facts, int64_t value) {
  facts->append(reinterpret_cast<const char*>(&value), sizeof value);
}

void Append(std::string* facts, const d88::SectorPlace& place) {
  for (const int32_t field : {place.track, place.c, place.h, place.r}) Append(facts, field);
}

void Append(std::string* facts, const d88::SectorFlags& flags) {
  Append(facts, flags.density << 16 | flags.deleted << 8 | flags.status);
}

// What an outcome says beside its bytes.
std::string Facts(const Outcome& outcome) {
  std::string facts;
  for (const int64_t field :
       {static_cast<int64_t>(outcome.verdict), int64_t{outcome.read}, int64_t{outcome.kept},
        int64_t{outcome.stopHeld}, int64_t{outcome.error}}) {
    Append(&facts, field);
  }
  Append(&facts, outcome.stop);
  for (const d88::FlaggedPiece& piece : outcome.flagged) {
    Append(&facts, piece.piece);
    Append(&facts, piece.place);
    Append(&facts, piece.flags);
  }
  return facts;
}

std::string Bytes(const unsigned char* bytes, int32_t length) {
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

}  // namespace

std::string What(const ReadPiece& piece) {
  const std::string of = " of image " + std::to_string(piece.image);
  switch (piece.kind) {
    case ReadPiece::Kind::kContainer:
      return "the container's images";
    case ReadPiece::Kind::kHeader:
      return "the header" + of;
    case ReadPiece::Kind::kRecords:
      return "the records of " + d88::TrackName(piece.track) + of;
    case ReadPiece::Kind::kIdSector:
      return "the ID sector" + of;
    case ReadPiece::Kind::kFile:
      break;
  }
  return std::string("the file ") + piece.file + of;
}

Intervals Merged(const std::vector<d88::Extent>& ranges) {
  Intervals merged;
  for (const d88::Extent& range : ranges) {
    merged.push_back({range.position, range.position + range.length});
  }
  std::sort(merged.begin(), merged.end());
  size_t kept = 0;
  for (const auto& interval : merged) {
    if (kept > 0 && interval.first <= merged[kept - 1].second) {
      merged[kept - 1].second = std::max(merged[kept - 1].second, interval.second);
    } else {
      merged[kept++] = interval;
    }
  }
  merged.resize(kept);
  return merged;
}

bool Overlaps(const std::vector<d88::Extent>& footprint, const Intervals& intervals) {
  for (const d88::Extent& read : footprint) {
    const int64_t start = read.position, end = read.position + read.length;
    // The first interval that ends after the read starts.
    const auto after =
        std::upper_bound(intervals.begin(), intervals.end(), start,
                         [](int64_t at, const std::pair<int64_t, int64_t>& interval) {
                           return at < interval.second;
                         });
    if (after != intervals.end() && after->first < end) return true;
  }
  return false;
}

Reading ReadAsTheCommandsDo(d88::D88Image& image, unsigned char* buffer, d88::SectorRecord* records,
                            const std::vector<bool>* images) {
  using Kind = ReadPiece::Kind;
  Reading reading;
  std::vector<ReadPiece>& pieces = reading.pieces;
  auto& footprints = reading.footprints;
  footprints.resize(1 + static_cast<size_t>(image.GetDiskCount()));
  ReadPiece container;
  for (const int64_t field :
       {int64_t{image.GetDiskCount()}, image.GetFileSize(), int64_t{image.GetError()}}) {
    Append(&container.facts, field);
  }
  pieces.push_back(std::move(container));
  // The index was read at Open: its headers.
  for (int32_t index = 0; index < image.GetDiskCount(); ++index) {
    footprints[0].push_back({image.GetDiskOffset(index), d88::kHeaderSize});
  }
  for (int32_t index = 0; index < image.GetDiskCount(); ++index) {
    if (images != nullptr && !(*images)[static_cast<size_t>(index)]) continue;
    image.TraceReads(&footprints[1 + static_cast<size_t>(index)]);
    SelectForReading(image, index);
    ReadPiece header{Kind::kHeader, index, -1, nullptr, image.GetDiskName(), ""};
    for (const int32_t field : {image.GetMediaType(), image.GetWriteProtect(),
                                image.GetImageOffset(), image.GetDiskSize()}) {
      Append(&header.facts, field);
    }
    for (int32_t track = 0; track < d88::kTrackCount; ++track) {
      Append(&header.facts, image.GetTrackOffset(track));
    }
    pieces.push_back(std::move(header));
    for (int32_t track = 0; track < d88::kTrackCount; ++track) {
      if (!image.HasTrack(track)) continue;
      ReadPiece walked{Kind::kRecords, index, track, nullptr, "", ""};
      const int32_t count = image.ReadSectorRecords(track, records, d88::kMaxRecordsPerTrack);
      for (int32_t i = 0; i < count; ++i) {
        const d88::SectorRecord& record = records[i];
        Append(&walked.facts, record.c << 24 | record.h << 16 | record.r << 8 | record.n);
        Append(&walked.facts, int64_t{record.count} << 32 | record.dataSize);
        Append(&walked.facts, record.flags);
      }
      pieces.push_back(std::move(walked));
    }
    const Outcome id = ReadRun(image, IdSectorRun(), buffer);
    pieces.push_back({Kind::kIdSector, index, -1, nullptr, Facts(id), Bytes(buffer, id.kept)});
    const KnownDisk* disk = id.verdict == Verdict::kWhole ? Recognise(buffer) : nullptr;
    if (disk != nullptr && disk->files != nullptr) {
      for (const CutEntry* entry = disk->files; entry->size != 0; ++entry) {
        const Outcome outcome = ReadRun(image, RunOf(*entry), buffer);
        pieces.push_back(
            {Kind::kFile, index, -1, entry->name, Facts(outcome), Bytes(buffer, outcome.kept)});
      }
    }
    image.TraceReads(nullptr);
  }
  return reading;
}

}  // namespace disks

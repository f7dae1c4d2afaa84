#include "disks/reading.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "disks/known_disks.h"
#include "disks/outcome.h"

namespace disks {
namespace {

// The facts are compared, never shown: each value goes in as its bytes.
void Append(std::string* facts, int64_t value) {
  facts->append(reinterpret_cast<const char*>(&value), sizeof value);
}

void Append(std::string* facts, const disk::SectorPlace& place) {
  for (const int32_t field : {place.track, place.c, place.h, place.r}) Append(facts, field);
}

void Append(std::string* facts, const disk::SectorFlags& flags) {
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
  for (const disk::FlaggedPiece& piece : outcome.flagged) {
    Append(&facts, piece.piece);
    Append(&facts, piece.place);
    Append(&facts, piece.flags);
  }
  return facts;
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
      return "the records of " + disk::TrackName(piece.track) + of;
    case ReadPiece::Kind::kIdSectorRead:
      return "the ID sector" + of;
    case ReadPiece::Kind::kFile:
      break;
  }
  return std::string("the file ") + piece.entry->name + of;
}

Intervals Merged(const std::vector<disk::Extent>& ranges) {
  Intervals merged;
  for (const disk::Extent& range : ranges) {
    merged.push_back({range.position, range.position + range.length});
  }
  // Ranges mostly come in file order: a sorted list is not sorted again.
  if (!std::is_sorted(merged.begin(), merged.end())) std::sort(merged.begin(), merged.end());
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

bool Overlaps(const std::vector<disk::Extent>& footprint, const Intervals& intervals) {
  const auto endsAfter = [](int64_t at, const std::pair<int64_t, int64_t>& interval) {
    return at < interval.second;
  };
  // A walk reads on through the file, so the next read's interval is most
  // often the one found last or one of the few after it: those are stepped
  // over before a search. Every interval before `after` ends where the read
  // starts or earlier.
  constexpr int kSteps = 4;
  auto after = intervals.begin();
  int64_t previous = std::numeric_limits<int64_t>::min();
  for (const disk::Extent& read : footprint) {
    const int64_t start = read.position, end = read.position + read.length;
    if (start < previous) after = intervals.begin();
    previous = start;
    for (int step = 0; after != intervals.end() && after->second <= start; ++step) {
      if (step == kSteps) {
        after = std::upper_bound(after, intervals.end(), start, endsAfter);
        break;
      }
      ++after;
    }
    if (after != intervals.end() && after->first < end) return true;
  }
  return false;
}

namespace {

// Reads one piece at a time of the current image, and either keeps those
// whose reading looked at a byte of `written` (the selection's reads count
// as the header's), or holds each against the next of `expected`.
class PieceReader {
 public:
  PieceReader(disk::View& reader, TransferBuffer transfer, RecordBuffer recordBuffer,
              const Intervals* written, const std::vector<ReadPiece>* expected)
      : image(reader), buffer(transfer), records(recordBuffer), ranges(written), against(expected) {
    if (ranges != nullptr) image.TraceReads(&footprint);
  }
  ~PieceReader() { image.TraceReads(nullptr); }
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // The index, which Open read: the images' headers.
  void Container() {
    for (int32_t index = 0; index < image.GetDiskCount(); ++index) {
      footprint.push_back({image.GetDiskOffset(index), d88::kHeaderSize});
    }
    if (!Wanted()) return;
    ReadPiece container;
    for (const int64_t field :
         {int64_t{image.GetDiskCount()}, image.GetFileSize(), int64_t{image.GetError()}}) {
      Append(&container.facts, field);
    }
    Keep(std::move(container), {});
  }

  void Header(int32_t index) {
    if (!Wanted()) return;
    ReadPiece header{Kind::kHeader, index, -1, nullptr, image.GetDiskName(), ""};
    for (const int32_t field : {image.GetMediaType(), image.GetWriteProtect(),
                                image.GetImageOffset(), image.GetDiskSize()}) {
      Append(&header.facts, field);
    }
    for (int32_t track = 0; track < d88::kTrackCount; ++track) {
      Append(&header.facts, image.GetTrackOffset(track));
    }
    Keep(std::move(header), {});
  }

  void Records(int32_t index, int32_t track) {
    const int32_t count = image.ReadSectorRecords(track, records.data(), disk::kMaxRecordsPerTrack);
    if (!Wanted()) return;
    ReadPiece walked{Kind::kRecords, index, track, nullptr, "", ""};
    for (int32_t i = 0; i < count; ++i) {
      const disk::SectorRecord& record = records[i];
      Append(&walked.facts, record.c << 24 | record.h << 16 | record.r << 8 | record.n);
      Append(&walked.facts, int64_t{record.count} << 32 | record.dataSize);
      Append(&walked.facts, record.flags);
    }
    Keep(std::move(walked), {});
  }

  // The known disk with files that the ID sector names, or nullptr.
  const KnownDisk* IdSector(int32_t index) {
    const Outcome id = ReadRun(image, IdSectorRun(), buffer.data());
    const KnownDisk* disk = id.verdict == Verdict::kWhole ? Recognise(buffer.data()) : nullptr;
    if (Wanted()) Keep({Kind::kIdSectorRead, index, -1, nullptr, Facts(id), ""}, Data(id));
    return disk != nullptr && disk->files != nullptr ? disk : nullptr;
  }

  void File(int32_t index, const CutEntry& entry) {
    const Outcome outcome = ReadRun(image, RunOf(entry), buffer.data());
    if (Wanted()) Keep({Kind::kFile, index, -1, &entry, Facts(outcome), ""}, Data(outcome));
  }

  std::vector<ReadPiece> Kept() { return std::move(kept); }
  // The index in `expected` of the first piece that read otherwise, or its size.
  size_t FirstDifference() const { return differs; }

 private:
  using Kind = ReadPiece::Kind;

  std::string_view Data(const Outcome& outcome) const {
    return {reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(outcome.kept)};
  }

  // Whether the piece just read is kept; its footprint is spent either way.
  bool Wanted() {
    const bool wanted = ranges == nullptr || Overlaps(footprint, *ranges);
    footprint.clear();
    return wanted;
  }

  // The data is compared where it lies, and copied only to be kept.
  void Keep(ReadPiece piece, std::string_view data) {
    if (against == nullptr) {
      piece.data = data;
      kept.push_back(std::move(piece));
      return;
    }
    const ReadPiece& expected = (*against)[compared];
    if (differs == against->size() && (piece.facts != expected.facts || data != expected.data)) {
      differs = compared;
    }
    ++compared;
  }

  disk::View& image;
  TransferBuffer buffer;
  RecordBuffer records;
  const Intervals* ranges;
  const std::vector<ReadPiece>* against;
  std::vector<disk::Extent> footprint;  // what the piece being read has read so far
  std::vector<ReadPiece> kept;
  size_t compared = 0;
  size_t differs = against != nullptr ? against->size() : 0;
};

}  // namespace

std::vector<ReadPiece> PiecesReaching(disk::View& image, const Intervals& written,
                                      TransferBuffer buffer, RecordBuffer records) {
  PieceReader reader(image, buffer, records, &written, nullptr);
  reader.Container();
  for (int32_t index = 0; index < image.GetDiskCount(); ++index) {
    SelectForReading(image, index);
    reader.Header(index);
    for (int32_t track = 0; track < d88::kTrackCount; ++track) {
      if (image.HasTrack(track)) reader.Records(index, track);
    }
    const KnownDisk* disk = reader.IdSector(index);
    if (disk == nullptr) continue;
    for (const CutEntry* entry = disk->files; entry->size != 0; ++entry) {
      reader.File(index, *entry);
    }
  }
  return reader.Kept();
}

size_t FirstDifference(disk::View& image, const std::vector<ReadPiece>& pieces,
                       TransferBuffer buffer, RecordBuffer records) {
  using Kind = ReadPiece::Kind;
  PieceReader reader(image, buffer, records, nullptr, &pieces);
  int32_t selected = -1;
  for (const ReadPiece& piece : pieces) {
    if (piece.image >= 0 && piece.image != selected) {
      SelectForReading(image, piece.image);
      selected = piece.image;
    }
    switch (piece.kind) {
      case Kind::kContainer:
        reader.Container();
        break;
      case Kind::kHeader:
        reader.Header(piece.image);
        break;
      case Kind::kRecords:
        reader.Records(piece.image, piece.track);
        break;
      case Kind::kIdSectorRead:
        reader.IdSector(piece.image);
        break;
      case Kind::kFile:
        reader.File(piece.image, *piece.entry);
        break;
    }
  }
  return reader.FirstDifference();
}

}  // namespace disks

// The text form: lines that a person reads, each fact in its own line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88info/concat.h"
#include "d88info/output.h"
#include "text/console.h"
#include "text/disk_words.h"

namespace d88info {
namespace {

std::string Count(long long count, const char* one, const char* many) {
  return Format("%lld ", count) + (count == 1 ? one : many);
}

const char* MediaName(int32_t type) {
  switch (type) {
    case 0x00:
      return " (2D)";
    case 0x10:
      return " (2DD)";
    case 0x20:
      return " (2HD)";
    default:
      return "";
  }
}

// How a track is laid out, as its records tell; tracks of one layout are
// summed up together.
struct Layout {
  bool absent = false;
  int32_t records = 0, sizeCode = -1, flagged = 0;
  bool operator==(const Layout& other) const = default;
};

Layout LayoutOf(const TrackReport& track) {
  return {false, track.records, track.sizeCode, track.flagged};
}

std::string Describe(const Layout& layout) {
  if (layout.absent) return "absent";
  if (layout.records == 0) return "no records";
  std::string text = Count(layout.records, "sector", "sectors");
  if (layout.sizeCode < 0) {
    text += " of mixed sizes";
  } else if (layout.sizeCode > 7) {
    text += Format(" of size code %lld", layout.sizeCode);
  } else {
    text += Format(" of %lld bytes", 128LL << layout.sizeCode);
  }
  if (layout.flagged > 0) text += Format(", %lld flagged", layout.flagged);
  return text;
}

// The identifiers of `records`, runs of consecutive R with the same C, H
// and N written as ranges: "C1 H0 R1-26 N1".
std::string Identifiers(const std::vector<disk::SectorRecord>& records) {
  std::string text;
  const auto size = records.size();
  for (size_t first = 0, last = 0; first < size; first = last + 1) {
    const disk::SectorRecord& id = records[first];
    last = first;
    while (last + 1 < size) {
      const disk::SectorRecord& next = records[last + 1];
      if (next.c != id.c || next.h != id.h || next.n != id.n ||
          next.r != id.r + static_cast<int>(last + 1 - first)) {
        break;
      }
      ++last;
    }
    if (!text.empty()) text += ", ";
    text += Format("C%lld H%lld R%lld", id.c, id.h, id.r);
    if (last > first) text += Format("-%lld", records[last].r);
    text += Format(" N%lld", id.n);
  }
  return text;
}

// "track 5 (C 2 H 1)", or for a range "tracks 5-9 (C 2 H 1 to C 4 H 1)".
// Every track up to the last that the reader walks, in order: those it
// walks with their reports, the absent ones among them without.
struct TrackEntry {
  int32_t track;
  Layout layout;
  const TrackReport* report;
};
std::vector<TrackEntry> AllTracks(const ImageReport& image) {
  std::vector<TrackEntry> all;
  for (const TrackReport& track : image.tracks)
    all.push_back({track.track, LayoutOf(track), &track});
  Layout absent;
  absent.absent = true;
  for (int32_t track : image.absent) all.push_back({track, absent, nullptr});
  std::sort(all.begin(), all.end(),
            [](const TrackEntry& a, const TrackEntry& b) { return a.track < b.track; });
  return all;
}

std::string ListedTrack(const TrackEntry& entry) {
  const TrackReport& report = *entry.report;
  std::string line = Cat({"  ", disk::TrackName(entry.track), ": ", Describe(entry.layout)});
  if (report.sameAsTrack >= 0) {
    return line + Cat({": as ", disk::TrackName(report.sameAsTrack)}) +
           Format(" of image %lld\n", report.sameAsImage);
  }
  if (!report.listed.empty()) line += Cat({": ", Identifiers(report.listed)});
  const auto more = report.records - static_cast<int32_t>(report.listed.size());
  if (more > 0) line += Format(" ... and %lld more", more);
  return line + "\n";
}

std::string TrackSummary(const ImageReport& image, bool listRecords) {
  if (image.tracks.empty()) return "  tracks: none\n";
  // The layout of the most tracks with records, the first to reach that
  // number on a tie; of all tracks when none has records.
  bool anyRecords = false;
  for (const TrackReport& track : image.tracks) anyRecords = anyRecords || track.records > 0;
  Layout common;
  int32_t commonCount = 0;
  for (const TrackReport& track : image.tracks) {
    const Layout layout = LayoutOf(track);
    if (anyRecords && layout.records == 0) continue;
    int32_t count = 0;
    for (const TrackReport& other : image.tracks) count += LayoutOf(other) == layout ? 1 : 0;
    if (count > commonCount) {
      common = layout;
      commonCount = count;
    }
  }
  const auto total = static_cast<long long>(image.tracks.size());
  std::string text;
  if (commonCount == total) {
    text = Format("  tracks: %lld, each ", total) + Describe(common) + "\n";
  } else {
    text = Format("  tracks: %lld, %lld of them ", total, commonCount) + Describe(common) +
           Format(", %lld not\n", total - commonCount);
  }
  // The tracks that differ from the common layout (with --tracks, every
  // track walked, with its records); consecutive tracks of one layout as a range.
  const std::vector<TrackEntry> all = AllTracks(image);
  for (size_t i = 0; i < all.size();) {
    if (listRecords && all[i].report != nullptr) {
      text += ListedTrack(all[i++]);
      continue;
    }
    size_t end = i + 1;
    while (end < all.size() && all[end].layout == all[i].layout &&
           all[end].track == all[end - 1].track + 1 && !(listRecords && all[end].report)) {
      ++end;
    }
    if (!(all[i].layout == common)) {
      text += Cat({"  ", disk::TracksName(all[i].track, all[end - 1].track), ": ",
                   Describe(all[i].layout), "\n"});
    }
    i = end;
  }
  return text;
}

// Where a run stopped and what that sector holds: "missing", or how many of
// its bytes.
std::string Shortfall(const disks::SectorRun& run, const disks::Outcome& outcome) {
  const std::string place = disk::ToString(outcome.stop);
  if (outcome.stopHeld == 0) return place + " missing";
  return place + Format(" holds %lld of %lld bytes", outcome.stopHeld, 128LL << run.n);
}

// The flagged sectors of a run, consecutive R of one track with the same
// flags as a range: "track 60 (C 30 H 0) R10-12 data CRC error".
std::string Flagged(const std::vector<disk::FlaggedPiece>& flagged) {
  std::string text =
      Cat({", ", Count(static_cast<long long>(flagged.size()), "sector", "sectors"), " flagged: "});
  for (size_t first = 0, last = 0; first < flagged.size(); first = last + 1) {
    const disk::FlaggedPiece& piece = flagged[first];
    last = first;
    while (last + 1 < flagged.size()) {
      const disk::FlaggedPiece& next = flagged[last + 1];
      if (next.place.track != piece.place.track || !(next.flags == piece.flags) ||
          next.place.r != flagged[last].place.r + 1) {
        break;
      }
      ++last;
    }
    if (first > 0) text += "; ";
    text += disk::TrackName(piece.place.track) + Format(" R%lld", piece.place.r);
    if (last > first) text += Format("-%lld", flagged[last].place.r);
    text += Cat({" ", disks::FlagText(piece.flags)});
  }
  return text;
}

std::string IdSectorLine(const ImageReport& image) {
  const IdReport& id = image.id;
  if (!id.trackPresent)
    return Cat({"  ID sector: none, ", disk::TrackName(disks::kIdTrack), " is absent\n"});
  if (id.outcome.verdict != disks::Verdict::kWhole) {
    return Cat({"  ID sector: none, ", Shortfall(disks::IdSectorRun(), id.outcome), "\n"});
  }
  const char* verdict = id.disk != nullptr ? text::DiskDescription(id.disk->key) : "no known disk";
  std::string line = Cat({"  ID sector: \"", text::ShowShiftJis(id.signature), "\", ", verdict});
  if (!id.outcome.flagged.empty())
    line += Cat({", flagged ", disks::FlagText(id.outcome.flagged[0].flags)});
  for (const ImageReport::FoundFileSystem& found : image.fileSystems) {
    if (found.found.holder.empty()) continue;
    line += Cat({" (it lies in the data of ", found.found.holder, ", a file of the ",
                 found.system->title, " disk)"});
  }
  return line + "\n";
}

std::string FileLine(const FileOfDisk& file) {
  const disks::Outcome& outcome = file.outcome;
  std::string line = std::string("  file ") + file.entry->name + ": ";
  switch (outcome.verdict) {
    case disks::Verdict::kWhole:
      line += Format("whole, %lld bytes", outcome.kept);
      break;
    case disks::Verdict::kShort:
      line += Format("short, %lld of %lld bytes, ", outcome.kept, file.run.size) +
              Shortfall(file.run, outcome);
      break;
    case disks::Verdict::kSkipped:
      line += Cat({"skipped, ", Shortfall(file.run, outcome)});
      break;
  }
  if (!outcome.flagged.empty()) line += Flagged(outcome.flagged);
  return line + "\n";
}

std::string TextOfFile(const FileReport& file) {
  std::string text = text::ShowUtf8(file.path) + ": ";
  // A D88 file's line is as it always was; another format says which.
  if (file.format != formats::D88Format().name) text += Cat({file.format, ", "});
  text += file.imageCount == 0 ? "no image" : Count(file.imageCount, "image", "images");
  if (file.moreFollow) text += ", more follow: only the first 64 are read";
  text += "\n";
  for (const std::string& problem : file.problems) text += Cat({"problem: ", problem, "\n"});
  return text;
}

std::string TextOfImage(const ImageReport& image, bool listRecords) {
  std::string text = Format("image %lld: \"", image.index) + text::ShowShiftJis(image.name) + "\"";
  char media[64];
  std::snprintf(media, sizeof media, ", media 0x%02X%s, ", image.media, MediaName(image.media));
  text += media;
  text += Format("%lld bytes at offset %lld", static_cast<uint32_t>(image.size),
                 static_cast<uint32_t>(image.offset));
  if (image.writeProtect != 0) text += ", write-protected";
  text += "\n";
  for (const std::string& problem : image.problems) text += Cat({"  problem: ", problem, "\n"});
  text += TrackSummary(image, listRecords);
  text += IdSectorLine(image);
  for (const FileOfDisk& file : image.files) text += FileLine(file);
  for (const ImageReport::FoundFileSystem& found : image.fileSystems) {
    // "an FM-7 2D F-BASIC disk": the letters are said by name.
    const bool vowel = std::strncmp(found.found.layout, "FM", 2) == 0;
    text += Cat({"  ", found.system->title, vowel ? ": an " : ": a ", found.found.layout, " ",
                 found.system->kind, ", ", Count(found.found.files, "file", "files"),
                 " (d88fs lists them)\n"});
  }
  text += Cat({"  content SHA-1: ", image.contentSha1.empty() ? "none" : image.contentSha1});
  if (image.rawDump.held) {
    text += Cat({"; raw dump SHA-1 ", image.rawDump.sha1, ", CRC-32 ", image.rawDump.crc32});
  }
  return text + "\n";
}

class TextOutput final : public Output {
 public:
  explicit TextOutput(bool withRecords) : listRecords(withRecords) {}
  std::string Start() override { return ""; }
  std::string FileStart(const FileReport& file) override {
    return file.error == 0 ? TextOfFile(file) : "";
  }
  std::string Image(const ImageReport& image) override { return TextOfImage(image, listRecords); }
  std::string FileEnd(const FileReport&) override { return ""; }
  std::string End() override { return ""; }

 private:
  bool listRecords;
};

}  // namespace

std::unique_ptr<Output> MakeTextOutput(bool listRecords) {
  return std::make_unique<TextOutput>(listRecords);
}

}  // namespace d88info

#include "d88info/run.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/image_file.h"
#include "disks/known_disks.h"
#include "disks/outcome.h"
#include "disks/signatures.h"
#include "text/console.h"

namespace d88info {
namespace {

// Static, as d88cut's: the reader holds its stream's buffer.
d88::D88Image image;
unsigned char runBuffer[disks::kTransferBufferSize];
// Room for the identifiers of the longest walk.
unsigned char ids[4 * d88::kMaxRecordsPerTrack];

constexpr char kUsage[] = "Usage: %s [--tracks] FILE...\n";
constexpr char kHelp[] =
    "Shows what each D88 FILE holds: its images and their tracks, the ID sector\n"
    "and which disk it makes, and what d88cut would cut from a system or Excite\n"
    "disk. Nothing is written.\n"
    "\n"
    "  --tracks   list the sector identifiers of every track as well\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 when every FILE could be read, 1 otherwise.\n";

// What standard output and standard error take: UTF-8, through WriteConsoleW
// for a Windows console. Set at the start of each run.
text::Sink outputSink = text::Sink::kUtf8;
text::Sink errorSink = text::Sink::kUtf8;

void WriteFormatted(std::FILE* stream, text::Sink sink, const char* format, va_list arguments) {
  if (sink != text::Sink::kWideConsole) {
    std::vfprintf(stream, format, arguments);
    return;
  }
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  std::string line(static_cast<size_t>(length > 0 ? length : 0), '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  text::WriteUtf8(stream, sink, line);
}

// Writes a line on standard output.
void Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  WriteFormatted(stdout, outputSink, format, arguments);
  va_end(arguments);
}

// Writes a line on standard error once standard output's pending lines are out.
void Error(const char* format, ...) {
  std::fflush(stdout);
  va_list arguments;
  va_start(arguments, format);
  WriteFormatted(stderr, errorSink, format, arguments);
  va_end(arguments);
}

// A name from the command line, and bytes from an image, as they are shown:
// nothing in them can drive a terminal.
std::string Shown(const char* name) {
  return text::ShowUtf8(reinterpret_cast<const unsigned char*>(name), std::strlen(name));
}
std::string ShownFromImage(const unsigned char* bytes, size_t length) {
  return text::ShowShiftJis(bytes, length);
}

// printf's text as a string, for the pieces of a line built apart.
std::string Format(const char* format, ...) {
  char text[128];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

std::string Count(int32_t count, const char* one, const char* many) {
  return Format("%d %s", count, count == 1 ? one : many);
}

// "track 5 (C 2 H 1)": tracks are addressed as C * 2 + H.
std::string TrackName(int32_t track) {
  return Format("track %d (C %d H %d)", track, track >> 1, track & 1);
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

// How a track is laid out, as its records' identifiers tell.
struct Layout {
  int32_t sectors = 0;
  int32_t sizeCode = -1;  // -1 when the records' size codes differ
  bool operator==(const Layout& other) const {
    return sectors == other.sectors && sizeCode == other.sizeCode;
  }
};

// Lists the records of `track` into `ids`; returns how many there are.
int32_t ReadIds(int32_t track) {
  return image.ReadSectorIds(track, ids, static_cast<int32_t>(sizeof ids)) / 4;
}

Layout LayoutOf(int32_t records) {
  Layout layout;
  layout.sectors = records;
  for (int32_t i = 0; i < records; ++i) {
    const int32_t n = ids[4 * i + 3];
    if (i == 0) layout.sizeCode = n;
    if (n != layout.sizeCode) layout.sizeCode = -1;
  }
  return layout;
}

std::string Describe(const Layout& layout) {
  if (layout.sectors == 0) return "no records";
  const std::string sectors = Count(layout.sectors, "sector", "sectors");
  if (layout.sizeCode < 0) return sectors + " of mixed sizes";
  if (layout.sizeCode > 7) return sectors + Format(" of size code %d", layout.sizeCode);
  return sectors + Format(" of %d bytes", 128 << layout.sizeCode);
}

// The identifiers listed in `ids`, runs of consecutive R with the same C, H
// and N written as ranges: "C1 H0 R1-26 N1".
std::string Identifiers(int32_t records) {
  std::string text;
  for (int32_t first = 0, last = 0; first < records; first = last + 1) {
    const unsigned char* id = ids + 4 * first;
    last = first;
    while (last + 1 < records) {
      const unsigned char* next = ids + 4 * (last + 1);
      if (next[0] != id[0] || next[1] != id[1] || next[3] != id[3] ||
          next[2] != id[2] + (last + 1 - first)) {
        break;
      }
      ++last;
    }
    if (!text.empty()) text += ", ";
    text += Format("C%d H%d R%d", id[0], id[1], id[2]);
    if (last > first) text += Format("-%d", ids[4 * last + 2]);
    text += Format(" N%d", id[3]);
  }
  return text;
}

void DescribeTracks(bool listRecords) {
  std::vector<std::pair<int32_t, Layout>> tracks;
  for (int32_t track = 0; track < d88::kTrackCount; ++track) {
    if (image.HasTrack(track)) tracks.emplace_back(track, LayoutOf(ReadIds(track)));
  }
  if (tracks.empty()) {
    Print("  tracks: none\n");
    return;
  }
  // The layout of the most tracks, the first to reach that number on a tie.
  Layout common;
  int32_t commonCount = 0;
  for (const auto& [track, layout] : tracks) {
    int32_t count = 0;
    for (const auto& other : tracks) count += other.second == layout ? 1 : 0;
    if (count > commonCount) {
      common = layout;
      commonCount = count;
    }
  }
  const auto total = static_cast<int32_t>(tracks.size());
  if (commonCount == total) {
    Print("  tracks: %d, each %s\n", total, Describe(common).c_str());
  } else {
    Print("  tracks: %d, %d of them %s, %d not\n", total, commonCount, Describe(common).c_str(),
          total - commonCount);
  }
  for (const auto& [track, layout] : tracks) {
    if (!listRecords && layout == common) continue;
    std::string line = "  " + TrackName(track) + ": " + Describe(layout);
    if (listRecords && layout.sectors > 0) line += ": " + Identifiers(ReadIds(track));
    Print("%s\n", line.c_str());
  }
}

// Where a run stopped and what that sector holds: "missing", or how many of
// its bytes.
std::string Shortfall(const disks::SectorRun& run, const disks::Outcome& outcome) {
  const std::string place = d88::ToString(outcome.stop);
  if (outcome.stopHeld == 0) return place + " missing";
  return place + Format(" holds %d of %d bytes", outcome.stopHeld, 128 << run.n);
}

// Says of the ID sector what d88cut finds there, and returns the disk it makes.
disks::DiskKind DescribeIdSector() {
  if (!image.HasTrack(disks::kIdTrack)) {
    Print("  ID sector: none, %s is absent\n", TrackName(disks::kIdTrack).c_str());
    return disks::DiskKind::kNone;
  }
  const disks::SectorRun id = disks::IdSectorRun();
  const disks::Outcome outcome = disks::ReadRun(image, id, runBuffer);
  if (outcome.verdict != disks::Verdict::kWhole) {
    Print("  ID sector: none, %s\n", Shortfall(id, outcome).c_str());
    return disks::DiskKind::kNone;
  }
  const disks::DiskKind kind = disks::Recognise(runBuffer);
  const char* verdict = "no known disk";
  if (kind == disks::DiskKind::kSystem) verdict = "the system disk (Disk A)";
  if (kind == disks::DiskKind::kExcite) verdict = "the Excite disk (Disk B)";
  if (kind == disks::DiskKind::kUser) verdict = "a user disk";
  Print("  ID sector: \"%s\", %s\n", ShownFromImage(runBuffer, disks::kSignatureLength).c_str(),
        verdict);
  return kind;
}

// Says of every file of `table` what d88cut writes for it.
void DescribeFiles(const disks::CutEntry* table) {
  for (const disks::CutEntry* entry = table; entry->size != 0; ++entry) {
    const disks::SectorRun run = disks::RunOf(*entry);
    const disks::Outcome outcome = disks::ReadRun(image, run, runBuffer);
    switch (outcome.verdict) {
      case disks::Verdict::kWhole:
        Print("  file %s: whole, %d bytes\n", entry->name, outcome.kept);
        break;
      case disks::Verdict::kShort:
        Print("  file %s: short, %d of %d bytes, %s\n", entry->name, outcome.kept, run.size,
              Shortfall(run, outcome).c_str());
        break;
      case disks::Verdict::kSkipped:
        Print("  file %s: skipped, %s\n", entry->name, Shortfall(run, outcome).c_str());
        break;
    }
  }
}

void DescribeImage(int32_t index, bool listRecords) {
  disks::SelectForReading(image, index);
  Print("image %d: \"%s\", media 0x%02X%s, %u bytes at offset %u\n", index,
        ShownFromImage(reinterpret_cast<const unsigned char*>(image.GetDiskName()),
                       std::strlen(image.GetDiskName()))
            .c_str(),
        image.GetMediaType(), MediaName(image.GetMediaType()),
        static_cast<unsigned>(image.GetDiskSize()), static_cast<unsigned>(image.GetImageOffset()));
  DescribeTracks(listRecords);
  const disks::DiskKind kind = DescribeIdSector();
  if (const disks::CutEntry* files = disks::FilesOf(kind)) DescribeFiles(files);
}

// True if another image starts after the last one that the reader indexes.
bool MoreImagesFollow() {
  if (image.GetDiskCount() < d88::kMaxDisks) return false;
  image.SelectDisk(d88::kMaxDisks - 1);
  if (image.GetDiskSize() < 0) return false;
  const int64_t next = int64_t{image.GetImageOffset()} + image.GetDiskSize();
  return next <= std::numeric_limits<int32_t>::max() &&
         image.GetFileSize() >= next + d88::kHeaderSize;
}

// Lists one file; false, with the reason on standard error, when it cannot
// be opened or a read of it fails.
bool DescribeFile(const char* path, bool listRecords) {
  const std::string name = Shown(path);
  if (!image.Open(path)) {
    Error("d88info: %s: %s\n", name.c_str(), d88::ErrorText(image.GetError()));
    return false;
  }
  const int32_t count = image.GetDiskCount();
  Print("%s: %s%s\n", name.c_str(),
        count == 0 ? "no image" : Count(count, "image", "images").c_str(),
        MoreImagesFollow() ? ", more follow: only the first 64 are read" : "");
  for (int32_t index = 0; index < count; ++index) DescribeImage(index, listRecords);
  const int error = image.GetError();
  image.Open(nullptr);
  if (error != 0) {
    Error("d88info: %s: %s\n", name.c_str(), d88::ErrorText(error));
    return false;
  }
  return true;
}

}  // namespace

// A console takes its text through WriteConsoleW; everything else, UTF-8 bytes.
text::Sink Utf8SinkOf(std::FILE* stream) {
  const text::Sink sink = text::SinkOf(stream);
  return sink == text::Sink::kWideConsole ? sink : text::Sink::kUtf8;
}

int Run(int argc, char** argv) {
  outputSink = Utf8SinkOf(stdout);
  errorSink = Utf8SinkOf(stderr);
  const std::string shownProgram =
      Shown(argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : "d88info");
  const char* program = shownProgram.c_str();
  bool listRecords = false;
  bool options = true;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!options || arg[0] != '-' || arg[1] == '\0') {
      files.push_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (std::strcmp(arg, "--tracks") == 0) {
      listRecords = true;
    } else if (std::strcmp(arg, "--help") == 0) {
      Print(kUsage, program);
      Print("%s", kHelp);
      return 0;
    } else if (std::strcmp(arg, "--version") == 0) {
      Print("d88info %s\nCopyright (c) 2026 the d88cut authors\nLicense: MIT\n", D88CUT_VERSION);
      return 0;
    } else {
      Error("d88info: unknown option %s\n", Shown(arg).c_str());
      Error(kUsage, program);
      return 1;
    }
  }
  if (files.empty()) {
    Error(kUsage, program);
    return 1;
  }
  bool allRead = true;
  for (const char* file : files) allRead = DescribeFile(file, listRecords) && allRead;
  return allRead ? 0 : 1;
}

int Finish(int status) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::fclose(stdout) == 0) return status;
  std::fprintf(stderr, "d88info: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

}  // namespace d88info

#include "d88info/examine.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <string>

#include "d88info/concat.h"
#include "disk/disk.h"
#include "disks/container.h"

namespace d88info {
namespace {

// Where the ID sector's first byte lies in the file, when it names no known
// disk: a file system's file may hold it. -1 otherwise.
int64_t IdPosition(const IdReport& id) {
  if (id.outcome.verdict != disks::Verdict::kWhole || id.disk != nullptr ||
      id.outcome.pieces.empty()) {
    return -1;
  }
  return id.outcome.pieces.front().position;
}

// The problems of the records of one walk: what they say against each other
// and against their size codes, each to follow the name of a track they are.
std::vector<std::string> CheckRecords(const disk::SectorRecord* records, int32_t count) {
  std::vector<std::string> problems;
  for (int32_t i = 1; i < count; ++i) {
    if (records[i].count == records[0].count) continue;
    problems.push_back(
        Format(": its records disagree about the number of sectors "
               "(%lld and %lld)",
               records[0].count, records[i].count));
    break;
  }
  int32_t odd = 0, first = -1;
  for (int32_t i = 0; i < count; ++i) {
    const disk::SectorRecord& record = records[i];
    const int64_t nominal = record.n <= disk::kMaxSizeCode ? int64_t{128} << record.n : -1;
    if (record.dataSize == nominal) continue;
    if (odd++ == 0) first = i;
  }
  if (odd == 0) return problems;
  const disk::SectorRecord& record = records[first];
  problems.push_back(Format(odd == 1 ? ": %lld record holds" : ": %lld records hold", odd) +
                     " other than 128 << N bytes, the first " + disk::ToString(record) +
                     Format(" with %lld", record.dataSize));
  return problems;
}

// The problems of the current image's track table. Tracks whose records
// start where those of an earlier track do are noted in `repeats`, and said
// as ranges, so that a table of 164 such tracks takes few lines.
void CheckTrackTable(const disk::View& image, std::vector<std::string>* problems,
                     std::map<int32_t, int32_t>* repeats) {
  std::map<int32_t, int32_t> firstAt;  // offset -> the first track that starts there
  for (int32_t track = 0; track < d88::kTrackCount; ++track) {
    const int32_t offset = image.GetTrackOffset(track);
    if (offset == 0) continue;
    const std::string name = disk::TrackName(track);
    const auto shown = static_cast<long long>(static_cast<uint32_t>(offset));
    if (!image.HasTrack(track)) {
      problems->push_back(name + Format(": its offset %lld lies past the end of the image", shown));
      continue;
    }
    if (offset < d88::kHeaderSize) {
      problems->push_back(name + Format(": its offset %lld points into the image header", shown));
    }
    const auto [at, inserted] = firstAt.emplace(offset, track);
    if (!inserted) (*repeats)[track] = at->second;
  }
  for (auto run = repeats->begin(); run != repeats->end();) {
    auto last = run;
    for (auto next = std::next(last);
         next != repeats->end() && next->first == last->first + 1 && next->second == run->second;
         ++next) {
      last = next;
    }
    const bool one = run == last;
    problems->push_back(disk::TracksName(run->first, last->first) +
                        (one ? ": its records start where those of "
                             : ": their records start "
                               "where those of ") +
                        disk::TrackName(run->second) + " do");
    run = std::next(last);
  }
}

}  // namespace

TrackReport Examiner::ExamineTrack(int32_t track, bool listRecords,
                                   std::vector<std::string>* problems) {
  disk::View& image = input.GetView();
  TrackReport report;
  report.track = track;
  const int64_t start = int64_t{image.GetImageOffset()} + image.GetTrackOffset(track);
  const auto [walk, first] = walks.try_emplace(start);
  Walk& found = walk->second;
  if (first) {
    found.image = image.GetCurrentDisk();
    found.track = track;
    found.records = image.ReadSectorRecords(track, records.data(), disk::kMaxRecordsPerTrack);
    for (int32_t i = 0; i < found.records; ++i) {
      if (i == 0) found.sizeCode = records[i].n;
      if (records[i].n != found.sizeCode) found.sizeCode = -1;
      if (records[i].flags.Flagged()) ++found.flagged;
    }
    found.problems = CheckRecords(records.data(), found.records);
  }
  report.records = found.records;
  report.sizeCode = found.sizeCode;
  report.flagged = found.flagged;
  if (listRecords && first) {
    report.listed.assign(records.data(), records.data() + std::min(found.records, kListedRecords));
  } else if (listRecords) {
    report.sameAsImage = found.image;
    report.sameAsTrack = found.track;
  }
  const std::string name = disk::TrackName(track);
  for (const std::string& problem : found.problems) problems->push_back(Cat({name, problem}));
  return report;
}

IdReport Examiner::ExamineIdSector() {
  disk::View& image = input.GetView();
  IdReport report;
  report.trackPresent = image.HasTrack(disks::kIdTrack);
  if (!report.trackPresent) return report;
  report.outcome = disks::ReadRun(image, disks::IdSectorRun(), buffer.data());
  if (report.outcome.verdict != disks::Verdict::kWhole) return report;
  report.signature.assign(reinterpret_cast<const char*>(buffer.data()), disks::kSignatureLength);
  report.disk = disks::Recognise(buffer.data());
  return report;
}

FileReport Examiner::OpenFile(const char* path) {
  walks.clear();
  FileReport report;
  report.path = path;
  formats::Reading reading;
  reading.anyFormat = true;
  if (const int error = input.Open(path, reading)) {
    report.error = error;
    return report;
  }
  report.format = input.GetFormat().name;
  if (!input.Refusal().ok()) {
    report.notD88 = true;
    report.problems.push_back(Cat({"not ", formats::Article(input.GetFormat()), " ", report.format,
                                   " file: ", input.Refusal().message}));
    return report;
  }
  disk::View& image = input.GetView();
  const int64_t size = image.GetFileSize();
  report.imageCount = report.listedImages = image.GetDiskCount();
  if (sys::Status notD88 = disks::CheckD88(image, buffer); !notD88.ok()) {
    report.notD88 = true;
    report.problems.push_back(std::move(notD88.message));
    report.imageCount = report.listedImages = 0;
    return report;
  }
  // Where the images end, from their size fields: a size of 0 names the
  // same image again in every entry after it.
  int64_t next = 0;
  for (int32_t index = 0; index < report.imageCount; ++index) {
    const int32_t imageSize = image.GetDiskSizeField(index);
    if (imageSize == 0) {
      report.listedImages = index + 1;
      return report;
    }
    next = imageSize < 0 ? -1 : int64_t{image.GetDiskOffset(index)} + imageSize;
    if (next < 0) return report;
  }
  if (report.imageCount == d88::kMaxDisks) {
    report.moreFollow =
        next <= std::numeric_limits<int32_t>::max() && size >= next + d88::kHeaderSize;
  } else if (next < size) {
    report.problems.push_back(
        Format("%lld bytes after the last image are no image: too few for a header", size - next));
  }
  return report;
}

void Examiner::Digest(int32_t last, ImageReport* report) {
  disk::View& image = input.GetView();
  // Records beyond the disk's room are tracks that share them: a digest of
  // them all would read the file many times over (64 images of 164 tracks
  // that all walk one chain of 62,569 records took 98 s), and names no disk.
  if (const int32_t past = disk::TrackPastRoom(image); past >= 0) {
    report->problems.push_back("its tracks' records and data take more than the " +
                               std::to_string(disk::RecordRoom(image)) +
                               " bytes it has in the file (track " + std::to_string(past) +
                               " walks records of another track or image): no content digest");
    return;
  }
  // The dump's geometry from the records' headers first; then the disk a
  // track at a time, so that memory goes with one track.
  std::vector<formats::TrackShape> shapes(static_cast<size_t>(last + 1));
  for (int32_t track = 0; track <= last; ++track) {
    if (!image.HasTrack(track)) continue;
    formats::TrackShape& shape = shapes[static_cast<size_t>(track)];
    shape.sectors = image.ReadSectorRecords(track, records.data(), disk::kMaxRecordsPerTrack);
    shape.firstSizeCode = shape.sectors > 0 ? records[0].n : 0;
    shape.fm128 = shape.sectors > 0;
    for (int32_t i = 0; i < shape.sectors; ++i) {
      shape.fm128 =
          shape.fm128 && records[i].n == 0 && records[i].flags.density == disk::kDensityFm;
    }
  }
  formats::DiskDigests digests(shapes);
  for (int32_t track = 0; track <= last; ++track) digests.Add(track, image.ReadTrack(track));
  report->contentSha1 = digests.Content();
  report->rawDump = digests.Dump();
}

ImageReport Examiner::ExamineImage(int32_t index, bool listRecords) {
  disk::View& image = input.GetView();
  // Each image is selected once: the first may be current since OpenFile.
  if (image.GetCurrentDisk() != index) image.SelectDisk(index);
  image.SetSectorRange(disks::kFirstSector, disks::kLastSector);
  ImageReport report;
  report.index = index;
  report.name = image.GetDiskName();
  report.media = image.GetMediaType();
  report.writeProtect = image.GetWriteProtect();
  report.offset = image.GetImageOffset();
  report.size = image.GetDiskSize();
  if (report.size == 0) {
    report.problems.push_back(
        "its size field is 0: the same image stands again in every entry after it");
  }
  const int64_t end =
      int64_t{static_cast<uint32_t>(report.offset)} + static_cast<uint32_t>(report.size);
  if (end > image.GetFileSize()) {
    report.problems.push_back(Format("it reaches past the end of the file: %lld bytes are missing",
                                     end - image.GetFileSize()));
  }
  std::map<int32_t, int32_t> repeats;  // track -> the earlier track it starts with
  CheckTrackTable(image, &report.problems, &repeats);
  int32_t last = -1;
  for (int32_t track = 0; track < d88::kTrackCount; ++track) {
    if (image.HasTrack(track)) last = track;
  }
  for (int32_t track = 0; track <= last; ++track) {
    if (!image.HasTrack(track)) {
      report.absent.push_back(track);
      continue;
    }
    // A track that starts where an earlier one does has its records, and
    // their problems, which are said once.
    std::vector<std::string> ignored;
    const bool repeat = repeats.count(track) != 0;
    report.tracks.push_back(ExamineTrack(track, listRecords, repeat ? &ignored : &report.problems));
  }
  report.id = ExamineIdSector();
  if (report.id.disk != nullptr && report.id.disk->files != nullptr) {
    for (const disks::CutEntry* entry = report.id.disk->files; entry->size != 0; ++entry) {
      const disks::SectorRun run = disks::RunOf(*entry);
      report.files.push_back({entry, run, disks::ReadRun(image, run, buffer.data())});
    }
  }
  Digest(last, &report);
  // Last, since it reads the image by the file systems' sector ranges.
  for (const fs::FileSystem* system : fs::FileSystems()) {
    fs::Detected found;
    if (fs::Detect(*system, image, IdPosition(report.id), &found).ok()) {
      report.fileSystems.push_back({system, found});
    }
  }
  return report;
}

void Examiner::CloseFile(FileReport* report) {
  disk::View& image = input.GetView();
  if (report->error == 0) report->error = image.GetError();
  input.Close();
}

}  // namespace d88info

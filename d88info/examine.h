// What d88info finds in a D88 file, as plain values: found once, then
// written as text or as JSON. A file is examined image by image, so that
// what is held at once stays small whatever the file holds.
#ifndef D88INFO_EXAMINE_H_
#define D88INFO_EXAMINE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk/view.h"
#include "disks/known_disks.h"
#include "disks/outcome.h"
#include "disks/signatures.h"
#include "formats/digest.h"
#include "formats/formats.h"
#include "fs/file_systems.h"

namespace d88info {

// --tracks lists at most this many records of a track, then how many more.
inline constexpr int32_t kListedRecords = 256;

// One track of the current image's table that the reader walks.
struct TrackReport {
  int32_t track = 0;
  int32_t records = 0;                     // records of its walk
  int32_t sizeCode = -1;                   // the records' N; -1 when they differ or there are none
  int32_t flagged = 0;                     // records whose flags are set
  std::vector<disk::SectorRecord> listed;  // with --tracks, the first kListedRecords
  // With --tracks, a track whose records start where those of a track
  // listed before in the same file do is not listed again: that track.
  int32_t sameAsImage = -1, sameAsTrack = -1;
};

// The ID sector and the disk it makes.
struct IdReport {
  bool trackPresent = false;
  disks::Outcome outcome;
  std::string signature;  // its first kSignatureLength bytes, when it was read whole
  const disks::KnownDisk* disk = nullptr;  // the disk its signature names, if any
};

// A file of a known disk's table, and what d88cut writes for it.
struct FileOfDisk {
  const disks::CutEntry* entry = nullptr;
  disks::SectorRun run = {};
  disks::Outcome outcome;
};

struct ImageReport {
  int32_t index = 0;
  std::string name;  // the header's bytes, up to the first zero byte
  int32_t media = 0, writeProtect = 0, offset = 0, size = 0;
  std::vector<TrackReport> tracks;  // every track the reader walks, in order
  std::vector<int32_t> absent;      // tracks below the last of them that it does not
  IdReport id;
  std::vector<FileOfDisk> files;
  std::vector<std::string> problems;  // what is wrong with the image itself
  // Each file system of which the image is a volume, in the table's order.
  struct FoundFileSystem {
    const fs::FileSystem* system;
    fs::Detected found;
  };
  std::vector<FoundFileSystem> fileSystems;
  // The disk's content digest, the same in every format that holds it whole,
  // and the raw dump's digests where a dump holds it.
  std::string contentSha1;
  formats::DumpDigests rawDump;
};

// What is known of a file before and after its images are examined.
struct FileReport {
  std::string path;  // as the command line gave it
  int error = 0;     // why it could not be opened or read; 0 if it could
  int32_t imageCount = 0;
  int32_t listedImages = 0;           // those worth listing: a size field of 0 repeats one image
  bool moreFollow = false;            // another image starts after the last that is read
  std::vector<std::string> problems;  // what is wrong with the container
  bool notD88 = false;                // one of them: it is no file of its format at all
  std::string format = "D88";         // the format it was read in
};

// One examination: a file at a time, read through the format table, with
// the program's large buffers, which the examiner refers to.
class Examiner {
 public:
  Examiner(disks::TransferBuffer runBuffer, disks::RecordBuffer recordBuffer)
      : buffer(runBuffer), records(recordBuffer) {}

  // Opens `path` and says what its container holds. On an error no image is
  // to be examined.
  FileReport OpenFile(const char* path);

  // Examines image `index` of the open file.
  ImageReport ExamineImage(int32_t index, bool listRecords);

  // Closes the file; a read that failed on the way becomes report->error.
  void CloseFile(FileReport* report);

 private:
  TrackReport ExamineTrack(int32_t track, bool listRecords, std::vector<std::string>* problems);
  IdReport ExamineIdSector();
  // The content digest of the current image, tracks 0 to `last`, and its
  // raw dump's digests; none, and a problem said, where its tracks hold
  // more records than its bytes can.
  void Digest(int32_t last, ImageReport* report);

  // What the walk of the records from one file position found. Every track
  // that starts there has the same records, so each start is walked once
  // however many tracks share it.
  struct Walk {
    int32_t image = 0, track = 0;  // the first track walked from there
    int32_t records = 0, sizeCode = -1, flagged = 0;
    std::vector<std::string> problems;  // each to follow the track's name
  };

  formats::Input input;
  disks::TransferBuffer buffer;
  disks::RecordBuffer records;
  std::map<int64_t, Walk> walks;  // by start, for the open file
};

}  // namespace d88info

#endif  // D88INFO_EXAMINE_H_

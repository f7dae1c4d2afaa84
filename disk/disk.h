// A disk as plain values: its tracks of sectors, each with its identifier,
// its marks and its data, apart from the container that held it. What a
// format's writer is given, and what a conversion carries between formats.
#ifndef DISK_DISK_H_
#define DISK_DISK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "disk/sector.h"
#include "disk/view.h"
#include "sys/status.h"

namespace disk {

struct Disk {
  std::string name;  // the container's name for it, at most 16 bytes; "" for none
  bool writeProtected = false;
  uint8_t mediaType = 0;      // as a D88 header holds it: 0x00 2D, 0x10 2DD, 0x20 2HD, 0x30 1D
  std::vector<Track> tracks;  // by track index; an absent track is empty
  // A comment the container keeps beside the disk (an IMD or NFD header's),
  // as stored; "" for none. Like the name, not the disk's content.
  std::string comment;
  bool operator==(const Disk& other) const = default;
};

// The bytes that the current disk's records and their data can take: from
// its start to the next image's, or to the file's end for the last (as far
// as its walks read). Records beyond it can only be tracks that share
// them, or a disk that runs into the next.
int64_t RecordRoom(const View& view);

// Reads the record headers of `track` into `records`, grown as needed (up
// to kMaxRecordsPerTrack, the most a walk reads), and returns how many.
int32_t ReadRecords(View& view, int32_t track, std::vector<SectorRecord>* records);

// The first track at which the current disk's records, with the data their
// headers declare, pass its room (and the one record's data that a disk cut
// short by the file's end may declare beyond it); -1 where they fit. Walks
// the records' headers alone.
int32_t TrackPastRoom(View& view);

// Reads the current disk of `view` into `disk` as values: every track it
// has, every record of each with its data. Refused, before any data is
// read, where TrackPastRoom finds a track: tracks that share their records
// (a 1 MB file could make 164 times its bytes), so that the values stay
// within the file's size.
sys::Status ReadDisk(View& view, Disk* disk);

}  // namespace disk

#endif  // DISK_DISK_H_

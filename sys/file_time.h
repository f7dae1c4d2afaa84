// A file's modification time as the wall clock of the host reads it (local
// time): taken from a file that is put, given to a file that get writes,
// as mtools does with the dates of a DOS disk.
#ifndef SYS_FILE_TIME_H_
#define SYS_FILE_TIME_H_

#include <cstdint>

#include "sys/file.h"

namespace sys {

struct LocalTime {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The time `file` was last changed, as local time: 0 and *time, or the reason.
int ModifiedTime(const InputFile& file, LocalTime* time);

// Gives the file `name` in `folder` the modification time `time`, read as
// local time: 0, or the reason (EINVAL for a time the host cannot hold).
int SetModifiedTime(const Folder& folder, const char* name, const LocalTime& time);

}  // namespace sys

#endif  // SYS_FILE_TIME_H_

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "sys/file_time.h"

namespace sys {

int ModifiedTime(const InputFile& file, LocalTime* time) {
  struct stat status;
  if (fstat(file.Descriptor(), &status) != 0) return errno;
  const time_t seconds = status.st_mtime;
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return EINVAL;
  *time = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour,        local.tm_min,     local.tm_sec};
  return 0;
}

int SetModifiedTime(const Folder& folder, const char* name, const LocalTime& time) {
  struct tm local = {};
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  local.tm_isdst = -1;  // as the zone's rules have it on that day
  const time_t seconds = mktime(&local);
  if (seconds == static_cast<time_t>(-1)) return EINVAL;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = seconds;
  times[1].tv_nsec = 0;
  const int at = folder.IsOpen() ? static_cast<int>(folder.Handle()) : AT_FDCWD;
  if (utimensat(at, name, times, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  return 0;
}

}  // namespace sys

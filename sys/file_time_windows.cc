#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "sys/file_time.h"
#include "sys/wide_names.h"

namespace sys {

int ModifiedTime(const InputFile& file, LocalTime* time) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.Descriptor()));
  FILETIME written;
  if (!GetFileTime(handle, nullptr, nullptr, &written)) return ErrnoOf(GetLastError());
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&written, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return EINVAL;
  }
  *time = {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
  return 0;
}

int SetModifiedTime(const Folder& folder, const char* name, const LocalTime& time) {
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(time.year);
  local.wMonth = static_cast<WORD>(time.month);
  local.wDay = static_cast<WORD>(time.day);
  local.wHour = static_cast<WORD>(time.hour);
  local.wMinute = static_cast<WORD>(time.minute);
  local.wSecond = static_cast<WORD>(time.second);
  SYSTEMTIME utc;
  FILETIME written;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
      !SystemTimeToFileTime(&utc, &written)) {
    return EINVAL;
  }
  std::wstring wide;
  if (!WidePath((folder.Prefix() + name).c_str(), &wide)) return EILSEQ;
  const HANDLE handle =
      CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoOf(GetLastError());
  const bool set = SetFileTime(handle, nullptr, nullptr, &written) != 0;
  const int error = set ? 0 : ErrnoOf(GetLastError());
  CloseHandle(handle);
  return error;
}

}  // namespace sys

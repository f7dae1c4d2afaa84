#include "sys/wide_names.h"

#include <cerrno>
#include <cstring>

#include "sys/file.h"

namespace sys {
namespace {

void AppendUtf8(uint32_t code, std::string* text) {
  if (code < 0x80) {
    *text += static_cast<char>(code);
  } else if (code < 0x800) {
    *text += static_cast<char>(0xC0 | code >> 6);
    *text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *text += static_cast<char>(0xE0 | code >> 12);
    *text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *text += static_cast<char>(0xF0 | code >> 18);
    *text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    *text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string Utf8Of(const wchar_t* wide) {
  std::string text;
  for (size_t i = 0; wide[i] != 0; ++i) {
    const uint32_t unit = static_cast<uint16_t>(wide[i]);
    const uint32_t next = static_cast<uint16_t>(wide[i + 1]);
    if (unit >= 0xD800 && unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), &text);
      ++i;
    } else {
      AppendUtf8(unit, &text);
    }
  }
  return text;
}

bool WidePath(const char* name, std::wstring* wide) {
  const int length = static_cast<int>(std::strlen(name));
  if (length == 0) {
    wide->clear();
    return true;
  }
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, length, nullptr, 0);
  if (units == 0) return false;
  wide->assign(static_cast<size_t>(units), L'\0');
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, length, wide->data(), units) ==
         units;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

int IdentifyHandle(HANDLE handle, FileIdentity* identity, int64_t* size) {
  // Consoles, pipes and devices such as NUL are not disk files.
  if (GetFileType(handle) != FILE_TYPE_DISK) return kNotRegularFile;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return EIO;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  identity->device = info.dwVolumeSerialNumber;
  identity->file = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  *size = static_cast<int64_t>(uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
  return 0;
}

}  // namespace sys

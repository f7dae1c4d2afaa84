#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include "sys/file.h"
#include "sys/file_internal.h"
#include "sys/wide_names.h"

namespace sys {

int OpenForReading(const char* name) {
  std::wstring wide;
  if (!WidePath(name, &wide)) {
    errno = EILSEQ;
    return -1;
  }
  const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0 && errno == EACCES) {
    // Windows refuses to open a directory as a file, and says so as a denial.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = EISDIR;
    }
  }
  return fd;
}

int OpenForReadingIn(const Folder& folder, const char* name) {
  return OpenForReading((folder.Prefix() + name).c_str());
}

int CloseDescriptor(int fd) { return _close(fd); }

int Identify(int fd, FileIdentity* identity, int64_t* size, int64_t* modified) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  FILETIME written;
  if (!GetFileTime(handle, nullptr, nullptr, &written)) return ErrnoOf(GetLastError());
  *modified = static_cast<int64_t>((static_cast<uint64_t>(written.dwHighDateTime) << 32) |
                                   written.dwLowDateTime);
  return IdentifyHandle(handle, identity, size);
}

int64_t ReadOnce(int fd, int64_t position, unsigned char* buffer, int32_t count) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
  DWORD arrived = 0;
  if (ReadFile(handle, buffer, static_cast<DWORD>(count), &arrived, &at)) return arrived;
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  errno = EIO;
  return -1;
}

int OpenToStream(const char* name) { return OpenForReading(name); }

int64_t ReadNext(int fd, unsigned char* buffer, int32_t count) {
  const int arrived = _read(fd, buffer, static_cast<unsigned>(count));
  if (arrived < 0 && errno == EPIPE) return 0;  // the writer of a pipe closed it
  return arrived;
}

// Windows is not asked where a file's data lies: all of it counts as data.
int64_t InputFile::DataFrom(int64_t at) const { return at; }

size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? 0 : slash + 1;
}

int Folder::Open(const char* path) {
  Close();
  std::wstring wide;
  if (!WidePath(path[0] == '\0' ? "." : path, &wide)) return EILSEQ;
  // Without FILE_SHARE_DELETE: nobody can rename or remove the folder while
  // it is held, so the names made from its final path stay in it.
  const HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return ErrnoOf(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(opened, &info)) {
    CloseHandle(opened);
    return EIO;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(opened);
    return ENOTDIR;
  }
  handle = reinterpret_cast<intptr_t>(opened);
  std::vector<wchar_t> final(1024);
  DWORD length = GetFinalPathNameByHandleW(opened, final.data(), static_cast<DWORD>(final.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= final.size()) {
    final.resize(length + 1);
    length = GetFinalPathNameByHandleW(opened, final.data(), static_cast<DWORD>(final.size()),
                                       FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= final.size()) {
    // Named as it was given: the handle still keeps it in place.
    prefix = path;
  } else {
    prefix = Utf8Of(final.data());
  }
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
  return 0;
}

int Folder::OpenIn(const Folder& parent, const char* path) {
  const bool absolute = path[0] == '\\' || path[0] == '/' || (path[0] != '\0' && path[1] == ':');
  if (absolute) return Open(path);
  return Open((parent.Prefix() + (path[0] == '\0' ? "." : path)).c_str());
}

int Folder::MakeIn(const Folder& parent, const char* name) {
  std::wstring wide;
  if (!WidePath((parent.Prefix() + name).c_str(), &wide)) return EILSEQ;
  if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return ErrnoOf(GetLastError());
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return ELOOP;
  }
  return OpenIn(parent, name);
}

void Folder::Close() {
  if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(handle));
  handle = -1;
  prefix.clear();
}

int Folder::CheckWritable() const { return 0; }

// MoveFileEx writes the rename through; a folder's handle cannot be flushed.
int Folder::Sync() const { return 0; }

int Folder::List(std::vector<std::string>* names) const {
  names->clear();
  std::wstring pattern;
  if (!WidePath((prefix + "*").c_str(), &pattern)) return EILSEQ;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : ErrnoOf(error);
  }
  do {
    const std::string name = Utf8Of(found.cFileName);
    if (name != "." && name != "..") names->push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return 0;
}

bool IdentityOf(std::FILE* stream, FileIdentity* identity) {
  int64_t size = 0, modified = 0;
  const int fd = _fileno(stream);
  return fd >= 0 && Identify(fd, identity, &size, &modified) == 0;
}

}  // namespace sys

#include "sys/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "sys/wide_names.h"
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "sys/calls.h"

namespace sys {

const char* ErrorText(int error) {
  if (error == kFileChanged) return "the file changed while it was read";
  if (error == kNotRegularFile) return "not a regular file";
  if (error == kDanglingLink) return "not writing through a dangling link";
  return std::strerror(error);
}

namespace {

#ifdef _WIN32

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

// One read of the system: the bytes that arrived, 0 at the end of the file,
// or -1 with errno set.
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

#else

int OpenForReading(const char* name) {
  return open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int OpenForReadingIn(const Folder& folder, const char* name) {
  return openat(static_cast<int>(folder.Handle()), name,
                O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int CloseDescriptor(int fd) { return close(fd); }

int Identify(int fd, FileIdentity* identity, int64_t* size, int64_t* modified) {
  struct stat status;
  if (fstat(fd, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return kNotRegularFile;
  identity->device = static_cast<uint64_t>(status.st_dev);
  identity->file = static_cast<uint64_t>(status.st_ino);
  *size = static_cast<int64_t>(status.st_size);
  *modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return 0;
}

int64_t ReadOnce(int fd, int64_t position, unsigned char* buffer, int32_t count) {
  return pread(fd, buffer, static_cast<size_t>(count), static_cast<off_t>(position));
}

#endif

}  // namespace

int InputFile::Open(const char* path) {
  Close();
  fd = OpenForReading(path);
  if (fd < 0) return errno;
  const int error = Identify(fd, &identity, &size, &modified);
  if (error != 0) Close();
  return error;
}

int InputFile::OpenIn(const Folder& folder, const char* name) {
  Close();
  fd = OpenForReadingIn(folder, name);
  if (fd < 0) return errno;
  const int error = Identify(fd, &identity, &size, &modified);
  if (error != 0) Close();
  return error;
}

void InputFile::Close() {
  if (fd >= 0) CloseDescriptor(fd);
  fd = -1;
  size = 0;
  modified = 0;
  dataStart = dataEnd = 0;
  identity = {};
}

int64_t InputFile::DataFrom(int64_t at) const {
#if defined(SEEK_DATA) && !defined(_WIN32)
  // The stretch of data asked about last answers whatever lies in it.
  if (at >= dataStart && at < dataEnd) return at;
  const off_t data = lseek(fd, static_cast<off_t>(at), SEEK_DATA);
  if (data < 0) return errno == ENXIO ? size : at;
  const off_t hole = lseek(fd, data, SEEK_HOLE);
  dataStart = data;
  dataEnd = hole >= 0 ? hole : size;
  return std::min<int64_t>(data, size);
#else
  return at;
#endif
}

bool InputFile::Unchanged(int* error) const {
  FileIdentity now;
  int64_t nowSize = 0, nowModified = 0;
  *error = Planned(Call::kStat);
  if (*error == 0) *error = Identify(fd, &now, &nowSize, &nowModified);
  return *error == 0 && now == identity && nowSize == size && nowModified == modified;
}

int32_t InputFile::ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) {
  int32_t got = 0;
  int failures = 0;
  while (got < count) {
    const int64_t arrived =
        Planned(Call::kRead) != 0 ? -1 : ReadOnce(fd, position + got, buffer + got, count - got);
    if (arrived > 0) {
      got += static_cast<int32_t>(arrived);
      continue;
    }
    // The caller asks for no byte past the size at open, so an end of file
    // here means that the file has shrunk since.
    if (arrived == 0) {
      *error = kFileChanged;
      break;
    }
    // A medium or a network file system may fail a read that succeeds when
    // asked again; an interrupted read counts as a failed one, so that a
    // file system that interrupts every read cannot hold the run for ever.
    const int reason = errno;
    if (++failures == kAttempts) {
      *error = reason;
      break;
    }
  }
  return got;
}

size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of(
#ifdef _WIN32
      "/\\:"
#else
      "/"
#endif
  );
  return slash == std::string::npos ? 0 : slash + 1;
}

Folder::Folder(Folder&& other) noexcept
    : handle(std::exchange(other.handle, -1)), prefix(std::move(other.prefix)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Close();
    handle = std::exchange(other.handle, -1);
    prefix = std::move(other.prefix);
  }
  return *this;
}

#ifdef _WIN32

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

#else

int Folder::Open(const char* path) {
  Close();
  const char* name = path[0] == '\0' ? "." : path;
  int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A folder the user may write in but not list is still a folder to write
  // in: a handle that only names it serves every call but the flush.
  if (fd < 0 && errno == EACCES) fd = open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  if (fd < 0) return errno;
  handle = fd;
  return 0;
}

int Folder::OpenIn(const Folder& parent, const char* path) {
  const int fd = openat(static_cast<int>(parent.Handle()), path[0] == '\0' ? "." : path,
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  Close();
  handle = fd;
  return 0;
}

int Folder::MakeIn(const Folder& parent, const char* name) {
  const int at = static_cast<int>(parent.Handle());
  if (mkdirat(at, name, 0777) != 0 && errno != EEXIST) return errno;
  const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  Close();
  handle = fd;
  return 0;
}

void Folder::Close() {
  if (handle != -1) close(static_cast<int>(handle));
  handle = -1;
}

int Folder::CheckWritable() const {
  return faccessat(static_cast<int>(handle), ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int Folder::Sync() const {
  if (fsync(static_cast<int>(handle)) == 0 || errno == EINVAL) return 0;
  return errno;
}

int Folder::List(std::vector<std::string>* names) const {
  names->clear();
  // A copy of the handle for the listing, which closes what it is given.
  const int copy = fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    const int error = errno;
    close(copy);
    return error;
  }
  rewinddir(listing);
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  const int error = errno;
  closedir(listing);
  return error;
}

#endif

bool IdentityOf(std::FILE* stream, FileIdentity* identity) {
  int64_t size = 0, modified = 0;
#ifdef _WIN32
  const int fd = _fileno(stream);
#else
  const int fd = fileno(stream);
#endif
  return fd >= 0 && Identify(fd, identity, &size, &modified) == 0;
}

int ReadWhole(InputFile& file, int64_t size, unsigned char* bytes) {
  constexpr int32_t kChunk = 1 << 20;
  for (int64_t at = 0; at < size; at += kChunk) {
    const auto count = static_cast<int32_t>(std::min<int64_t>(kChunk, size - at));
    int error = 0;
    if (file.ReadAt(at, bytes + at, count, &error) != count) return error != 0 ? error : EIO;
  }
  return 0;
}

bool SameBytes(InputFile& file, ByteSource& other, int* error) {
  constexpr int32_t kChunk = 64 << 10;
  const int64_t size = other.Size();
  const unsigned char* held = other.Data();
  // Filled by the reads before they are compared: no need to clear them.
  const std::unique_ptr<unsigned char[]> a(new unsigned char[kChunk]);
  const std::unique_ptr<unsigned char[]> b(held == nullptr ? new unsigned char[kChunk] : nullptr);
  for (int64_t at = 0; at < size; at += kChunk) {
    if (held == nullptr) {
      const int64_t data = std::min(file.DataFrom(at), other.DataFrom(at));
      if (data >= size) break;
      at = std::max(at, data);
    }
    const auto count = static_cast<int32_t>(std::min<int64_t>(kChunk, size - at));
    if (file.ReadAt(at, a.get(), count, error) != count) return false;
    const unsigned char* compared = held != nullptr ? held + at : b.get();
    if (held == nullptr && other.ReadAt(at, b.get(), count, error) != count) return false;
    if (!std::equal(a.get(), a.get() + count, compared)) return false;
  }
  return true;
}

}  // namespace sys

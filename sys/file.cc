#include "sys/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "sys/wide_names.h"
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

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

int CloseDescriptor(int fd) { return _close(fd); }

int Identify(int fd, FileIdentity* identity, int64_t* size) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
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

int CloseDescriptor(int fd) { return close(fd); }

int Identify(int fd, FileIdentity* identity, int64_t* size) {
  struct stat status;
  if (fstat(fd, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return kNotRegularFile;
  identity->device = static_cast<uint64_t>(status.st_dev);
  identity->file = static_cast<uint64_t>(status.st_ino);
  *size = static_cast<int64_t>(status.st_size);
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
  const int error = Identify(fd, &identity, &size);
  if (error != 0) Close();
  return error;
}

void InputFile::Close() {
  if (fd >= 0) CloseDescriptor(fd);
  fd = -1;
  size = 0;
  identity = {};
}

int32_t InputFile::ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) {
  int32_t got = 0;
  int failures = 0;
  while (got < count) {
    const int64_t arrived = ReadOnce(fd, position + got, buffer + got, count - got);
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

bool IdentityOf(std::FILE* stream, FileIdentity* identity) {
  int64_t size = 0;
#ifdef _WIN32
  const int fd = _fileno(stream);
#else
  const int fd = fileno(stream);
#endif
  return fd >= 0 && Identify(fd, identity, &size) == 0;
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
    const auto count = static_cast<int32_t>(std::min<int64_t>(kChunk, size - at));
    if (file.ReadAt(at, a.get(), count, error) != count) return false;
    const unsigned char* compared = held != nullptr ? held + at : b.get();
    if (held == nullptr && other.ReadAt(at, b.get(), count, error) != count) return false;
    if (!std::equal(a.get(), a.get() + count, compared)) return false;
  }
  return true;
}

}  // namespace sys

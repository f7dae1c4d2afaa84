#include "d88/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "d88/file_name.h"
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

namespace d88 {

const char* ErrorText(int error) {
  if (error == kFileChanged) return "the file changed while it was read";
  if (error == kNotRegularFile) return "not a regular file";
  return std::strerror(error);
}

#ifdef _WIN32

int OpenDescriptor(const char* name, int flags) {
  std::wstring wide;
  if (!WidePath(name, &wide)) {
    errno = EILSEQ;
    return -1;
  }
  const int fd = _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0 && errno == EACCES) {
    // Windows refuses to open a directory as a file, and says so as a denial.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = EISDIR;
    }
  }
  return fd;
}

int IdentifyRegularFile(int fd, FileIdentity* identity, int64_t* size) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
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

int64_t ImageFile::ReadOnce(int64_t position, unsigned char* buffer, int32_t count) {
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

int OpenDescriptor(const char* name, int flags) {
  return open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

int IdentifyRegularFile(int fd, FileIdentity* identity, int64_t* size) {
  struct stat status;
  if (fstat(fd, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return kNotRegularFile;
  identity->device = static_cast<uint64_t>(status.st_dev);
  identity->file = static_cast<uint64_t>(status.st_ino);
  *size = static_cast<int64_t>(status.st_size);
  return 0;
}

int64_t ImageFile::ReadOnce(int64_t position, unsigned char* buffer, int32_t count) {
  for (;;) {
    const ssize_t arrived =
        pread(fd, buffer, static_cast<size_t>(count), static_cast<off_t>(position));
    if (arrived >= 0 || errno != EINTR) return arrived;
  }
}

#endif

int ImageFile::Open(const char* path) {
  Close();
  fd = OpenDescriptor(path, O_RDONLY);
  if (fd < 0) return errno;
  const int error = IdentifyRegularFile(fd, &identity, &size);
  if (error != 0) Close();
  return error;
}

void ImageFile::Close() {
#ifdef _WIN32
  if (fd >= 0) _close(fd);
#else
  if (fd >= 0) close(fd);
#endif
  fd = -1;
  size = 0;
  identity = {};
}

int32_t ImageFile::ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) {
  int32_t got = 0;
  int failures = 0;
  while (got < count) {
    int64_t arrived;
    if (faultSkip > 0 || faultCount == 0) {
      if (faultSkip > 0) --faultSkip;
      arrived = ReadOnce(position + got, buffer + got, count - got);
    } else {
      --faultCount;
      errno = faultError;
      arrived = -1;
    }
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
    // asked again.
    const int reason = errno;
    if (++failures == kAttempts) {
      *error = reason;
      break;
    }
  }
  return got;
}

void ImageFile::InjectReadErrors(int skip, int count, int error) {
  faultSkip = skip;
  faultCount = count;
  faultError = error;
}

}  // namespace d88

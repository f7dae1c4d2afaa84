#include "d88cut/output_file.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>

namespace d88cut {
namespace {

#ifdef _WIN32
int Truncate(int fd) { return _chsize_s(fd, 0) == 0 ? 0 : -1; }
int64_t WriteOnce(int fd, const unsigned char* bytes, int32_t length) {
  return _write(fd, bytes, static_cast<unsigned>(length));
}
int CloseFile(int fd) { return _close(fd); }
#else
int Truncate(int fd) { return ftruncate(fd, 0); }
int64_t WriteOnce(int fd, const unsigned char* bytes, int32_t length) {
  return write(fd, bytes, static_cast<size_t>(length));
}
int CloseFile(int fd) { return close(fd); }
#endif

// Writes all `length` bytes; false with errno set if the system takes fewer.
bool WriteAll(int fd, const unsigned char* bytes, int32_t length) {
  while (length > 0) {
    const int64_t written = WriteOnce(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes += written;
    length -= static_cast<int32_t>(written);
  }
  return true;
}

}  // namespace

WriteResult WriteCutFile(const char* name, const unsigned char* bytes, int32_t length,
                         const d88::FileIdentity& image) {
  const int fd = d88::OpenDescriptor(name, O_WRONLY | O_CREAT);
  if (fd < 0) {
    // A FIFO with no reader, a socket, a device with nothing behind it.
    const int error = errno == ENXIO ? d88::kNotRegularFile : errno;
    return {WriteStatus::kCreateFailed, error};
  }
  d88::FileIdentity identity;
  int64_t size = 0;
  int error = d88::IdentifyRegularFile(fd, &identity, &size);
  if (error == 0 && identity == image) {
    CloseFile(fd);
    return {WriteStatus::kIsImage, 0};
  }
  if (error != 0) {
    CloseFile(fd);
    return {WriteStatus::kCreateFailed, error};
  }
  // A file just created is empty already.
  bool written = (size == 0 || Truncate(fd) == 0) && WriteAll(fd, bytes, length);
  error = errno;
  // Some file systems report a failed write only when the file is closed.
  if (CloseFile(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) return {WriteStatus::kWriteFailed, error};
  return {WriteStatus::kWritten, 0};
}

}  // namespace d88cut

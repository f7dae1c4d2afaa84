#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "sys/file.h"
#include "sys/file_internal.h"

namespace sys {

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

int OpenToStream(const char* name) { return open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC); }

int64_t ReadNext(int fd, unsigned char* buffer, int32_t count) {
  for (;;) {
    const ssize_t arrived = read(fd, buffer, static_cast<size_t>(count));
    if (arrived >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return arrived;
    // Opened without blocking, as every file read is: wait for the writer.
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

int64_t InputFile::DataFrom(int64_t at) const {
#ifdef SEEK_DATA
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

size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of("/");
  return slash == std::string::npos ? 0 : slash + 1;
}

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

bool IdentityOf(std::FILE* stream, FileIdentity* identity) {
  int64_t size = 0, modified = 0;
  const int fd = fileno(stream);
  return fd >= 0 && Identify(fd, identity, &size, &modified) == 0;
}

}  // namespace sys

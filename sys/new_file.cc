#include "sys/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>

#include "sys/wide_names.h"
#else
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>

#include "sys/file.h"

namespace sys {
namespace {

// Where the folder part of `path` ends: after its last separator, or 0.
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

// The temporary file for `target`, beside it: ".NAME.N.tmp", which no cut
// file's name can be (they have no dot), found again by the name it replaces.
std::string TemporaryFor(const std::string& target, unsigned attempt) {
  const size_t start = NameStart(target);
  return target.substr(0, start) + "." + target.substr(start) + "." + std::to_string(attempt) +
         ".tmp";
}

// Attempts at an exclusive name before giving up.
constexpr unsigned kNameAttempts = 100;

// What the existing regular file `name`, which `identity` and `size`
// describe, is to the image: kWritten for none of it, kIsImage, kHoldsImage,
// or kCreateFailed with *error when the question cannot be answered.
WriteStatus CheckNotImage(const char* name, const FileIdentity& identity, int64_t size,
                          const OutputRules& rules, int* error) {
  ByteSource* image = rules.image;
  if (image == nullptr) return WriteStatus::kWritten;
  if (identity == image->Identity()) return WriteStatus::kIsImage;
  if (!rules.compareBytes || size != image->Size()) return WriteStatus::kWritten;
  InputFile existing;
  *error = existing.Open(name);
  if (*error != 0) return WriteStatus::kCreateFailed;
  if (existing.Identity() == image->Identity()) return WriteStatus::kIsImage;
  // The same bytes may be the image itself, seen through a view that shows
  // another identity (a bindfs view, an overlay's lower folder).
  if (SameBytes(existing, *image, error)) return WriteStatus::kHoldsImage;
  return *error != 0 ? WriteStatus::kCreateFailed : WriteStatus::kWritten;
}

#ifdef _WIN32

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
    default:
      return EIO;
  }
}

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

#endif

}  // namespace

WriteResult NewFile::Fail(WriteStatus status, int error) {
  Discard();
  return {status, error};
}

#ifdef _WIN32

WriteResult NewFile::Check(const char* path, const OutputRules& given) {
  Discard();
  rules = given;
  target = path;
  checkedPath.clear();
  std::wstring wide;
  if (!WidePath(path, &wide)) return {WriteStatus::kCreateFailed, EILSEQ};
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  replacing = attributes != INVALID_FILE_ATTRIBUTES;
  if (!replacing) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return {WriteStatus::kCreateFailed, ErrnoOf(error)};
  } else {
    // Opened for nothing but its attributes, following a link to its target.
    const HANDLE existing =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (link && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
        return {WriteStatus::kCreateFailed, kDanglingLink};
      }
      return {WriteStatus::kCreateFailed, ErrnoOf(error)};
    }
    FileIdentity identity;
    int64_t size = 0;
    int error = IdentifyHandle(existing, &identity, &size);
    if (error == 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      wchar_t finalPath[MAX_PATH * 4];
      const DWORD length = GetFinalPathNameByHandleW(existing, finalPath, MAX_PATH * 4, 0);
      if (length > 0 && length < MAX_PATH * 4) target = Utf8Of(finalPath);
    }
    CloseHandle(existing);
    if (error != 0) return {WriteStatus::kCreateFailed, error};
    const WriteStatus image = CheckNotImage(target.c_str(), identity, size, rules, &error);
    if (image != WriteStatus::kWritten) return {image, error};
    if (rules.noClobber) return {WriteStatus::kExists, EEXIST};
    if (attributes & FILE_ATTRIBUTE_READONLY) return {WriteStatus::kCreateFailed, EACCES};
  }
  checkedPath = path;
  return {};
}

namespace {

// Creates the file `name` for writing, only if no file of that name exists:
// its handle, or -1 with the reason in *error (EEXIST where the name is taken).
intptr_t OpenExclusive(const std::string& name, unsigned, int* error) {
  std::wstring wide;
  if (!WidePath(name.c_str(), &wide)) {
    *error = EILSEQ;
    return -1;
  }
  const HANDLE created = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created != INVALID_HANDLE_VALUE) return reinterpret_cast<intptr_t>(created);
  *error = ErrnoOf(GetLastError());
  return -1;
}

}  // namespace

WriteResult NewFile::Write(const unsigned char* bytes, size_t length) {
  while (length > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(HandleOf(handle), bytes, chunk, &written, nullptr) || written == 0) {
      return Fail(WriteStatus::kWriteFailed, ErrnoOf(GetLastError()));
    }
    bytes += written;
    length -= written;
  }
  return {};
}

WriteResult NewFile::Close() {
  const bool flushed = !rules.sync || FlushFileBuffers(HandleOf(handle));
  const DWORD flushError = GetLastError();
  const bool closed = CloseHandle(HandleOf(handle));
  const DWORD closeError = GetLastError();
  handle = -1;
  if (!flushed) return Fail(WriteStatus::kWriteFailed, ErrnoOf(flushError));
  if (!closed) return Fail(WriteStatus::kWriteFailed, ErrnoOf(closeError));
  return {};
}

WriteResult NewFile::Commit() {
  std::wstring from, to;
  WidePath(temporary.c_str(), &from);
  WidePath(target.c_str(), &to);
  const DWORD flags =
      MOVEFILE_WRITE_THROUGH | (rules.noClobber ? 0 : DWORD{MOVEFILE_REPLACE_EXISTING});
  if (!MoveFileExW(from.c_str(), to.c_str(), flags)) {
    const int error = ErrnoOf(GetLastError());
    return Fail(
        error == EEXIST && rules.noClobber ? WriteStatus::kExists : WriteStatus::kCreateFailed,
        error);
  }
  temporary.clear();
  return {};
}

void NewFile::Discard() {
  if (handle != -1) CloseHandle(HandleOf(handle));
  handle = -1;
  if (temporary.empty()) return;
  std::wstring wide;
  if (WidePath(temporary.c_str(), &wide)) DeleteFileW(wide.c_str());
  temporary.clear();
}

#else

WriteResult NewFile::Check(const char* path, const OutputRules& given) {
  Discard();
  rules = given;
  target = path;
  checkedPath.clear();
  struct stat status;
  replacing = lstat(path, &status) == 0;
  if (!replacing && errno != ENOENT) return {WriteStatus::kCreateFailed, errno};
  if (replacing && S_ISLNK(status.st_mode)) {
    // Written through to the link's target, in the target's folder.
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) {
      return {WriteStatus::kCreateFailed, errno == ENOENT ? kDanglingLink : errno};
    }
    target = resolved;
    free(resolved);
    if (stat(target.c_str(), &status) != 0) return {WriteStatus::kCreateFailed, errno};
  }
  if (replacing) {
    if (S_ISDIR(status.st_mode)) return {WriteStatus::kCreateFailed, EISDIR};
    if (!S_ISREG(status.st_mode)) return {WriteStatus::kCreateFailed, kNotRegularFile};
    const FileIdentity identity = {static_cast<uint64_t>(status.st_dev),
                                   static_cast<uint64_t>(status.st_ino)};
    int error = 0;
    const WriteStatus image =
        CheckNotImage(target.c_str(), identity, status.st_size, rules, &error);
    if (image != WriteStatus::kWritten) return {image, error};
    if (rules.noClobber) return {WriteStatus::kExists, EEXIST};
    // Asked, never tried by opening it for writing: that alone copies an
    // overlay's lower file up.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      return {WriteStatus::kCreateFailed, errno};
    }
    mode = status.st_mode & 07777;
  }
  checkedPath = path;
  return {};
}

namespace {

// Creates the file `name` for writing, only if no file of that name exists,
// with the permissions `mode` (0: the umask's): its descriptor, or -1 with
// the reason in *error (EEXIST where the name is taken).
intptr_t OpenExclusive(const std::string& name, unsigned mode, int* error) {
  const int fd =
      open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (mode != 0) fchmod(fd, static_cast<mode_t>(mode));
  return fd;
}

}  // namespace

WriteResult NewFile::Write(const unsigned char* bytes, size_t length) {
  int failures = 0;
  while (length > 0) {
    const ssize_t written = write(static_cast<int>(handle), bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
      continue;
    }
    const int error = written == 0 ? EIO : errno;
    // An interrupted write is tried again, but not for ever.
    if ((error == EINTR || error == EAGAIN) && ++failures < InputFile::kAttempts) continue;
    return Fail(WriteStatus::kWriteFailed, error);
  }
  return {};
}

WriteResult NewFile::Close() {
  const int fd = static_cast<int>(handle);
  const bool flushed = !rules.sync || fsync(fd) == 0;
  const int flushError = errno;
  // Some file systems report a failed write only when the file is closed.
  const bool closed = close(fd) == 0;
  const int closeError = errno;
  handle = -1;
  if (!flushed) return Fail(WriteStatus::kWriteFailed, flushError);
  if (!closed) return Fail(WriteStatus::kWriteFailed, closeError);
  return {};
}

WriteResult NewFile::Commit() {
  if (!rules.noClobber) {
    if (rename(temporary.c_str(), target.c_str()) != 0) {
      return Fail(WriteStatus::kCreateFailed, errno);
    }
    temporary.clear();
    return {};
  }
  // A file that appeared since the check is not replaced: a hard link fails
  // where the name is taken, and the temporary name then goes.
  if (link(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    return Fail(error == EEXIST ? WriteStatus::kExists : WriteStatus::kCreateFailed, error);
  }
  unlink(temporary.c_str());
  temporary.clear();
  return {};
}

void NewFile::Discard() {
  if (handle != -1) close(static_cast<int>(handle));
  handle = -1;
  if (!temporary.empty()) unlink(temporary.c_str());
  temporary.clear();
}

#endif

#ifdef _WIN32

int CheckFolder(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return EILSEQ;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOf(GetLastError());
  // A folder's read-only attribute does not keep files from being made in it.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

#else

int CheckFolder(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  return faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

#endif

WriteResult NewFile::Create(const char* path, const OutputRules& given) {
  if (checkedPath.empty() || checkedPath != path) {
    const WriteResult result = Check(path, given);
    if (!result.ok()) return result;
  }
  checkedPath.clear();
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = TemporaryFor(target, attempt);
    int error = 0;
    // A replaced file keeps its permissions; a new one gets the umask's.
    handle = OpenExclusive(name, replacing ? mode : 0, &error);
    if (handle != -1) {
      temporary = name;
      return {};
    }
    if (error != EEXIST) return {WriteStatus::kCreateFailed, error};
  }
  return {WriteStatus::kCreateFailed, EEXIST};
}

WriteResult NewFile::WriteAll(const char* path, const unsigned char* bytes, size_t length,
                              const OutputRules& given) {
  WriteResult result = Create(path, given);
  if (result.ok()) result = Write(bytes, length);
  if (result.ok()) result = Close();
  if (result.ok()) result = Commit();
  return result;
}

}  // namespace sys

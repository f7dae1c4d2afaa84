#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/auxv.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "sys/calls.h"
#include "sys/new_file.h"
#include "sys/new_file_internal.h"

namespace sys {

bool FillFromSystem(unsigned char* bytes, size_t count) { return getentropy(bytes, count) == 0; }

namespace {

// The one temporary file that SIGINT, SIGTERM and SIGHUP remove, kept ready
// for the handler: the folder's descriptor and the name. While it is being
// created or renamed, a signal waits until the call has returned, so that
// the handler never removes a name that is not the run's or no longer is.
enum : int { kNone, kCreating, kCreated, kRenaming, kInstalling };
struct Kept {
  volatile sig_atomic_t state = kNone;
  volatile sig_atomic_t pending = 0;  // a signal that came while creating or renaming
  int folder = -1;
  char name[NAME_MAX + 1] = {};
};
Kept kept;

void EndBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void OnSignal(int signal) {
  if (kept.state == kCreating || kept.state == kRenaming || kept.state == kInstalling) {
    kept.pending = signal;
    return;
  }
  if (kept.state == kCreated) unlinkat(kept.folder, kept.name, 0);
  EndBySignal(signal);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Each handler is set and the caller's action learnt in one call; a signal
  // that comes before the caller's action is known waits for it.
  kept.state = kInstalling;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action = {}, caller;
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(signal, &action, &caller) != 0 || caller.sa_handler != SIG_IGN) continue;
    // A signal the caller ignores (nohup's SIGHUP) stays ignored, and one
    // that came meanwhile is ignored too.
    sigaction(signal, &caller, nullptr);
    if (kept.pending == signal) kept.pending = 0;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  kept.state = kNone;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (kept.pending != 0) EndBySignal(kept.pending);
}

// Moves the kept file to `state`, then ends the process if a signal waited.
void Settle(int state) {
  kept.state = state;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (kept.pending == 0) return;
  if (state == kCreated) unlinkat(kept.folder, kept.name, 0);
  EndBySignal(kept.pending);
}

int FolderFd(const Folder& folder) { return static_cast<int>(folder.Handle()); }

// The effective user: on Linux as the kernel handed it to the process at its
// start (the commands never change it), which costs no call.
uid_t EffectiveUser() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  errno = 0;
  const unsigned long user = getauxval(AT_EUID);
  if (user != 0 || errno == 0) return static_cast<uid_t>(user);
#endif
  return geteuid();
}

// The process's umask, asked once: the commands never change their own.
mode_t Umask() {
  static const mode_t mask = [] {
    const mode_t current = umask(022);
    umask(current);
    return current;
  }();
  return mask;
}

}  // namespace

WriteResult NewFile::Check(const Folder& in, const char* name, const OutputRules& given) {
  if (const int error = Begin(in, name, given)) return {WriteStatus::kCreateFailed, error, "", 0};
  struct stat status;
  // A link is followed by hand, each step against the folder it lies in, so
  // that the file checked is the file replaced.
  for (int links = 0;; ++links) {
    if (Planned(Call::kStat) != 0 ||
        fstatat(FolderFd(*folder), target.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return {WriteStatus::kCreateFailed, errno, "", 0};
      if (links > 0) return {WriteStatus::kCreateFailed, kDanglingLink, "", 0};
      break;
    }
    if (!S_ISLNK(status.st_mode)) {
      replacing = true;
      break;
    }
    if (links == 40) return {WriteStatus::kCreateFailed, ELOOP, "", 0};
    char text[PATH_MAX];
    const ssize_t length = readlinkat(FolderFd(*folder), target.c_str(), text, sizeof text);
    if (length < 0) return {WriteStatus::kCreateFailed, errno, "", 0};
    if (static_cast<size_t>(length) == sizeof text) {
      return {WriteStatus::kCreateFailed, ENAMETOOLONG, "", 0};
    }
    const std::string link(text, static_cast<size_t>(length));
    const size_t start = NameStart(link);
    if (start == link.size()) return {WriteStatus::kCreateFailed, EISDIR, "", 0};
    if (start > 0) {
      // The link's target lies in a folder of its own, held from here on.
      Folder next;
      if (const int error = next.OpenIn(*folder, link.substr(0, start).c_str())) {
        return {WriteStatus::kCreateFailed, error == ENOENT ? kDanglingLink : error, "", 0};
      }
      own = std::move(next);
      folder = &own;
    }
    target = link.substr(start);
  }
  if (replacing) {
    if (S_ISDIR(status.st_mode)) return {WriteStatus::kCreateFailed, EISDIR, "", 0};
    if (!S_ISREG(status.st_mode)) return {WriteStatus::kCreateFailed, kNotRegularFile, "", 0};
    replaced = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
    int error = 0;
    const WriteStatus image =
        CheckNotImage(*folder, target.c_str(), replaced, status.st_size, rules, &error);
    if (image != WriteStatus::kWritten) return {image, error, "", 0};
    if (rules.noClobber) return {WriteStatus::kExists, EEXIST, "", 0};
    // The user's own file answers from its mode: an access list's owner
    // entry is the owner's mode bits, and the superuser may write any. Only
    // another's file is asked of the system, never tried by opening it for
    // writing: that alone copies an overlay's lower file up.
    static const uid_t user = EffectiveUser();
    if (status.st_uid == user) {
      if (user != 0 && (status.st_mode & S_IWUSR) == 0) {
        return {WriteStatus::kCreateFailed, EACCES, "", 0};
      }
    } else if (faccessat(FolderFd(*folder), target.c_str(), W_OK, AT_EACCESS) != 0) {
      return {WriteStatus::kCreateFailed, errno, "", 0};
    }
    // Its permissions, but never set-user-ID, set-group-ID or sticky: the
    // new file is the writer's, not the old owner's.
    mode = status.st_mode & 0777;
  }
  checked = true;
  return {};
}

WriteResult NewFile::MakeTemporary() {
  InstallHandlers();
  const bool keep = kept.state == kNone;
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = TemporaryFor(target);
    if (keep) {
      kept.folder = FolderFd(*folder);
      std::snprintf(kept.name, sizeof kept.name, "%s", candidate.c_str());
      kept.state = kCreating;
    }
    // Created with the permissions it is to have; the umask narrows them,
    // and only then are they set again.
    const int fd = Planned(Call::kCreate) != 0
                       ? -1
                       : openat(FolderFd(*folder), candidate.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                static_cast<mode_t>(mode));
    const int error = errno;
    if (fd >= 0) temporary = candidate;
    if (keep) Settle(fd >= 0 ? kCreated : kNone);
    if (fd >= 0) {
      handle = fd;
      if (replacing && (mode & Umask()) != 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        return Fail(WriteStatus::kCreateFailed, errno);
      }
      return {};
    }
    if (error != EEXIST) return {WriteStatus::kCreateFailed, error, "", 0};
  }
  return {WriteStatus::kCreateFailed, EEXIST, "", 0};
}

WriteResult NewFile::Write(const unsigned char* bytes, size_t length) {
  int failures = 0;
  while (length > 0) {
    const ssize_t written =
        Planned(Call::kWrite) != 0 ? -1 : write(static_cast<int>(handle), bytes, length);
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

WriteResult NewFile::WriteAt(int64_t position, const unsigned char* bytes, size_t length) {
  int failures = 0;
  while (length > 0) {
    const ssize_t written =
        Planned(Call::kWrite) != 0
            ? -1
            : pwrite(static_cast<int>(handle), bytes, length, static_cast<off_t>(position));
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
      position += written;
      continue;
    }
    const int error = written == 0 ? EIO : errno;
    if ((error == EINTR || error == EAGAIN) && ++failures < InputFile::kAttempts) continue;
    return Fail(WriteStatus::kWriteFailed, error);
  }
  return {};
}

namespace {

// Copies [*from, end) of `in` into `out` at the same places by the kernel:
// the bytes copied (advancing *from), 0 where the source has ended, or -1
// with errno set (ENOSYS where the system has no such copy).
ssize_t KernelCopy(int in, int out, int64_t* from, int64_t end) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  off_t inAt = static_cast<off_t>(*from), outAt = static_cast<off_t>(*from);
  const ssize_t copied =
      Planned(Call::kWrite) != 0
          ? -1
          : copy_file_range(in, &inAt, out, &outAt, static_cast<size_t>(end - *from), 0);
  if (copied > 0) *from += copied;
  return copied;
#else
  (void)in, (void)out, (void)from, (void)end;
  errno = ENOSYS;
  return -1;
#endif
}

// Where the data of `in` that `at` or what follows it holds lies, [*data,
// *end), as the file system knows it; false where nothing but a hole
// follows. Without word of holes, all of the rest is data.
bool NextData(int in, int64_t at, int64_t size, int64_t* data, int64_t* end) {
  *data = at;
  *end = size;
#ifdef SEEK_DATA
  const off_t found = lseek(in, static_cast<off_t>(at), SEEK_DATA);
  if (found < 0 && errno == ENXIO) return false;
  if (found >= 0) *data = found;
  const off_t hole = lseek(in, static_cast<off_t>(*data), SEEK_HOLE);
  if (hole >= 0 && hole < size) *end = hole;
#else
  (void)in;
#endif
  return *data < size;
}

}  // namespace

WriteResult NewFile::CopyFrom(InputFile& source, int64_t size) {
  const int out = static_cast<int>(handle);
  const int in = source.Descriptor();
  // The whole length first: what no piece of data fills stays a hole.
  if (Planned(Call::kWrite) != 0 || ftruncate(out, static_cast<off_t>(size)) != 0) {
    return Fail(WriteStatus::kWriteFailed, errno);
  }
  bool kernel = true;  // until the kernel refuses a copy by range
  std::unique_ptr<unsigned char[]> piece;
  int64_t data = 0, end = 0;
  for (int64_t at = 0; at < size && NextData(in, at, size, &data, &end); at = end) {
    int failures = 0;
    int64_t from = data;
    while (kernel && from < end) {
      const ssize_t copied = KernelCopy(in, out, &from, end);
      if (copied > 0) continue;
      // Nothing more where the file had more: it has shrunk since it was opened.
      if (copied == 0) return Fail(WriteStatus::kWriteFailed, kFileChanged);
      const int error = errno;
      if ((error == EINTR || error == EAGAIN) && ++failures < InputFile::kAttempts) continue;
      // Across file systems, or where the system has no such copy: by reads and writes.
      if (error != EXDEV && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP &&
          error != EPERM && error != EBADF) {
        return Fail(WriteStatus::kWriteFailed, error);
      }
      kernel = false;
    }
    if (from < end) {
      const WriteResult copied = CopyThroughMemory(source, from, end, &piece);
      if (!copied.ok()) return copied;
    }
  }
  return {};
}

WriteResult NewFile::Close() {
  const int fd = static_cast<int>(handle);
  const bool flushed = !rules.sync || (Planned(Call::kSync) == 0 && fsync(fd) == 0);
  const int flushError = errno;
  // Some file systems report a failed write only when the file is closed.
  bool closed = close(fd) == 0;
  if (Planned(Call::kClose) != 0) closed = false;
  const int closeError = errno;
  handle = -1;
  if (!flushed) return Fail(WriteStatus::kWriteFailed, flushError);
  if (!closed) return Fail(WriteStatus::kWriteFailed, closeError);
  return {};
}

int NewFile::CommitWithoutReplacing() {
  const int dir = FolderFd(*folder);
#ifdef RENAME_NOREPLACE
  if (Planned(Call::kRename) == 0 &&
      renameat2(dir, temporary.c_str(), dir, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
  // A hard link fails where the name is taken; the temporary name then goes.
  if (Planned(Call::kLink) == 0 && linkat(dir, temporary.c_str(), dir, target.c_str(), 0) == 0) {
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return errno;
  // No link either (vfat, exFAT, some FUSE file systems): the bytes are
  // copied into the name, created exclusively, so no file that existed is
  // touched; whatever fails, the new file goes again.
  const int out =
      openat(dir, target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
             static_cast<mode_t>(mode));
  if (out < 0) return errno;
  int error = 0;
  const int in = openat(dir, temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) error = errno;
  const std::unique_ptr<unsigned char[]> piece(new unsigned char[64 << 10]);
  while (error == 0) {
    const ssize_t got = read(in, piece.get(), 64 << 10);
    if (got == 0) break;
    if (got < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    const unsigned char* from = piece.get();
    for (ssize_t left = got; left > 0 && error == 0;) {
      const ssize_t put = write(out, from, static_cast<size_t>(left));
      if (put > 0) {
        from += put;
        left -= put;
      } else if (put == 0 || errno != EINTR) {
        error = put == 0 ? EIO : errno;
      }
    }
  }
  if (in >= 0) close(in);
  if (error == 0 && replacing && (mode & Umask()) != 0 &&
      fchmod(out, static_cast<mode_t>(mode)) != 0) {
    error = errno;
  }
  if (error == 0 && rules.sync && fsync(out) != 0) error = errno;
  if (close(out) != 0 && error == 0) error = errno;
  if (error != 0) unlinkat(dir, target.c_str(), 0);
  return error;
}

WriteResult NewFile::Commit() {
  const bool keep = kept.state == kCreated && temporary == kept.name;
  // A signal now waits for the rename, which either moves the temporary
  // name away or leaves it to be removed.
  if (keep) kept.state = kRenaming;
  const int dir = FolderFd(*folder);
  int error = 0;
  if (!rules.noClobber) {
    if (Planned(Call::kRename) != 0 || renameat(dir, temporary.c_str(), dir, target.c_str()) != 0) {
      error = errno;
    }
  } else {
    error = CommitWithoutReplacing();
  }
  if (error != 0) {
    if (keep) Settle(kCreated);
    return Fail(
        error == EEXIST && rules.noClobber ? WriteStatus::kExists : WriteStatus::kCreateFailed,
        error);
  }
  WriteResult result;
  // Where the name was linked or copied, the temporary name is left over.
  if (rules.noClobber &&
      (Planned(Call::kUnlink) != 0 || unlinkat(dir, temporary.c_str(), 0) != 0) &&
      errno != ENOENT) {
    result.leftError = errno;
    result.left = temporary;
  }
  temporary.clear();
  checked = false;
  if (keep) Settle(kNone);
  if (rules.sync) result.error = folder->Sync();
  return result;
}

int NewFile::Discard() {
  if (handle != -1) close(static_cast<int>(handle));
  handle = -1;
  if (temporary.empty()) return 0;
  const bool removed =
      Planned(Call::kUnlink) == 0 && unlinkat(FolderFd(*folder), temporary.c_str(), 0) == 0;
  const int error = removed || errno == ENOENT ? 0 : errno;
  if (kept.state == kCreated && temporary == kept.name) kept.state = kNone;
  temporary.clear();
  return error;
}

}  // namespace sys

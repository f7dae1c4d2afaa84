// Before any header: the C runtime declares rand_s, which asks the system's
// generator, only when this is defined as stdlib.h is first read.
#ifdef _WIN32
#define _CRT_RAND_S
#endif

#include "sys/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>

#include <atomic>

#include "sys/wide_names.h"
#else
#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sys/calls.h"

namespace sys {
namespace {

// Attempts at an exclusive name before giving up; a clash of random names is
// already rare.
constexpr unsigned kNameAttempts = 100;
// A temporary file's name keeps at most this much of the output's, so that
// it stays within the 255 bytes that file systems allow a name.
constexpr size_t kNameKept = 200;

RandomSource randomSource = nullptr;

void SystemRandom(unsigned char* bytes, size_t count) {
  // Where the system cannot say, the names still differ from run to run;
  // safety does not depend on them, the exclusive create sees to that.
  static unsigned counter = 0;
  bool filled = false;
#ifdef _WIN32
  filled = true;
  for (size_t i = 0; i < count && filled; ++i) {
    unsigned value = 0;
    filled = rand_s(&value) == 0;
    bytes[i] = static_cast<unsigned char>(value);
  }
#else
  filled = getentropy(bytes, count) == 0;
#endif
  if (filled) return;
  const auto seed = reinterpret_cast<uintptr_t>(&counter) ^ ++counter * 0x9E3779B9u;
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i % 8 * 8));
}

// 64 bits for the next temporary name: the system's randomness, asked once a
// process, drawn out by SplitMix64, so that a run of many outputs makes one
// call for them all and the names still cannot be foreseen.
uint64_t NextRandom() {
  static uint64_t state = [] {
    uint64_t seed = 0;
    SystemRandom(reinterpret_cast<unsigned char*>(&seed), sizeof seed);
    return seed;
  }();
  uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// The temporary file for the output `name`, beside it:
// ".NAME.XXXXXXXXXXXXXXXX.tmp", which no cut file's name can be (they have
// no dot), and which says what it was to become.
std::string TemporaryFor(const std::string& name) {
  unsigned char bytes[8];
  if (randomSource != nullptr) {
    randomSource(bytes, sizeof bytes);
  } else {
    const uint64_t random = NextRandom();
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(random >> (8 * i));
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string random;
  for (const unsigned char byte : bytes) {
    random += kDigits[byte >> 4];
    random += kDigits[byte & 15];
  }
  // Appended piece by piece: GCC 12 takes "." + string for an overlapping
  // copy when it optimises (a false -Wrestrict).
  std::string temporary = ".";
  temporary.append(name, 0, kNameKept);
  temporary += '.';
  temporary += random;
  temporary += ".tmp";
  return temporary;
}

// What the existing regular file `name` in `folder`, which `identity` and
// `size` describe, is to the image: kWritten for none of it, kIsImage,
// kHoldsImage, or kCreateFailed with *error when the question cannot be
// answered.
WriteStatus CheckNotImage(const Folder& folder, const char* name, const FileIdentity& identity,
                          int64_t size, const OutputRules& rules, int* error) {
  ByteSource* image = rules.image;
  if (image == nullptr) return WriteStatus::kWritten;
  if (identity == image->Identity()) return WriteStatus::kIsImage;
  if (!rules.compareBytes || size != image->Size()) return WriteStatus::kWritten;
  InputFile existing;
  *error = existing.OpenIn(folder, name);
  if (*error != 0) return WriteStatus::kCreateFailed;
  if (existing.Identity() == image->Identity()) return WriteStatus::kIsImage;
  // The same bytes may be the image itself, seen through a view that shows
  // another identity (a bindfs view, an overlay's lower folder).
  if (SameBytes(existing, *image, error)) return WriteStatus::kHoldsImage;
  return *error != 0 ? WriteStatus::kCreateFailed : WriteStatus::kWritten;
}

#ifdef _WIN32

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The temporary file that a console's Ctrl-C or close removes. The handler
// runs on a thread of its own: it marks the file for deletion by its
// handle, and the system removes it as the process ends.
std::atomic<HANDLE> kept{INVALID_HANDLE_VALUE};

BOOL WINAPI OnConsoleEvent(DWORD) {
  const HANDLE file = kept.load();
  if (file != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  }
  return FALSE;  // the default handler ends the process
}

void Keep(HANDLE file) {
  static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  (void)installed;
  kept.store(file);
}

#else

// The one temporary file that SIGINT, SIGTERM and SIGHUP remove, kept ready
// for the handler: the folder's descriptor and the name. While it is being
// created or renamed, a signal waits until the call has returned, so that
// the handler never removes a name that is not the run's or no longer is.
enum : int { kNone, kCreating, kCreated, kRenaming };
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
  if (kept.state == kCreating || kept.state == kRenaming) {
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
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action;
    // A signal the caller ignores (nohup's SIGHUP) stays ignored.
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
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

// The process's umask, asked once: the commands never change their own.
mode_t Umask() {
  static const mode_t mask = [] {
    const mode_t current = umask(022);
    umask(current);
    return current;
  }();
  return mask;
}

#endif

}  // namespace

void SetRandomSource(RandomSource fill) { randomSource = fill; }

WriteResult NewFile::Fail(WriteStatus status, int error) {
  WriteResult result{status, error, "", 0};
  const std::string name = temporary;
  result.leftError = Discard();
  if (result.leftError != 0) result.left = name;
  return result;
}

bool NewFile::Replaces(FileIdentity* identity) const {
  if (checked && replacing) *identity = replaced;
  return checked && replacing;
}

WriteResult NewFile::Check(const char* path, const OutputRules& given) {
  Discard();
  checked = false;
  const std::string whole = path;
  const size_t start = NameStart(whole);
  // The folder is opened once for a path, however often it is checked.
  if (whole != askedPath || !pathFolder.IsOpen()) {
    askedPath.clear();
    int error = pathFolder.Open(whole.substr(0, start).c_str());
    if (error == 0) error = pathFolder.CheckWritable();
    if (error != 0) {
      pathFolder.Close();
      return {WriteStatus::kCreateFailed, error, "", 0};
    }
  }
  WriteResult result = Check(pathFolder, whole.substr(start).c_str(), given);
  askedPath = whole;
  return result;
}

WriteResult NewFile::Create(const char* path, const OutputRules& given) {
  if (!checked || askedPath != path) {
    const WriteResult result = Check(path, given);
    if (!result.ok()) return result;
  }
  return MakeTemporary();
}

WriteResult NewFile::Create(const Folder& in, const char* name, const OutputRules& given) {
  if (!checked || asked != &in || askedName != name || !askedPath.empty()) {
    const WriteResult result = Check(in, name, given);
    if (!result.ok()) return result;
  }
  return MakeTemporary();
}

int NewFile::Begin(const Folder& in, const char* name, const OutputRules& given) {
  Discard();
  rules = given;
  asked = folder = &in;
  askedName = target = name;
  askedPath.clear();
  checked = false;
  replacing = false;
  mode = 0666;
  return target.empty() ? ENOENT : 0;
}

WriteResult NewFile::WriteAll(const Folder& in, const char* name, const unsigned char* bytes,
                              size_t length, const OutputRules& given) {
  WriteResult result = Create(in, name, given);
  if (result.ok()) result = Write(bytes, length);
  if (result.ok()) result = Close();
  if (result.ok()) result = Commit();
  return result;
}

WriteResult NewFile::CopyThroughMemory(InputFile& source, int64_t from, int64_t end,
                                       std::unique_ptr<unsigned char[]>* piece) {
  constexpr int32_t kPiece = 1 << 20;
  if (!*piece) piece->reset(new unsigned char[kPiece]);
  while (from < end) {
    const auto want = static_cast<int32_t>(std::min<int64_t>(kPiece, end - from));
    int error = 0;
    const int32_t got = source.ReadAt(from, piece->get(), want, &error);
    if (got < want) return Fail(WriteStatus::kWriteFailed, error != 0 ? error : kFileChanged);
    const WriteResult written = WriteAt(from, piece->get(), static_cast<size_t>(got));
    if (!written.ok()) return written;
    from += got;
  }
  return {};
}

#ifdef _WIN32

WriteResult NewFile::Check(const Folder& in, const char* name, const OutputRules& given) {
  if (const int error = Begin(in, name, given)) return {WriteStatus::kCreateFailed, error, "", 0};
  // A final path takes "." and ".." as they are, not as the folders they name.
  if (target == "." || target == "..") return {WriteStatus::kCreateFailed, EISDIR, "", 0};
  std::wstring wide;
  if (!WidePath((in.Prefix() + target).c_str(), &wide)) {
    return {WriteStatus::kCreateFailed, EILSEQ, "", 0};
  }
  if (const int error = Planned(Call::kStat)) return {WriteStatus::kCreateFailed, error, "", 0};
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  replacing = attributes != INVALID_FILE_ATTRIBUTES;
  if (!replacing) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return {WriteStatus::kCreateFailed, ErrnoOf(error), "", 0};
  } else {
    // Opened for nothing but its attributes, following a link to its target.
    const HANDLE existing =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (link && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
        return {WriteStatus::kCreateFailed, kDanglingLink, "", 0};
      }
      return {WriteStatus::kCreateFailed, ErrnoOf(error), "", 0};
    }
    int64_t size = 0;
    int error = IdentifyHandle(existing, &replaced, &size);
    std::string finalPath;
    if (error == 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      wchar_t final[MAX_PATH * 4];
      const DWORD length = GetFinalPathNameByHandleW(existing, final, MAX_PATH * 4, 0);
      if (length > 0 && length < MAX_PATH * 4) finalPath = Utf8Of(final);
    }
    CloseHandle(existing);
    if (error != 0) return {WriteStatus::kCreateFailed, error, "", 0};
    if (!finalPath.empty()) {
      // Written through to the link's target, in a folder held of its own.
      const size_t start = NameStart(finalPath);
      error = own.Open(finalPath.substr(0, start).c_str());
      if (error != 0) return {WriteStatus::kCreateFailed, error, "", 0};
      folder = &own;
      target = finalPath.substr(start);
    }
    const WriteStatus image = CheckNotImage(*folder, target.c_str(), replaced, size, rules, &error);
    if (image != WriteStatus::kWritten) return {image, error, "", 0};
    if (rules.noClobber) return {WriteStatus::kExists, EEXIST, "", 0};
    if (attributes & FILE_ATTRIBUTE_READONLY) return {WriteStatus::kCreateFailed, EACCES, "", 0};
  }
  checked = true;
  return {};
}

WriteResult NewFile::MakeTemporary() {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = TemporaryFor(target);
    std::wstring wide;
    if (!WidePath((folder->Prefix() + candidate).c_str(), &wide)) {
      return {WriteStatus::kCreateFailed, EILSEQ, "", 0};
    }
    if (const int error = Planned(Call::kCreate)) {
      if (error == EEXIST) continue;
      return {WriteStatus::kCreateFailed, error, "", 0};
    }
    // DELETE access and FILE_SHARE_DELETE, so that the console handler can
    // mark it for deletion by its handle.
    const HANDLE created = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
      handle = reinterpret_cast<intptr_t>(created);
      temporary = candidate;
      Keep(created);
      return {};
    }
    const int error = ErrnoOf(GetLastError());
    if (error != EEXIST) return {WriteStatus::kCreateFailed, error, "", 0};
  }
  return {WriteStatus::kCreateFailed, EEXIST, "", 0};
}

WriteResult NewFile::Write(const unsigned char* bytes, size_t length) {
  while (length > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
    DWORD written = 0;
    if (const int error = Planned(Call::kWrite)) return Fail(WriteStatus::kWriteFailed, error);
    if (!WriteFile(HandleOf(handle), bytes, chunk, &written, nullptr) || written == 0) {
      return Fail(WriteStatus::kWriteFailed, ErrnoOf(GetLastError()));
    }
    bytes += written;
    length -= written;
  }
  return {};
}

WriteResult NewFile::WriteAt(int64_t position, const unsigned char* bytes, size_t length) {
  while (length > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
    DWORD written = 0;
    if (const int error = Planned(Call::kWrite)) return Fail(WriteStatus::kWriteFailed, error);
    if (!WriteFile(HandleOf(handle), bytes, chunk, &written, &at) || written == 0) {
      return Fail(WriteStatus::kWriteFailed, ErrnoOf(GetLastError()));
    }
    bytes += written;
    length -= written;
    position += written;
  }
  return {};
}

// Windows has no copy that a program asks of the kernel by range: the bytes
// go through a piece of memory, in order.
WriteResult NewFile::CopyFrom(InputFile& source, int64_t size) {
  std::unique_ptr<unsigned char[]> piece;
  return CopyThroughMemory(source, 0, size, &piece);
}

WriteResult NewFile::Close() {
  const int syncPlanned = rules.sync ? Planned(Call::kSync) : 0;
  const bool flushed = !rules.sync || (syncPlanned == 0 && FlushFileBuffers(HandleOf(handle)));
  const int flushError = syncPlanned != 0 ? syncPlanned : ErrnoOf(GetLastError());
  kept.store(INVALID_HANDLE_VALUE);
  bool closed = CloseHandle(HandleOf(handle));
  int closeError = ErrnoOf(GetLastError());
  if (const int error = Planned(Call::kClose)) {
    closed = false;
    closeError = error;
  }
  handle = -1;
  if (!flushed) return Fail(WriteStatus::kWriteFailed, flushError);
  if (!closed) return Fail(WriteStatus::kWriteFailed, closeError);
  return {};
}

WriteResult NewFile::Commit() {
  std::wstring from, to;
  WidePath((folder->Prefix() + temporary).c_str(), &from);
  WidePath((folder->Prefix() + target).c_str(), &to);
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file.
  const DWORD flags =
      MOVEFILE_WRITE_THROUGH | (rules.noClobber ? 0 : DWORD{MOVEFILE_REPLACE_EXISTING});
  const int planned = Planned(Call::kRename);
  if (planned != 0 || !MoveFileExW(from.c_str(), to.c_str(), flags)) {
    const int error = planned != 0 ? planned : ErrnoOf(GetLastError());
    return Fail(
        error == EEXIST && rules.noClobber ? WriteStatus::kExists : WriteStatus::kCreateFailed,
        error);
  }
  temporary.clear();
  checked = false;
  return {};
}

int NewFile::Discard() {
  if (handle != -1) {
    kept.store(INVALID_HANDLE_VALUE);
    CloseHandle(HandleOf(handle));
  }
  handle = -1;
  if (temporary.empty()) return 0;
  std::wstring wide;
  int error = 0;
  if (const int planned = Planned(Call::kUnlink)) {
    error = planned;
  } else if (WidePath((folder->Prefix() + temporary).c_str(), &wide) &&
             !DeleteFileW(wide.c_str())) {
    const DWORD reason = GetLastError();
    if (reason != ERROR_FILE_NOT_FOUND) error = ErrnoOf(reason);
  }
  temporary.clear();
  return error;
}

#else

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
    static const uid_t user = geteuid();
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

#endif

}  // namespace sys

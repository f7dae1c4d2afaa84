// Before any header: the C runtime declares rand_s, which asks the system's
// generator, only when this is defined as stdlib.h is first read.
#define _CRT_RAND_S

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "sys/calls.h"
#include "sys/new_file.h"
#include "sys/new_file_internal.h"
#include "sys/wide_names.h"

namespace sys {

// Each byte costs one rand_s call, of which the low eight bits are kept, so the 8-byte seed that
// NextRandom asks for takes eight calls. The loop stops at the first failure and leaves the later
// bytes unset; a caller that gets false must fill the whole buffer itself, as SystemRandom does.
bool FillFromSystem(unsigned char* bytes, size_t count) {
  bool filled = true;
  for (size_t i = 0; i < count && filled; ++i) {
    unsigned value = 0;
    filled = rand_s(&value) == 0;
    bytes[i] = static_cast<unsigned char>(value);
  }
  return filled;
}

namespace {

// NewFile holds its handle as an integer, so that the shared header needs no windows.h; the -1 it
// uses for none has the same bits as INVALID_HANDLE_VALUE.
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
  // The static registers the handler once a process, before the first handle is stored; later
  // calls only swap the handle. There is one slot, so the newest temporary file takes the place of
  // an earlier one.
  static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  (void)installed;
  kept.store(file);
}

}  // namespace

WriteResult NewFile::Check(const Folder& in, const char* name, const OutputRules& given) {
  if (const int error = Begin(in, name, given)) return {WriteStatus::kCreateFailed, error, "", 0};
  // A final path takes "." and ".." as they are, not as the folders they name.
  if (target == "." || target == "..") return {WriteStatus::kCreateFailed, EISDIR, "", 0};
  std::wstring wide;
  if (!WidePath((in.Prefix() + target).c_str(), &wide)) {
    return {WriteStatus::kCreateFailed, EILSEQ, "", 0};
  }
  if (const int error = Planned(Call::kStat)) return {WriteStatus::kCreateFailed, error, "", 0};
  // This call does not follow links: a dangling link still has attributes, counts as existing, and
  // is only found out by the open below.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  replacing = attributes != INVALID_FILE_ATTRIBUTES;
  if (!replacing) {
    const DWORD error = GetLastError();
    // Only a missing file means that the name is free. A missing folder gives another code and is
    // refused.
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
    // The handle has followed any link, so identity and size are the target's, not the link's.
    int error = IdentifyHandle(existing, &replaced, &size);
    std::string finalPath;
    if (error == 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      wchar_t final[MAX_PATH * 4];
      const DWORD length = GetFinalPathNameByHandleW(existing, final, MAX_PATH * 4, 0);
      // When the buffer is too small the call returns the size it needs, so a length of 1040 (260
      // * 4) or more means that there is no path to read.
      if (length > 0 && length < MAX_PATH * 4) finalPath = Utf8Of(final);
    }
    CloseHandle(existing);
    if (error != 0) return {WriteStatus::kCreateFailed, error, "", 0};
    if (!finalPath.empty()) {
      // Written through to the link's target, in a folder held of its own.
      const size_t start = NameStart(finalPath);
      error = own.Open(finalPath.substr(0, start).c_str());
      if (error != 0) return {WriteStatus::kCreateFailed, error, "", 0};
      // Folder and name change together: the temporary file is then made beside the link's target,
      // and the rename stays within one folder.
      folder = &own;
      target = finalPath.substr(start);
    }
    // The image is looked for before noClobber is, so an output that is the image reports kIsImage
    // rather than kExists.
    const WriteStatus image = CheckNotImage(*folder, target.c_str(), replaced, size, rules, &error);
    if (image != WriteStatus::kWritten) return {image, error, "", 0};
    if (rules.noClobber) return {WriteStatus::kExists, EEXIST, "", 0};
    if (attributes & FILE_ATTRIBUTE_READONLY) return {WriteStatus::kCreateFailed, EACCES, "", 0};
  }
  // Begin cleared this, and every refusal above returns before it is set, so Create repeats the
  // checks after a failed one.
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
      // A planned clash uses up an attempt just as a real one does; any other error ends the loop
      // at once.
      if (error == EEXIST) continue;
      return {WriteStatus::kCreateFailed, error, "", 0};
    }
    // DELETE access and FILE_SHARE_DELETE, so that the console handler can
    // mark it for deletion by its handle.
    const HANDLE created = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // From here Discard can undo the creation. The handle shares neither reading nor writing, so
    // the file can be read back only after Close.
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
    // WriteFile counts in 32 bits, and a length of 4 GiB would be cut to 0. With pieces of at most
    // 1 GiB, 3 GiB takes at least three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
    DWORD written = 0;
    if (const int error = Planned(Call::kWrite)) return Fail(WriteStatus::kWriteFailed, error);
    // A write of nothing counts as a failure, or the loop would never end.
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
    // The position is split into 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    // The handle was not opened for overlapped use, so the call still waits for the write to
    // finish.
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
  // Stays null when `size` is 0; otherwise the first round allocates 1 MiB, which the later rounds
  // reuse.
  std::unique_ptr<unsigned char[]> piece;
  return CopyThroughMemory(source, 0, size, &piece);
}

WriteResult NewFile::Close() {
  const int syncPlanned = rules.sync ? Planned(Call::kSync) : 0;
  const bool flushed = !rules.sync || (syncPlanned == 0 && FlushFileBuffers(HandleOf(handle)));
  // Read before the calls below can overwrite the thread's last error; it means something only
  // where `flushed` is false.
  const int flushError = syncPlanned != 0 ? syncPlanned : ErrnoOf(GetLastError());
  // Withdrawn before the close, because the system may give a closed handle's value to another
  // file, which the handler would then mark.
  kept.store(INVALID_HANDLE_VALUE);
  bool closed = CloseHandle(HandleOf(handle));
  int closeError = ErrnoOf(GetLastError());
  // The real close has already run, so a planned failure changes only the report and leaks no
  // handle.
  if (const int error = Planned(Call::kClose)) {
    closed = false;
    closeError = error;
  }
  // Cleared before either Fail, whose Discard would otherwise close the handle a second time.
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
  // The name has moved away, so the destructor's Discard has nothing left to delete.
  temporary.clear();
  // The output is now a different file from the one checked, so another Create must check again.
  checked = false;
  return {};
}

int NewFile::Discard() {
  if (handle != -1) {
    kept.store(INVALID_HANDLE_VALUE);
    // Closed before the deletion, since a deleted file's name lingers until its last handle is
    // closed.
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
    // A file that is already gone counts as removed.
    if (reason != ERROR_FILE_NOT_FOUND) error = ErrnoOf(reason);
  }
  // Forgotten even where the removal failed, so a second call returns 0; Fail copies the name
  // beforehand to report it.
  temporary.clear();
  return error;
}

}  // namespace sys

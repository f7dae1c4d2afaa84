// The platform floor for files: opening and identifying them, reading by
// position and the texts of the system's reasons. What differs between POSIX
// and Windows is in a file for each (file_posix.cc, file_windows.cc), which
// the build chooses; nothing above this floor asks which system it is.
#ifndef SYS_FILE_H_
#define SYS_FILE_H_

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sys/byte_source.h"

namespace sys {

// Reasons beside the system's error numbers (errno).
// A read came up short of the size the file had when it was opened.
inline constexpr int kFileChanged = -1;
// The name reaches something other than a regular file or a directory: a
// FIFO, a device, a socket. Only a regular file can hold an image or a cut.
inline constexpr int kNotRegularFile = -2;
// The name is a symbolic link to nothing: writing through it would create
// a file somewhere else.
inline constexpr int kDanglingLink = -3;

// True where a backslash separates the folders of a path, and so is in no
// file's name: Windows.
#ifdef _WIN32
inline constexpr bool kBackslashSeparates = true;
#else
inline constexpr bool kBackslashSeparates = false;
#endif
// What a folder and a name in it are shown joined by, as the system's own
// programs show them: a backslash on Windows, a slash elsewhere.
inline constexpr const char* kSeparator = kBackslashSeparates ? "\\" : "/";

// The text for an error number or one of the reasons above.
const char* ErrorText(int error);

// Reads the file at `path` (UTF-8 on Windows) from its start to its end by
// plain reads, as a pipe or a FIFO must be read, stopping once it holds more
// than `limit` bytes: 0 and *bytes, or the reason.
int ReadStream(const char* path, int64_t limit, std::vector<uint8_t>* bytes);

// True for the host's denial of a write: no permission, a read-only file system.
inline bool IsDenial(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// A folder opened once, so that every name in it is resolved against the
// folder that was opened, whatever is renamed, removed or linked in its
// place meanwhile. On Windows, where names cannot be resolved against a
// handle, the handle keeps the folder from being renamed or removed while it
// is held, and names are made from its final path.
class Folder {
 public:
  Folder() = default;
  ~Folder() { Close(); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;

  // Opens `path` ("" for the current directory; UTF-8 on Windows). Returns
  // 0, or the reason: ENOENT, ENOTDIR, EACCES, ...
  int Open(const char* path);
  // Opens `path` as `parent` resolves it (an absolute path as it is).
  int OpenIn(const Folder& parent, const char* path);
  // Opens the folder `name` in `parent`, making it first where it is not
  // there (0777 under the umask). A symbolic link there is refused
  // (ELOOP): a folder made for a run's files is the run's own.
  int MakeIn(const Folder& parent, const char* name);
  void Close();
  bool IsOpen() const { return handle != -1; }

  // 0 when the user may create and remove files in it; otherwise the
  // reason (EACCES, EROFS). On Windows always 0: a folder's read-only
  // attribute does not keep files from being made in it.
  int CheckWritable() const;
  // Flushes its entries to the disk, so that a name renamed into it
  // survives a power cut: 0, or the reason. Where the system cannot flush a
  // folder (EINVAL), there is nothing more to do: 0.
  int Sync() const;
  // The names of its entries but "." and "..", in no order: 0, or the reason.
  int List(std::vector<std::string>* names) const;

  // The handle (a descriptor, or a Windows HANDLE); -1 when closed.
  intptr_t Handle() const { return handle; }
  // Windows only: the final path of the folder with a separator at its
  // end, that the names in it are joined to.
  const std::string& Prefix() const { return prefix; }

 private:
  intptr_t handle = -1;
  std::string prefix;
};

// Where the folder part of `path` ends: after its last separator (on
// Windows also a drive's colon), or 0 when it names a file of the current
// directory.
size_t NameStart(const std::string& path);

// A regular file opened read-only through the platform's own handle and read
// by position, so that no read depends on where an earlier one left it, and
// what the file is (a regular file, which one) is asked of the handle.
class InputFile final : public ByteSource {
 public:
  // A failed read of the system, EINTR and EAGAIN among them, is asked
  // again this many times in all before it counts.
  static constexpr int kAttempts = 3;

  InputFile() = default;
  ~InputFile() override { Close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Closes any open file and opens `path` (UTF-8 on Windows) read-only.
  // Returns 0, or the reason: errno, EISDIR for a directory, kNotRegularFile.
  // The open cannot block, whatever the name reaches.
  int Open(const char* path);
  // The same for `name` in `folder`, which must not be a symbolic link.
  int OpenIn(const Folder& folder, const char* name);
  void Close();
  bool IsOpen() const { return fd >= 0; }

  int64_t Size() const override { return size; }
  FileIdentity Identity() const override { return identity; }
  // True when the file is still what Open found: the same file, of the
  // same size, last changed at the same moment; false otherwise, with the
  // reason in *error where it could not be asked.
  bool Unchanged(int* error) const;
  // The file system's word on where data starts (SEEK_DATA), where it keeps
  // holes; `at` where it does not say.
  int64_t DataFrom(int64_t at) const override;
  // The descriptor, for the floor's own copies; -1 when closed.
  int Descriptor() const { return fd; }
  // Fewer bytes than asked only when a read still failed after kAttempts,
  // or the file has shrunk (kFileChanged).
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) override;
  // Reads at most `count` bytes at `position`, which may lie past the size
  // the file had when opened (a /proc file says 0): the bytes read, 0 at its
  // end, or -1 with the reason in *error.
  int32_t ReadPast(int64_t position, unsigned char* buffer, int32_t count, int* error);

 private:
  int fd = -1;
  int64_t size = 0;
  int64_t modified = 0;  // when it last changed, as the system counts time
  // The stretch of data that DataFrom found last: [dataStart, dataEnd).
  mutable int64_t dataStart = 0, dataEnd = 0;
  FileIdentity identity;
};

// Reads the first `size` bytes of `file` into `bytes`, which holds them, in
// pieces that a 32-bit count can ask for; 0, or the reason of the read that
// failed.
int ReadWhole(InputFile& file, int64_t size, unsigned char* bytes);

// Reads `file` whole into *bytes, and on past the size it was opened with
// where it holds more (/proc/self/status says 0), stopping once it holds
// more than `limit` bytes: 0, or the reason.
int ReadToEnd(InputFile& file, int64_t limit, std::vector<uint8_t>* bytes);

// True when the open file `file` holds the bytes of `other`, which is as
// large; false at the first that differs, or with the reason in *error when
// a read fails. Read in small pieces, so that a file which differs early
// costs one read; bytes held in memory are compared in place, and a stretch
// that both say holds no data (a hole of each) is zeros in both, unread.
bool SameBytes(InputFile& file, ByteSource& other, int* error);

// Which file `stream`'s handle reaches; false when it reaches none that can
// be named (a terminal, a pipe that the system gives no identity).
bool IdentityOf(std::FILE* stream, FileIdentity* identity);

}  // namespace sys

#endif  // SYS_FILE_H_

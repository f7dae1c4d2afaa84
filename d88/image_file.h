// The image file as the reader sees it: opened read-only through the
// platform's own handle and read by position, so that no read depends on
// where an earlier one left the file, and what the file is (a regular file,
// which one) is asked of the handle, never of a name.
#ifndef D88_IMAGE_FILE_H_
#define D88_IMAGE_FILE_H_

#include <cstdint>

namespace d88 {

// Which file an open handle reaches, whatever name, link or drive led to it:
// on POSIX the device and inode, on Windows the volume serial number and the
// file index.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const = default;
};

// Reasons beside the system's error numbers (errno).
// A read came up short of the size the file had when it was opened.
inline constexpr int kFileChanged = -1;
// The name reaches something other than a regular file or a directory: a
// FIFO, a device, a socket. Only a regular file can hold an image or a cut.
inline constexpr int kNotRegularFile = -2;

// The text for an error number or one of the reasons above.
const char* ErrorText(int error);

// Opens `name` (UTF-8 on Windows) with the C library's open flags `flags`
// (O_RDONLY, or O_WRONLY | O_CREAT), in binary mode and, on POSIX, without
// blocking, so that a FIFO or a device cannot hold the caller up. Returns the
// descriptor, or -1 with errno set.
int OpenDescriptor(const char* name, int flags);

// Tells which file the open descriptor `fd` reaches and how large it is.
// Returns 0, or the reason: errno, EISDIR for a directory, kNotRegularFile
// for anything else that is not a regular file.
int IdentifyRegularFile(int fd, FileIdentity* identity, int64_t* size);

class ImageFile {
 public:
  // A failed read is asked again this many times in all before it counts.
  static constexpr int kAttempts = 3;

  ImageFile() = default;
  ~ImageFile() { Close(); }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Closes any open file and opens `path` read-only. Returns 0, or the reason
  // it cannot be read as an image: errno, EISDIR for a directory, or
  // kNotRegularFile. The open cannot block, whatever the name reaches.
  int Open(const char* path);
  void Close();
  bool IsOpen() const { return fd >= 0; }

  // The file's size and identity when it was opened; 0 and {} when none is open.
  int64_t Size() const { return size; }
  const FileIdentity& Identity() const { return identity; }

  // Reads `count` bytes at `position`; position + count must not pass Size().
  // Returns the bytes that arrived; fewer than `count` only when a read still
  // failed after kAttempts, or the file has shrunk, and then *error holds the
  // reason (errno, or kFileChanged).
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error);

  // For tests: after `skip` more reads of the system succeed, the next `count`
  // fail with `error`. The switch outlives Open and Close.
  void InjectReadErrors(int skip, int count, int error);

 private:
  // One read of the system: the bytes that arrived, 0 at the end of the
  // file, or -1 with errno set.
  int64_t ReadOnce(int64_t position, unsigned char* buffer, int32_t count);

  int fd = -1;
  int64_t size = 0;
  FileIdentity identity;
  int faultSkip = 0;
  int faultCount = 0;
  int faultError = 0;
};

}  // namespace d88

#endif  // D88_IMAGE_FILE_H_

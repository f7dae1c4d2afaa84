// The narrow view of a file that the image reader reads through: its size,
// which file it is, and reads by position. The real file (sys::InputFile)
// and the tests' fake implement it.
#ifndef SYS_BYTE_SOURCE_H_
#define SYS_BYTE_SOURCE_H_

#include <cstdint>

namespace sys {

// Which file an open handle reaches, whatever name, link or drive led to it:
// on POSIX the device and inode, on Windows the volume serial number and the
// file index.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const = default;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The size when it was opened; reads never pass it.
  virtual int64_t Size() const = 0;
  virtual FileIdentity Identity() const = 0;
  // Reads `count` bytes at `position`; position + count must not pass Size().
  // Returns the bytes that arrived; fewer than `count` only on a failure,
  // whose reason (errno, or sys::kFileChanged) is then in *error.
  virtual int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) = 0;
  // The bytes themselves, Size() of them, where they are held in memory:
  // a reader may then take them in place; nullptr for a file, which is read.
  virtual const unsigned char* Data() const { return nullptr; }
  // Where the next bytes that may be other than zero start, from `at` on:
  // a file's hole before them reads as zeros. `at` itself where that is not
  // known; Size() where nothing but zeros follows.
  virtual int64_t DataFrom(int64_t at) const { return at; }
};

}  // namespace sys

#endif  // SYS_BYTE_SOURCE_H_

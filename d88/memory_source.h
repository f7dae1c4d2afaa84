// Bytes held in memory, served to the reader as a file: a container that a
// command builds before it writes it, read again as the commands read files.
#ifndef D88_MEMORY_SOURCE_H_
#define D88_MEMORY_SOURCE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sys/byte_source.h"

namespace d88 {

class MemorySource final : public sys::ByteSource {
 public:
  // The `length` bytes at `served` must outlive the source. By default they
  // are no file on any volume, never the same file as any; a copy of a file
  // held in memory may take that file's identity.
  MemorySource(const unsigned char* served, size_t length,
               sys::FileIdentity of = {~uint64_t{0}, ~uint64_t{0}})
      : bytes(served), size(length), identity(of) {}

  int64_t Size() const override { return static_cast<int64_t>(size); }
  sys::FileIdentity Identity() const override { return identity; }
  const unsigned char* Data() const override { return bytes; }
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int*) override {
    const auto available = static_cast<int32_t>(std::min<int64_t>(count, Size() - position));
    std::memcpy(buffer, bytes + position, static_cast<size_t>(available));
    return available;
  }

 private:
  const unsigned char* bytes;
  size_t size;
  sys::FileIdentity identity;
};

}  // namespace d88

#endif  // D88_MEMORY_SOURCE_H_

// Bytes held in memory, served to the reader as a file: a container that a
// command builds before it writes it, read again as the commands read files.
#ifndef D88_MEMORY_SOURCE_H_
#define D88_MEMORY_SOURCE_H_

#include <algorithm>
#include <cstring>
#include <vector>

#include "sys/byte_source.h"

namespace d88 {

class MemorySource final : public sys::ByteSource {
 public:
  // `bytes` must outlive the source and keep its size.
  explicit MemorySource(const std::vector<unsigned char>& served) : bytes(served) {}

  int64_t Size() const override { return static_cast<int64_t>(bytes.size()); }
  // No file on any volume: it is never the image, nor the same file as any.
  sys::FileIdentity Identity() const override { return {~uint64_t{0}, ~uint64_t{0}}; }
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int*) override {
    const auto available = static_cast<int32_t>(std::min<int64_t>(count, Size() - position));
    std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(available));
    return available;
  }

 private:
  const std::vector<unsigned char>& bytes;
};

}  // namespace d88

#endif  // D88_MEMORY_SOURCE_H_

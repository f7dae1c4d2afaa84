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
  // `served` must outlive the source and keep its size. By default the
  // bytes are no file on any volume, never the same file as any; a copy of a
  // file held in memory may take that file's identity.
  explicit MemorySource(const std::vector<unsigned char>& served,
                        sys::FileIdentity of = {~uint64_t{0}, ~uint64_t{0}})
      : bytes(served), identity(of) {}

  int64_t Size() const override { return static_cast<int64_t>(bytes.size()); }
  sys::FileIdentity Identity() const override { return identity; }
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int*) override {
    const auto available = static_cast<int32_t>(std::min<int64_t>(count, Size() - position));
    std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(available));
    return available;
  }

 private:
  const std::vector<unsigned char>& bytes;
  sys::FileIdentity identity;
};

}  // namespace d88

#endif  // D88_MEMORY_SOURCE_H_

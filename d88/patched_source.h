// A container as a put makes it, without making it: the bytes of another
// source with pieces written over them, served to the reader as a file. A
// command reads what it would write before it writes it, whatever the size.
#ifndef D88_PATCHED_SOURCE_H_
#define D88_PATCHED_SOURCE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sys/byte_source.h"

namespace d88 {

// Bytes that go at `position` instead of what is there.
struct Patch {
  int64_t position;
  std::string bytes;
};

class PatchedSource final : public sys::ByteSource {
 public:
  // `base` and `patches` must outlive the source; a later patch is written
  // over an earlier one where they meet. The patches lie within `base`.
  PatchedSource(sys::ByteSource& base, const std::vector<Patch>& patches)
      : under(base), over(patches) {}

  int64_t Size() const override { return under.Size(); }
  // No file's: it is never the image, nor any file on a disk.
  sys::FileIdentity Identity() const override { return {~uint64_t{0}, ~uint64_t{0}}; }
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) override {
    const int32_t got = under.ReadAt(position, buffer, count, error);
    for (const Patch& patch : over) {
      const int64_t from = std::max(position, patch.position);
      const int64_t to = std::min<int64_t>(
          position + got, patch.position + static_cast<int64_t>(patch.bytes.size()));
      if (from >= to) continue;
      std::memcpy(buffer + (from - position), patch.bytes.data() + (from - patch.position),
                  static_cast<size_t>(to - from));
    }
    return got;
  }
  // The base's data, and every patch: what is written there is data.
  int64_t DataFrom(int64_t at) const override {
    int64_t data = under.DataFrom(at);
    for (const Patch& patch : over) {
      const int64_t end = patch.position + static_cast<int64_t>(patch.bytes.size());
      if (end > at) data = std::min(data, std::max(at, patch.position));
    }
    return data;
  }

 private:
  sys::ByteSource& under;
  const std::vector<Patch>& over;
};

}  // namespace d88

#endif  // D88_PATCHED_SOURCE_H_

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
      : under(base), over(patches) {
    // By position, so that a read looks only at the patches it meets.
    for (size_t i = 0; i < over.size(); ++i) {
      order.push_back(i);
      longest = std::max<int64_t>(longest, static_cast<int64_t>(over[i].bytes.size()));
    }
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return over[a].position < over[b].position; });
  }

  int64_t Size() const override { return under.Size(); }
  // No file's: it is never the image, nor any file on a disk.
  sys::FileIdentity Identity() const override { return {~uint64_t{0}, ~uint64_t{0}}; }
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) override {
    const int32_t got = under.ReadAt(position, buffer, count, error);
    met.clear();
    for (auto at = First(position); at != order.end() && over[*at].position < position + got;
         ++at) {
      met.push_back(*at);
    }
    // In the order given, so that a later patch lies over an earlier one.
    std::sort(met.begin(), met.end());
    for (const size_t i : met) {
      const Patch& patch = over[i];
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
    for (auto i = First(at); i != order.end() && over[*i].position < data; ++i) {
      const Patch& patch = over[*i];
      if (patch.position + static_cast<int64_t>(patch.bytes.size()) > at) {
        data = std::min(data, std::max(at, patch.position));
      }
    }
    return data;
  }

 private:
  // The first patch, by position, that may reach `position` or beyond.
  std::vector<size_t>::const_iterator First(int64_t position) const {
    return std::lower_bound(order.begin(), order.end(), position - longest,
                            [&](size_t i, int64_t at) { return over[i].position < at; });
  }

  sys::ByteSource& under;
  const std::vector<Patch>& over;
  std::vector<size_t> order;  // the patches' indexes, by position
  int64_t longest = 0;        // the longest patch
  std::vector<size_t> met;    // the patches a read meets
};

}  // namespace d88

#endif  // D88_PATCHED_SOURCE_H_

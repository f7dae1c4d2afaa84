// Bytes in memory served as a file to the reader, with reads that can be made
// to fail: the reader's faults are tested through it, one short case each.
#ifndef TESTING_FAKE_SOURCE_H_
#define TESTING_FAKE_SOURCE_H_

#include <algorithm>
#include <cstring>

#include "sys/byte_source.h"
#include "testing/image_builder.h"

namespace d88test {

class FakeSource final : public sys::ByteSource {
 public:
  explicit FakeSource(Bytes served) : bytes(std::move(served)) {}

  int64_t Size() const override { return static_cast<int64_t>(bytes.size()); }
  sys::FileIdentity Identity() const override { return {0xFA, 0xCE}; }
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) override {
    ++reads;
    if (skip > 0) {
      --skip;
    } else if (failures > 0) {
      --failures;
      *error = reason;
      return 0;
    }
    const auto available = static_cast<int32_t>(std::min<int64_t>(count, Size() - position));
    std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(available));
    return available;
  }

  // After `skipped` more reads succeed, the next `count` fail with `error`.
  void FailReads(int skipped, int count, int error) {
    skip = skipped;
    failures = count;
    reason = error;
  }
  // How many reads were asked for.
  int Reads() const { return reads; }

 private:
  Bytes bytes;
  int skip = 0, failures = 0, reason = 0, reads = 0;
};

}  // namespace d88test

#endif  // TESTING_FAKE_SOURCE_H_

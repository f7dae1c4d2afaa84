// What the fuzz targets share: a private working directory, the input served as a file is, and
// checks that report a broken promise as a crash, so that libFuzzer keeps the input.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/byte_source.h"

namespace d88fuzz {

// Aborts with `what` when `condition` does not hold.
void Check(bool condition, const char* what);

// A fresh temporary directory, made once per process.
const std::string& PrivateDirectory();

// Writes the fuzz input to `path`.
void WriteInput(const std::string& path, const uint8_t* data, size_t size);

// The input in memory, served to a reader as a file is: by reads into the
// reader's own buffers, never in place (no Data()), so that the reader's
// window is driven as a file drives it, without a file per input.
class InputSource final : public sys::ByteSource {
 public:
  // The `size` bytes at `data` must outlive the source.
  InputSource(const uint8_t* data, size_t size) : bytes(data), length(size) {}
  int64_t Size() const override { return static_cast<int64_t>(length); }
  sys::FileIdentity Identity() const override { return {0xF0, 0x22}; }
  int32_t ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) override;

 private:
  const uint8_t* bytes;
  size_t length;
};

}  // namespace d88fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_

// What the fuzz targets share: a private working directory and checks that report a broken promise
// as a crash, so that libFuzzer keeps the input.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace d88fuzz {

// Aborts with `what` when `condition` does not hold.
void Check(bool condition, const char* what);

// A fresh temporary directory, made once per process.
const std::string& PrivateDirectory();

// Writes the fuzz input to `path`.
void WriteInput(const std::string& path, const uint8_t* data, size_t size);

}  // namespace d88fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_

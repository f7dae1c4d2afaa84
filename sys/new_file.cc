#include "sys/new_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "sys/new_file_internal.h"

namespace sys {
namespace {

// A temporary file's name keeps at most this much of the output's, so that
// it stays within the 255 bytes that file systems allow a name.
constexpr size_t kNameKept = 200;

RandomSource randomSource = nullptr;

void SystemRandom(unsigned char* bytes, size_t count) {
  // Where the system cannot say, the names still differ from run to run;
  // safety does not depend on them, the exclusive create sees to that.
  static unsigned counter = 0;
  if (FillFromSystem(bytes, count)) return;
  const auto seed = reinterpret_cast<uintptr_t>(&counter) ^ ++counter * 0x9E3779B9u;
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i % 8 * 8));
}

// 64 bits for the next temporary name: the system's randomness, asked once a
// process, drawn out by SplitMix64, so that a run of many outputs makes one
// call for them all and the names still cannot be foreseen.
uint64_t NextRandom() {
  static uint64_t state = [] {
    uint64_t seed = 0;
    SystemRandom(reinterpret_cast<unsigned char*>(&seed), sizeof seed);
    return seed;
  }();
  uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace

std::string TemporaryFor(const std::string& name) {
  unsigned char bytes[8];
  if (randomSource != nullptr) {
    randomSource(bytes, sizeof bytes);
  } else {
    const uint64_t random = NextRandom();
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(random >> (8 * i));
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string random;
  for (const unsigned char byte : bytes) {
    random += kDigits[byte >> 4];
    random += kDigits[byte & 15];
  }
  // Appended piece by piece: GCC 12 takes "." + string for an overlapping
  // copy when it optimises (a false -Wrestrict).
  std::string temporary = ".";
  temporary.append(name, 0, kNameKept);
  temporary += '.';
  temporary += random;
  temporary += ".tmp";
  return temporary;
}

WriteStatus CheckNotImage(const Folder& folder, const char* name, const FileIdentity& identity,
                          int64_t size, const OutputRules& rules, int* error) {
  ByteSource* image = rules.image;
  if (image == nullptr) return WriteStatus::kWritten;
  if (identity == image->Identity()) return WriteStatus::kIsImage;
  if (!rules.compareBytes || size != image->Size()) return WriteStatus::kWritten;
  InputFile existing;
  *error = existing.OpenIn(folder, name);
  if (*error != 0) return WriteStatus::kCreateFailed;
  if (existing.Identity() == image->Identity()) return WriteStatus::kIsImage;
  // The same bytes may be the image itself, seen through a view that shows
  // another identity (a bindfs view, an overlay's lower folder).
  if (SameBytes(existing, *image, error)) return WriteStatus::kHoldsImage;
  return *error != 0 ? WriteStatus::kCreateFailed : WriteStatus::kWritten;
}

void SetRandomSource(RandomSource fill) { randomSource = fill; }

WriteResult NewFile::Fail(WriteStatus status, int error) {
  WriteResult result{status, error, "", 0};
  const std::string name = temporary;
  result.leftError = Discard();
  if (result.leftError != 0) result.left = name;
  return result;
}

bool NewFile::Replaces(FileIdentity* identity) const {
  if (checked && replacing) *identity = replaced;
  return checked && replacing;
}

WriteResult NewFile::Check(const char* path, const OutputRules& given) {
  Discard();
  checked = false;
  const std::string whole = path;
  const size_t start = NameStart(whole);
  // The folder is opened once for a path, however often it is checked.
  if (whole != askedPath || !pathFolder.IsOpen()) {
    askedPath.clear();
    int error = pathFolder.Open(whole.substr(0, start).c_str());
    if (error == 0) error = pathFolder.CheckWritable();
    if (error != 0) {
      pathFolder.Close();
      return {WriteStatus::kCreateFailed, error, "", 0};
    }
  }
  WriteResult result = Check(pathFolder, whole.substr(start).c_str(), given);
  askedPath = whole;
  return result;
}

WriteResult NewFile::Create(const char* path, const OutputRules& given) {
  if (!checked || askedPath != path) {
    const WriteResult result = Check(path, given);
    if (!result.ok()) return result;
  }
  return MakeTemporary();
}

WriteResult NewFile::Create(const Folder& in, const char* name, const OutputRules& given) {
  if (!checked || asked != &in || askedName != name || !askedPath.empty()) {
    const WriteResult result = Check(in, name, given);
    if (!result.ok()) return result;
  }
  return MakeTemporary();
}

int NewFile::Begin(const Folder& in, const char* name, const OutputRules& given) {
  Discard();
  rules = given;
  asked = folder = &in;
  askedName = target = name;
  askedPath.clear();
  checked = false;
  replacing = false;
  mode = 0666;
  return target.empty() ? ENOENT : 0;
}

WriteResult NewFile::WriteAll(const Folder& in, const char* name, const unsigned char* bytes,
                              size_t length, const OutputRules& given) {
  WriteResult result = Create(in, name, given);
  if (result.ok()) result = Write(bytes, length);
  if (result.ok()) result = Close();
  if (result.ok()) result = Commit();
  return result;
}

WriteResult NewFile::CopyThroughMemory(InputFile& source, int64_t from, int64_t end,
                                       std::unique_ptr<unsigned char[]>* piece) {
  constexpr int32_t kPiece = 1 << 20;
  if (!*piece) piece->reset(new unsigned char[kPiece]);
  while (from < end) {
    const auto want = static_cast<int32_t>(std::min<int64_t>(kPiece, end - from));
    int error = 0;
    const int32_t got = source.ReadAt(from, piece->get(), want, &error);
    if (got < want) return Fail(WriteStatus::kWriteFailed, error != 0 ? error : kFileChanged);
    const WriteResult written = WriteAt(from, piece->get(), static_cast<size_t>(got));
    if (!written.ok()) return written;
    from += got;
  }
  return {};
}

}  // namespace sys

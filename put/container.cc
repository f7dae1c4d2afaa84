#include "put/container.h"

#include <algorithm>
#include <cstring>

#include "d88/memory_source.h"
#include "sys/file.h"
#include "text/console.h"

namespace put {
namespace {

// True when the temporary file that `output` wrote holds the bytes of
// `expected`; false otherwise, with the reason in *error where it could not
// be read.
bool ReadsBack(const sys::NewFile& output, sys::ByteSource& expected, int* error) {
  sys::InputFile file;
  *error = file.OpenIn(output.TemporaryFolder(), output.TemporaryName().c_str());
  if (*error != 0 || file.Size() != expected.Size()) return false;
  return sys::SameBytes(file, expected, error);
}

// Joins the lines, leaving out the empty ones.
std::string Lines(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  return second.empty() ? first : first + "\n" + second;
}

}  // namespace

std::string LeftLine(const sys::WriteResult& written) {
  if (written.leftError == 0) return "";
  return "the temporary file " + text::ShowUtf8(written.left) + " could not be removed (" +
         sys::ErrorText(written.leftError) + ")";
}

sys::Status Refusal(const sys::WriteResult& checked, const std::string& shown,
                    const std::string& imageShown) {
  const auto refused = [&](std::string line) {
    return sys::Refused(std::move(line), checked.error);
  };
  switch (checked.status) {
    case sys::WriteStatus::kWritten:
      return {};
    case sys::WriteStatus::kIsImage:
      return refused(shown + " is " + imageShown + ": the image is never written");
    case sys::WriteStatus::kHoldsImage:
      return refused(shown + " holds the bytes of " + imageShown +
                     ", and may be the image seen another way (a copy, a view): it is never "
                     "replaced; remove it or name another file");
    default:
      return refused(shown + ": " + sys::ErrorText(checked.error));
  }
}

namespace {

constexpr sys::Status::Kind kFailed = sys::Status::Kind::kFailed;

sys::Status CannotWrite(const sys::WriteResult& written, const std::string& shown) {
  return {kFailed, written.error,
          Lines(LeftLine(written),
                shown + ": cannot be written (" + sys::ErrorText(written.error) + ")")};
}

// Removes the temporary file that read back otherwise than `expected`, and says so.
sys::Status Removed(sys::NewFile& output, const std::string& shown, int readError) {
  const std::string left = output.TemporaryName();
  std::string lines;
  if (const int error = output.Discard()) {
    lines = LeftLine({sys::WriteStatus::kWriteFailed, 0, left, error});
  }
  const std::string why =
      readError != 0 ? "cannot be read back (" + std::string(sys::ErrorText(readError)) + ")"
                     : "reads back otherwise";
  return {kFailed, readError,
          Lines(lines, shown + ": what was written " + why + "; it was removed")};
}

// Renames the temporary file, which read back as it should, into place.
sys::Status Committed(sys::NewFile& output, const std::string& shown, bool* wrote) {
  sys::WriteResult written = output.Commit();
  if (!written.ok()) return CannotWrite(written, shown);
  *wrote = true;
  if (written.error != 0) {
    // It is whole and was read back, but a power cut may still lose its name.
    return {kFailed, written.error,
            Lines(LeftLine(written), shown + " was written, but its folder could not be flushed (" +
                                         sys::ErrorText(written.error) + ")")};
  }
  if (written.leftError != 0) return {kFailed, written.leftError, LeftLine(written)};
  return {};
}

// A stretch of the new file that a write covers.
struct Span {
  int64_t position;
  int32_t length;
};

// The stretches that `patches` cover, in order, those at most kGap apart
// joined, none longer than kMostSpan unless a patch is.
std::vector<Span> SpansOf(const std::vector<d88::Patch>& patches) {
  constexpr int64_t kGap = 64, kMostSpan = 1 << 20;
  std::vector<Span> spans;
  for (const d88::Patch& patch : patches) {
    spans.push_back({patch.position, static_cast<int32_t>(patch.bytes.size())});
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.position < b.position; });
  std::vector<Span> merged;
  for (const Span& span : spans) {
    if (!merged.empty()) {
      Span& last = merged.back();
      const int64_t end = std::max(last.position + last.length, span.position + span.length);
      if (span.position <= last.position + last.length + kGap && end - last.position <= kMostSpan) {
        last.length = static_cast<int32_t>(end - last.position);
        continue;
      }
    }
    merged.push_back(span);
  }
  return merged;
}

// Writes the `size` bytes at `bytes` as `path`, and reads them back.
sys::Status WriteContainer(sys::NewFile& output, const char* path, const std::string& shown,
                           const unsigned char* bytes, size_t size, const sys::OutputRules& rules,
                           bool* wrote) {
  *wrote = false;
  sys::WriteResult written = output.Create(path, rules);
  if (written.ok()) written = output.Write(bytes, size);
  if (written.ok()) written = output.Close();
  if (!written.ok()) return CannotWrite(written, shown);
  // The file written must hold the container made byte for byte, which was
  // read as the commands read it before it was written: then every file put
  // reads back from it as it was put.
  int readError = 0;
  d88::MemorySource expected(bytes, size);
  if (!ReadsBack(output, expected, &readError)) return Removed(output, shown, readError);
  return Committed(output, shown, wrote);
}

// The same for the container that `patches` make of `image`, which is not
// held whole: its bytes are copied into the new file by the system, the
// patches written over them, and the file read back against the image with
// the patches, piece by piece.
sys::Status WritePatched(sys::NewFile& output, const char* path, const std::string& shown,
                         sys::InputFile& image, const std::string& imageShown,
                         const std::vector<d88::Patch>& patches, const sys::OutputRules& rules,
                         bool* wrote) {
  *wrote = false;
  sys::WriteResult written = output.Create(path, rules);
  if (written.ok()) written = output.CopyFrom(image, image.Size());
  // Patches that lie close together (a file's sectors, the record headers
  // between them) go out in one write of the span they cover, as the image
  // with the patches has it.
  d88::PatchedSource made(image, patches);
  const std::vector<Span> merged = SpansOf(patches);
  std::vector<unsigned char> piece;
  for (const Span& span : merged) {
    if (!written.ok()) break;
    piece.resize(static_cast<size_t>(span.length));
    int readError = 0;
    if (made.ReadAt(span.position, piece.data(), span.length, &readError) != span.length) {
      written = {sys::WriteStatus::kWriteFailed, readError != 0 ? readError : sys::kFileChanged, "",
                 0};
      output.Discard();
      break;
    }
    written = output.WriteAt(span.position, piece.data(), piece.size());
  }
  if (written.ok()) written = output.Close();
  if (!written.ok()) return CannotWrite(written, shown);
  // What was planned was read from the image as it was: a change of it
  // since, by anyone, and the new file is no longer what was planned.
  int changeError = 0;
  if (!image.Unchanged(&changeError)) {
    const std::string left = output.TemporaryName();
    const int error = output.Discard();
    const std::string why = changeError != 0 ? std::string(sys::ErrorText(changeError))
                                             : "it changed while it was copied";
    return {kFailed, changeError != 0 ? changeError : sys::kFileChanged,
            Lines(error != 0 ? LeftLine({sys::WriteStatus::kWriteFailed, 0, left, error}) : "",
                  imageShown + ": " + why + "; " + shown + " was not written")};
  }
  // Read back against the image with the patches, in pieces: then every
  // file put reads back from it as it was put, and no byte of the rest
  // differs from the image's.
  int readError = 0;
  d88::PatchedSource expected(image, patches);
  if (!ReadsBack(output, expected, &readError)) return Removed(output, shown, readError);
  return Committed(output, shown, wrote);
}

}  // namespace

sys::Status WriteBytes(sys::NewFile& output, const char* path, const std::string& shown,
                       const unsigned char* bytes, size_t size, const sys::OutputRules& rules,
                       bool* wrote) {
  return WriteContainer(output, path, shown, bytes, size, rules, wrote);
}

int Container::Read() {
  if (file.Size() > kHeldWholeUpTo) return 0;
  const auto size = static_cast<size_t>(file.Size());
  // Filled by the read before anything looks at it: no need to clear it.
  held.reset(new unsigned char[size]);
  if (const int error = sys::ReadWhole(file, file.Size(), held.get())) return error;
  inMemory = std::make_unique<d88::MemorySource>(held.get(), size, file.Identity());
  return 0;
}

sys::ByteSource& Container::Given() {
  return inMemory ? static_cast<sys::ByteSource&>(*inMemory) : file;
}

sys::ByteSource& Container::Made(const std::vector<d88::Patch>& made) {
  patches = &made;
  if (!held) {
    patched = std::make_unique<d88::PatchedSource>(file, made);
    return *patched;
  }
  // The copy in memory takes the patches in place, and is read there as it is then.
  for (const d88::Patch& patch : made) {
    std::memcpy(held.get() + patch.position, patch.bytes.data(), patch.bytes.size());
  }
  return *inMemory;
}

sys::Status Container::Write(sys::NewFile& output, const char* path, const std::string& shown,
                             const std::string& imageShown, const sys::OutputRules& rules,
                             bool* wrote) {
  static const std::vector<d88::Patch> kNone;
  if (held) {
    return WriteContainer(output, path, shown, held.get(), static_cast<size_t>(file.Size()), rules,
                          wrote);
  }
  return WritePatched(output, path, shown, file, imageShown, patches ? *patches : kNone, rules,
                      wrote);
}

}  // namespace put

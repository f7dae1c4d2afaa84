#include "sys/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "sys/calls.h"
#include "sys/file_internal.h"

namespace sys {

const char* ErrorText(int error) {
  if (error == kFileChanged) return "the file changed while it was read";
  if (error == kNotRegularFile) return "not a regular file";
  if (error == kDanglingLink) return "not writing through a dangling link";
  return std::strerror(error);
}

int InputFile::Open(const char* path) {
  Close();
  fd = OpenForReading(path);
  if (fd < 0) return errno;
  const int error = Identify(fd, &identity, &size, &modified);
  if (error != 0) Close();
  return error;
}

int InputFile::OpenIn(const Folder& folder, const char* name) {
  Close();
  fd = OpenForReadingIn(folder, name);
  if (fd < 0) return errno;
  const int error = Identify(fd, &identity, &size, &modified);
  if (error != 0) Close();
  return error;
}

void InputFile::Close() {
  if (fd >= 0) CloseDescriptor(fd);
  fd = -1;
  size = 0;
  modified = 0;
  dataStart = dataEnd = 0;
  identity = {};
}

bool InputFile::Unchanged(int* error) const {
  FileIdentity now;
  int64_t nowSize = 0, nowModified = 0;
  *error = Planned(Call::kStat);
  if (*error == 0) *error = Identify(fd, &now, &nowSize, &nowModified);
  return *error == 0 && now == identity && nowSize == size && nowModified == modified;
}

int ReadToEnd(InputFile& file, int64_t limit, std::vector<uint8_t>* bytes) {
  bytes->assign(static_cast<size_t>(file.Size()), 0);
  if (const int error = ReadWhole(file, file.Size(), bytes->data())) return error;
  unsigned char piece[4096];
  while (static_cast<int64_t>(bytes->size()) <= limit) {
    int error = 0;
    const int32_t got =
        file.ReadPast(static_cast<int64_t>(bytes->size()), piece, sizeof piece, &error);
    if (got < 0) return error;
    if (got == 0) break;
    bytes->insert(bytes->end(), piece, piece + got);
  }
  return 0;
}

int ReadStream(const char* path, int64_t limit, std::vector<uint8_t>* bytes) {
  bytes->clear();
  const int fd = OpenToStream(path);
  if (fd < 0) return errno;
  unsigned char piece[65536];
  int error = 0;
  for (int failures = 0; static_cast<int64_t>(bytes->size()) <= limit;) {
    const int64_t arrived = ReadNext(fd, piece, sizeof piece);
    if (arrived == 0) break;
    if (arrived < 0) {
      // As ReadAt: an interrupted or failed read is asked again, a few times.
      if (++failures == InputFile::kAttempts) {
        error = errno;
        break;
      }
      continue;
    }
    bytes->insert(bytes->end(), piece, piece + arrived);
  }
  CloseDescriptor(fd);
  return error;
}

int32_t InputFile::ReadPast(int64_t position, unsigned char* buffer, int32_t count, int* error) {
  for (int failures = 0;;) {
    const int64_t arrived = Planned(Call::kRead) != 0 ? -1 : ReadOnce(fd, position, buffer, count);
    if (arrived >= 0) return static_cast<int32_t>(arrived);
    const int reason = errno;
    if (++failures == kAttempts) {
      *error = reason;
      return -1;
    }
  }
}

int32_t InputFile::ReadAt(int64_t position, unsigned char* buffer, int32_t count, int* error) {
  int32_t got = 0;
  int failures = 0;
  while (got < count) {
    const int64_t arrived =
        Planned(Call::kRead) != 0 ? -1 : ReadOnce(fd, position + got, buffer + got, count - got);
    if (arrived > 0) {
      got += static_cast<int32_t>(arrived);
      continue;
    }
    // The caller asks for no byte past the size at open, so an end of file
    // here means that the file has shrunk since.
    if (arrived == 0) {
      *error = kFileChanged;
      break;
    }
    // A medium or a network file system may fail a read that succeeds when
    // asked again; an interrupted read counts as a failed one, so that a
    // file system that interrupts every read cannot hold the run for ever.
    const int reason = errno;
    if (++failures == kAttempts) {
      *error = reason;
      break;
    }
  }
  return got;
}

Folder::Folder(Folder&& other) noexcept
    : handle(std::exchange(other.handle, -1)), prefix(std::move(other.prefix)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Close();
    handle = std::exchange(other.handle, -1);
    prefix = std::move(other.prefix);
  }
  return *this;
}

int ReadWhole(InputFile& file, int64_t size, unsigned char* bytes) {
  constexpr int32_t kChunk = 1 << 20;
  for (int64_t at = 0; at < size; at += kChunk) {
    const auto count = static_cast<int32_t>(std::min<int64_t>(kChunk, size - at));
    int error = 0;
    if (file.ReadAt(at, bytes + at, count, &error) != count) return error != 0 ? error : EIO;
  }
  return 0;
}

bool SameBytes(InputFile& file, ByteSource& other, int* error) {
  constexpr int32_t kChunk = 64 << 10;
  const int64_t size = other.Size();
  const unsigned char* held = other.Data();
  // Filled by the reads before they are compared: no need to clear them.
  const std::unique_ptr<unsigned char[]> a(new unsigned char[kChunk]);
  const std::unique_ptr<unsigned char[]> b(held == nullptr ? new unsigned char[kChunk] : nullptr);
  for (int64_t at = 0; at < size; at += kChunk) {
    if (held == nullptr) {
      const int64_t data = std::min(file.DataFrom(at), other.DataFrom(at));
      if (data >= size) break;
      at = std::max(at, data);
    }
    const auto count = static_cast<int32_t>(std::min<int64_t>(kChunk, size - at));
    if (file.ReadAt(at, a.get(), count, error) != count) return false;
    const unsigned char* compared = held != nullptr ? held + at : b.get();
    if (held == nullptr && other.ReadAt(at, b.get(), count, error) != count) return false;
    if (!std::equal(a.get(), a.get() + count, compared)) return false;
  }
  return true;
}

}  // namespace sys

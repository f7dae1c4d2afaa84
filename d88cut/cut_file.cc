#include "d88cut/cut_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "d88/file_name.h"
#include "d88cut/messages.h"
#include "d88cut/report.h"
#include "d88cut/run_state.h"

namespace d88cut {
namespace {

// The stream of the file being written; open only within one CutFile call.
std::FILE* output = nullptr;

void ReportFileError(const char* message, const char* name, int error) {
  Report(message, name, std::strerror(error));
}

// True if `name` is the image being read, under whatever name or link; the
// files are compared, not their names.
bool IsImage(const char* name) {
  std::error_code unknown;  // `name` does not exist, for one
  return std::filesystem::equivalent(d88::PathOf(name), d88::PathOf(imagePath), unknown);
}

}  // namespace

bool CutFile(const char* name, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
             int32_t skip, int32_t size) {
  const disks::SectorRun run = {track, c, h, r, n, skip, size};
  if (skip < 0 || size < 0 || skip > disks::kTransferBufferSize - size) return false;
  const int32_t read = disks::ReadRun(image, run, transferBuffer);
  ReportReadError();
  if (read == 0) return false;

  std::printf(kCuttingMessage, name);
  // Past the bytes read the buffer holds what earlier reads left, which
  // belongs to no part of this file.
  const int32_t length = disks::KeptBytes(run, read);
  if (length < size) {
    Report(kShortReadMessage, name, static_cast<int>(size), static_cast<int>(length));
  }
  // Opening the image for writing would empty it.
  if (IsImage(name)) {
    Report(kImageLeftAloneMessage, name);
    return false;
  }

  errno = 0;
  output = d88::OpenFile(name, "wb");
  if (output == nullptr) {
    ReportFileError(kCreateFailedMessage, name, errno);
    return false;
  }
  // Unbuffered, so that the file leaves in one write.
  std::setvbuf(output, nullptr, _IONBF, 0);
  const size_t wanted = static_cast<size_t>(length);
  bool written = std::fwrite(transferBuffer + skip, 1, wanted, output) == wanted;
  int error = errno;
  if (std::fclose(output) != 0 && written) {
    written = false;
    error = errno;
  }
  output = nullptr;
  if (!written) {
    ReportFileError(kWriteFailedMessage, name, error);
    return false;
  }
  return true;
}

void CutFiles(const disks::CutEntry* table) {
  for (const disks::CutEntry* entry = table; entry->size != 0; ++entry) {
    const disks::SectorRun run = disks::RunOf(*entry);
    CutFile(entry->name, run.track, run.c, run.h, run.r, run.n, run.skip, run.size);
  }
}

}  // namespace d88cut

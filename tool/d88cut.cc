#include "tool/d88cut.h"

#include <cstdio>
#include <cstring>

#include "tool/cut_file.h"
#include "tool/file_tables.h"
#include "tool/messages.h"
#include "tool/report.h"
#include "tool/run_state.h"
#include "tool/signatures.h"

namespace d88cut {

d88::D88Image image;
const char* imagePath = nullptr;
unsigned char transferBuffer[kTransferBufferSize];

namespace {

bool HasSignature(const char* signature) {
  return std::memcmp(transferBuffer, signature, kSignatureLength) == 0;
}

// Reports image `index` if it is one of the known disks and cuts its files.
void ProcessDisk(int index) {
  image.SelectDisk(index);
  image.SetSectorRange(1, 26);
  const int32_t read = image.ReadSectors(kIdTrack, kIdCylinder, kIdHead, kIdSector, kIdSizeCode,
                                         transferBuffer, kIdSectorSize);
  ReportReadError();
  if (read == 0) return;
  if (HasSignature(kSystemDiskSignature)) {
    std::fputs(kSystemDiskMessage, stdout);
    CutFiles(kSystemDiskFiles);
  } else if (HasSignature(kExciteDiskSignature)) {
    std::fputs(kExciteDiskMessage, stdout);
    CutFiles(kExciteDiskFiles);
  } else if (HasSignature(kUserDiskSignature)) {
    std::fputs(kUserDiskMessage, stdout);
  }
}

}  // namespace

int Run(int argc, char** argv) {
  if (argc != 2) {
    // With no program name (an empty argument vector), name the tool itself.
    const bool named = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0';
    Report(kUsageMessage, named ? argv[0] : "d88cut");
    return 1;
  }
  imagePath = argv[1];
  if (!image.Open(imagePath)) {
    Report(kOpenFailedMessage);
    return 1;
  }
  ReportReadError();
  const int count = image.GetDiskCount();
  for (int index = 0; index < count; ++index) ProcessDisk(index);
  return 0;
}

}  // namespace d88cut

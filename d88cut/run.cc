#include "d88cut/run.h"

#include <cstdio>

#include "d88cut/cut_file.h"
#include "d88cut/messages.h"
#include "d88cut/report.h"
#include "d88cut/run_state.h"
#include "disks/known_disks.h"

namespace d88cut {

d88::D88Image image;
const char* imagePath = nullptr;
unsigned char transferBuffer[disks::kTransferBufferSize];

namespace {

const char* RecognitionMessage(disks::DiskKind kind) {
  switch (kind) {
    case disks::DiskKind::kSystem:
      return kSystemDiskMessage;
    case disks::DiskKind::kExcite:
      return kExciteDiskMessage;
    case disks::DiskKind::kUser:
      return kUserDiskMessage;
    case disks::DiskKind::kNone:
      break;
  }
  return nullptr;
}

// Reports image `index` if it is one of the known disks and cuts its files.
void ProcessDisk(int32_t index) {
  disks::SelectForReading(image, index);
  const int32_t read = disks::ReadIdSector(image, transferBuffer);
  ReportReadError();
  if (read == 0) return;
  const disks::DiskKind kind = disks::Recognise(transferBuffer);
  const char* message = RecognitionMessage(kind);
  if (message == nullptr) return;
  std::fputs(message, stdout);
  if (const disks::CutEntry* files = disks::FilesOf(kind)) CutFiles(files);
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
  const int32_t count = image.GetDiskCount();
  for (int32_t index = 0; index < count; ++index) ProcessDisk(index);
  return 0;
}

}  // namespace d88cut

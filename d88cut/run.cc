#include "d88cut/run.h"

#include <csignal>
#include <cstring>

#include "d88/image_file.h"
#include "d88cut/cut_file.h"
#include "d88cut/messages.h"
#include "d88cut/report.h"
#include "d88cut/run_state.h"
#include "disks/known_disks.h"
#include "disks/outcome.h"
#include "text/console.h"

namespace d88cut {

d88::D88Image image;
unsigned char transferBuffer[disks::kTransferBufferSize];
RunState runState;

namespace {

const Message* RecognitionMessage(disks::DiskKind kind) {
  switch (kind) {
    case disks::DiskKind::kSystem:
      return &kSystemDiskMessage;
    case disks::DiskKind::kExcite:
      return &kExciteDiskMessage;
    case disks::DiskKind::kUser:
      return &kUserDiskMessage;
    case disks::DiskKind::kNone:
      break;
  }
  return nullptr;
}

// Reports image `index` if it is one of the known disks and cuts its files.
void ProcessDisk(int32_t index) {
  disks::SelectForReading(image, index);
  const disks::Outcome id = disks::ReadRun(image, disks::IdSectorRun(), transferBuffer);
  ReportReadError();
  if (id.verdict != disks::Verdict::kWhole) return;
  const disks::DiskKind kind = disks::Recognise(transferBuffer);
  const Message* message = RecognitionMessage(kind);
  if (message == nullptr) return;
  Print(*message);
  if (const disks::CutEntry* files = disks::FilesOf(kind)) CutFiles(files);
}

// A header that could not be read ended the index: the images from there on
// are lost to this run.
void ReportIndexError() {
  if (image.GetError() == 0) return;
  runState.readFailureReported = true;
  runState.incomplete = true;
  Report(kIndexReadFailedMessage, static_cast<int>(image.GetDiskCount()),
         d88::ErrorText(image.GetError()));
}

}  // namespace

int Run(int argc, char** argv) {
  runState = RunState{};
  runState.outputSink = text::SinkOf(stdout);
  runState.errorSink = text::SinkOf(stderr);
#ifdef SIGPIPE
  // A reader that goes away, as `| head -1` does, costs the lines it would
  // have read, not the files still to be cut.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    Print(kHelpMessage);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    Print(kVersionMessage, D88CUT_VERSION);
    return 0;
  }
  if (argc != 2) {
    // With no program name (an empty argument vector), name the tool itself.
    const bool named = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0';
    Report(kUsageMessage, named ? argv[0] : "d88cut");
    return 1;
  }
  if (!image.Open(argv[1])) {
    Report(kOpenFailedMessage);
    return 1;
  }
  ReportIndexError();
  const int32_t count = image.GetDiskCount();
  for (int32_t index = 0; index < count; ++index) ProcessDisk(index);
  FinishOutput();
  return runState.incomplete ? 2 : 0;
}

}  // namespace d88cut

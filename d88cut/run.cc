#include "d88cut/run.h"

#include <csignal>
#include <cstring>

#include "d88cut/cutter.h"
#include "d88cut/messages.h"
#include "disks/known_disks.h"
#include "text/printer.h"

namespace d88cut {
namespace {

// The program's one reader, as the format's tool keeps it; its destructor
// closes the image file at exit.
d88::D88Image image;
// Every read lands at the start of this buffer; it is never cleared.
unsigned char transferBuffer[disks::kTransferBufferSize];

}  // namespace

int Run(int argc, char** argv) {
  text::Printer printer(text::PipeForm::kStoredBytes);
#ifdef SIGPIPE
  // A reader that goes away, as `| head -1` does, costs the lines it would
  // have read, not the files still to be cut.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    printer.Out(kHelpMessage);
    return printer.Finish() == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    printer.Out(kVersionMessage, D88CUT_VERSION);
    return printer.Finish() == 0 ? 0 : 1;
  }
  if (argc != 2) {
    // With no program name (an empty argument vector), name the tool itself.
    const bool named = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0';
    printer.Err(kUsageMessage, named ? argv[0] : "d88cut");
    return 1;
  }
  if (!image.Open(argv[1])) {
    printer.Err(kOpenFailedMessage);
    return 1;
  }
  Cutter cutter(image, transferBuffer, printer);
  cutter.ReportIndexError();
  const int32_t count = image.GetDiskCount();
  for (int32_t index = 0; index < count; ++index) cutter.CutImage(index);
  const int lost = printer.Finish();
  if (lost != 0) printer.Err(kWriteFailedMessage, "stdout", std::strerror(lost));
  return cutter.Incomplete() || lost != 0 ? 2 : 0;
}

}  // namespace d88cut

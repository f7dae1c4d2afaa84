#include "d88cut/run.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "d88cut/cutter.h"
#include "d88cut/messages.h"
#include "d88cut/options.h"
#include "disks/known_disks.h"
#include "sys/file.h"
#include "sys/new_file.h"
#include "text/printer.h"

namespace d88cut {
namespace {

// The program's one reader, as the format's tool keeps it; its destructor
// closes the image file at exit.
d88::D88Image image;
// Every read lands at the start of this buffer; it is never cleared.
unsigned char transferBuffer[disks::kTransferBufferSize];

// What a command line of two or more arguments asks for.
struct CommandLine {
  const char* image = nullptr;
  std::string folder;  // where the files go; "" for the current directory
  CutOptions cut;
  std::vector<int32_t> images;  // in file order, each once; empty for all
  bool help = false, version = false;
};

// Reads the options; false, with the line that says why, on a usage error.
bool ParseOptions(int argc, char** argv, text::Printer& printer, CommandLine* line) {
  cli::CommandLine read;
  const cli::ReadResult result = cli::Read(kOptions, kOptionCount, argc, argv, &read);
  switch (result.problem) {
    case cli::Problem::kNone:
      break;
    case cli::Problem::kUnknownOption:
      printer.Err(kUnknownOptionMessage, result.what.c_str());
      return false;
    case cli::Problem::kMissingValue:
      printer.Err(kMissingValueMessage, result.what.c_str());
      return false;
    case cli::Problem::kNoImageNumber:
      printer.Err(kNoImageNumberMessage, result.what.c_str());
      return false;
  }
  for (const cli::CommandLine::Given& given : read.given) {
    if (given.id == kDirectory) line->folder = given.value;
    if (given.id == kImage) line->images.push_back(given.image);
    if (given.id == kNoClobber) line->cut.noClobber = true;
  }
  line->help = read.help;
  line->version = read.version;
  if (line->help || line->version) return true;
  if (read.operands.size() != 1) return false;
  line->image = read.operands[0];
  std::sort(line->images.begin(), line->images.end());
  line->images.erase(std::unique(line->images.begin(), line->images.end()), line->images.end());
  return true;
}

}  // namespace

int Run(int argc, char** argv) { return Run(argc, argv, nullptr); }

int Run(int argc, char** argv, Summary* summary) {
  text::Printer printer(text::PipeForm::kStoredBytes);
#ifdef SIGPIPE
  // A reader that goes away, as `| head -1` does, costs the lines it would
  // have read, not the files still to be cut.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  CommandLine line;
  // The one-argument form takes its argument as the image, whatever it
  // looks like, but for exactly -h, --help and --version.
  if (argc == 2) {
    line.help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    line.version = std::strcmp(argv[1], "--version") == 0;
    line.image = argv[1];
  }
  // With no program name (an empty argument vector), name the tool itself.
  const bool named = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0';
  if (argc < 2 || (argc > 2 && !ParseOptions(argc, argv, printer, &line))) {
    printer.Err(kUsageMessage, named ? argv[0] : "d88cut");
    return cli::kExitRefused;
  }
  if (line.help) {
    printer.OutText(std::string(kHelpIntro) + cli::Help(kOptions, kOptionCount) + "\n" +
                    kHelpOutro);
    return printer.Finish() == 0 ? cli::kExitSuccess : cli::kExitRefused;
  }
  if (line.version) {
    printer.Out(kVersionMessage, D88CUT_VERSION);
    return printer.Finish() == 0 ? cli::kExitSuccess : cli::kExitRefused;
  }
  // The folder is opened once, before the image: every file is made in the
  // folder that was checked, whatever is renamed in its place meanwhile.
  sys::Folder folder;
  int folderError = folder.Open(line.folder.c_str());
  if (folderError == 0 && !line.folder.empty()) folderError = folder.CheckWritable();
  if (folderError != 0) {
    const char* shown = line.folder.empty() ? "." : line.folder.c_str();
    printer.Err(kFolderMessage, shown, sys::ErrorText(folderError));
    return cli::kExitRefused;
  }
  if (!image.Open(line.image)) {
    printer.Err(kOpenFailedMessage);
    return cli::kExitRefused;
  }
  // A standard stream opened on the image (`1<>IMAGE`) gets nothing.
  const bool keptOff = printer.KeepOff({image.GetFileIdentity()});
  const int32_t count = image.GetDiskCount();
  for (const int32_t index : line.images) {
    if (index < count) continue;
    printer.Err(kNoSuchImageMessage, static_cast<int>(index), static_cast<int>(count));
    image.Open(nullptr);
    return cli::kExitRefused;
  }
  Cutter cutter(image, transferBuffer, folder, printer, line.cut);
  cutter.ReportIndexError();
  if (line.images.empty()) {
    for (int32_t index = 0; index < count; ++index) line.images.push_back(index);
  }
  for (const int32_t index : line.images) cutter.CutImage(index);
  if (summary != nullptr) *summary = {cutter.FilesWritten(), cutter.DisksCut()};
  const int lost = printer.Finish();
  if (lost != 0) printer.Err(kWriteFailedMessage, "stdout", std::strerror(lost));
  return cutter.Incomplete() || lost != 0 || keptOff ? cli::kExitIncomplete : cli::kExitSuccess;
}

}  // namespace d88cut

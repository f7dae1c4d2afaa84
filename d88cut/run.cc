#include "d88cut/run.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/opening.h"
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

constexpr cli::Command kCommand = {"d88cut", kOptions, kOptionCount, kHelpIntro, kHelpOutro};

// What the command line asks for.
struct CommandLine {
  const char* image = nullptr;
  std::string folder;  // where the files go; "" for the current directory
  CutOptions cut;
  std::vector<int32_t> images;  // in file order, each once; empty for all
};

// Reads the options of a command line of two or more arguments into *read
// and *line; false, with the line that says why, on a problem with them.
bool ParseOptions(int argc, char** argv, text::Printer& printer, cli::CommandLine* read,
                  CommandLine* line) {
  const cli::ReadResult result = cli::Read(kOptions, kOptionCount, argc, argv, read);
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
  for (const cli::CommandLine::Given& given : read->given) {
    if (given.id == kDirectory) line->folder = given.value;
    if (given.id == kImage) line->images.push_back(given.image);
    if (given.id == kNoClobber) line->cut.noClobber = true;
  }
  std::sort(line->images.begin(), line->images.end());
  line->images.erase(std::unique(line->images.begin(), line->images.end()), line->images.end());
  return true;
}

// The usage line, alone or after the line that says what was wrong.
int UsageError(const cli::Opening& opening, text::Printer& printer) {
  printer.Err(kUsageMessage, opening.Invoked());
  return cli::kExitRefused;
}

// Reads d88cut's command line, in its own words: the usage line and the
// Japanese messages, not the English of the other commands. Returns the
// exit status the run ends with (a usage error, the help, the version), or
// -1 where the run goes on with *line.
int ReadCommandLine(const cli::Opening& opening, int argc, char** argv, text::Printer& printer,
                    CommandLine* line) {
  cli::CommandLine read;
  if (argc == 2) {
    // The one-argument form takes its argument as the image, whatever it
    // looks like, but for exactly -h, --help and --version.
    const cli::Option* common = cli::FindCommon(argv[1]);
    read.help = common != nullptr && common->id == cli::kHelpOption;
    read.version = common != nullptr && common->id == cli::kVersionOption;
    read.operands.push_back(argv[1]);
  } else if (argc < 2 || !ParseOptions(argc, argv, printer, &read, line)) {
    return UsageError(opening, printer);
  }
  if (const int answered = opening.Answer(read); answered >= 0) return answered;
  if (read.operands.size() != 1) return UsageError(opening, printer);
  line->image = read.operands[0];
  return -1;
}

}  // namespace

int Run(int argc, char** argv) { return Run(argc, argv, nullptr); }

int Run(int argc, char** argv, Summary* summary) {
  text::Printer printer(text::PipeForm::kStoredBytes);
  // A reader that goes away, as `| head -1` does, costs the lines it would
  // have read, not the files still to be cut. With no program name (an
  // empty argument vector), the usage line names the tool itself.
  const cli::Opening opening(printer, kCommand, {}, argc, argv);
  CommandLine line;
  if (const int ended = ReadCommandLine(opening, argc, argv, printer, &line); ended >= 0) {
    return ended;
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

#include "d88info/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/opening.h"
#include "d88info/concat.h"
#include "d88info/examine.h"
#include "d88info/options.h"
#include "d88info/output.h"
#include "sys/file.h"
#include "text/console.h"
#include "text/printer.h"

namespace d88info {
namespace {

// Static, as d88cut's: the buffers are large.
unsigned char runBuffer[disks::kTransferBufferSize];
disk::SectorRecord records[disk::kMaxRecordsPerTrack];

constexpr char kHelp[] =
    "Shows what each D88 FILE holds: its images and their tracks, what is wrong\n"
    "with the container and which sectors the image flags, the ID sector and\n"
    "which disk it makes, and what d88cut would cut from a system or Excite disk.\n"
    "Nothing is written.\n"
    "\n";
constexpr char kStatus[] =
    "Exit status: 1 when a FILE is no D88 file, cannot be opened or read, or the\n"
    "output could not be written; 0 otherwise.\n";
constexpr cli::Command kCommand = {"d88info", kOptions, kOptionCount, kHelp, kStatus};

// A name from the command line as it is shown: nothing in it can drive a terminal.
std::string Shown(const char* name) { return text::ShowUtf8(name); }

struct Options {
  bool listRecords = false;
  bool json = false;
};

// Lists one file; false when it is no D88 file, or, with the reason on
// standard error, when it cannot be opened or a read of it fails.
bool DescribeFile(Examiner& examiner, Output& output, text::Printer& printer, const char* path,
                  bool listRecords) {
  FileReport file = examiner.OpenFile(path);
  printer.OutText(output.FileStart(file));
  if (file.error == 0) {
    for (int32_t index = 0; index < file.listedImages; ++index) {
      printer.OutText(output.Image(examiner.ExamineImage(index, listRecords)));
    }
    examiner.CloseFile(&file);
  }
  printer.OutText(output.FileEnd(file));
  if (file.error == 0) return !file.notD88;
  printer.ErrText(Cat({"d88info: ", Shown(path), ": ", sys::ErrorText(file.error), "\n"}));
  return false;
}

}  // namespace

int Run(int argc, char** argv) {
  text::Printer printer(text::PipeForm::kUtf8);
  // A reader that goes away ends the listing with status 1, not a signal.
  const cli::Opening opening(printer, kCommand, {"[--tracks] [--json] [--] FILE..."}, argc, argv);
  cli::CommandLine line;
  if (const int ended = opening.Read(&line); ended >= 0) return ended;
  Options options;
  for (const cli::CommandLine::Given& given : line.given) {
    if (given.id == kTracks) options.listRecords = true;
    if (given.id == kJson) options.json = true;
  }
  const std::vector<const char*>& files = line.operands;
  if (files.empty()) {
    printer.ErrText(opening.Usage());
    return cli::kExitRefused;
  }
  // A standard stream opened on one of the files gets nothing, from the
  // first file on.
  std::vector<sys::FileIdentity> identities;
  for (const char* file : files) {
    sys::InputFile probe;
    if (probe.Open(file) == 0) identities.push_back(probe.Identity());
  }
  const bool keptOff = printer.KeepOff(identities);
  const std::unique_ptr<Output> output =
      options.json ? MakeJsonOutput() : MakeTextOutput(options.listRecords);
  Examiner examiner(runBuffer, records);
  bool allRead = true;
  printer.OutText(output->Start());
  for (const char* file : files) {
    allRead = DescribeFile(examiner, *output, printer, file, options.listRecords) && allRead;
  }
  printer.OutText(output->End());
  const int lost = printer.Finish();
  if (lost != 0) {
    printer.ErrText(Cat({"d88info: standard output: ", std::strerror(lost), "\n"}));
    return cli::kExitRefused;
  }
  return allRead && !keptOff ? cli::kExitSuccess : cli::kExitRefused;
}

int Finish(int status) {
  const text::Sink sink = text::SinkOf(stderr) == text::Sink::kWideConsole
                              ? text::Sink::kWideConsole
                              : text::Sink::kUtf8;
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::fclose(stdout) == 0) return status;
  const int reason = errno != 0 ? errno : EIO;
  text::WriteUtf8(stderr, sink, Cat({"d88info: standard output: ", std::strerror(reason), "\n"}));
  return cli::kExitRefused;
}

}  // namespace d88info

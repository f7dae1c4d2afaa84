#include "d88put/run.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/end_run.h"
#include "cli/exit_status.h"
#include "cli/opening.h"
#include "d88put/options.h"
#include "d88put/putter.h"
#include "disks/known_disks.h"
#include "text/console.h"
#include "text/printer.h"

namespace d88put {
namespace {

// The program's buffers, static as d88cut's: they are large.
unsigned char transferBuffer[disks::kTransferBufferSize];
disk::SectorRecord records[disk::kMaxRecordsPerTrack];

constexpr char kHelp[] =
    "\n"
    "Puts the files that d88cut cuts from IMAGE.d88 back where the cut took them\n"
    "from, and writes the result as NEW.d88: everything else, the other images and\n"
    "every byte that is no file's, stays as IMAGE.d88 has it. IMAGE.d88 is only read.\n"
    "A file shorter than its run replaces the start of it; a longer one, or one that\n"
    "would change anything else that d88cut or d88info reads, is refused, and then\n"
    "nothing is written; so is a put in which no file differs from what IMAGE.d88\n"
    "holds. NEW.d88 is written as a new file, flushed, read back and only then\n"
    "renamed into place.\n"
    "\n";
constexpr char kStatus[] =
    "Exit status: 0 when the files were put (or would be); 1 for a usage error or a\n"
    "refusal, nothing to put among them: nothing was written; 2 when IMAGE.d88\n"
    "could not be read or NEW.d88 not written (NEW.d88 is as it was), or when\n"
    "NEW.d88 was written but a line of the report was lost (said on stderr).\n";
constexpr cli::Command kCommand = {"d88put", kOptions, kOptionCount, kHelp, kStatus};

}  // namespace

int Run(int argc, char** argv) {
  text::Printer printer(text::PipeForm::kUtf8);
  const cli::Opening opening(printer, kCommand,
                             {"[-C DIR] [--image N]... [--dry-run] [-v] [--] IMAGE.d88 NEW.d88"},
                             argc, argv);
  cli::CommandLine line;
  if (const int ended = opening.Read(&line); ended >= 0) return ended;
  PutOptions options;
  for (const cli::CommandLine::Given& given : line.given) {
    if (given.id == kDirectory) options.folder = given.value;
    if (given.id == kImage) options.images.push_back(given.image);
    if (given.id == kDryRun) options.dryRun = true;
    if (given.id == kVerbose) options.verbose = true;
  }
  const std::vector<const char*>& names = line.operands;
  if (names.size() != 2) return opening.UsageError("give the image and the new file's name");
  // Visited in file order, each once.
  std::sort(options.images.begin(), options.images.end());
  options.images.erase(std::unique(options.images.begin(), options.images.end()),
                       options.images.end());
  Putter putter(transferBuffer, records, printer);
  const sys::Status status = putter.Run(names[0], names[1], options);
  return cli::EndRun(printer, "d88put", status, putter.Wrote(),
                     putter.Wrote() ? text::ShowUtf8(names[1]) : std::string(), putter.KeptOff());
}

}  // namespace d88put

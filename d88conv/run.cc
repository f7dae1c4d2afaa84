#include "d88conv/run.h"

#include <string>
#include <vector>

#include "cli/end_run.h"
#include "cli/exit_status.h"
#include "cli/opening.h"
#include "d88conv/converter.h"
#include "d88conv/options.h"
#include "text/console.h"
#include "text/printer.h"

namespace d88conv {
namespace {

constexpr char kHelp[] =
    "\n"
    "Writes the disks of INPUT as OUTPUT in another format: D88 (.d88 .d77 .d68\n"
    ".d98 .88d), a raw dump (.2d .2dd .2hd .hdm .xdf .dup .img), FDI (.fdi), DCP\n"
    "(.dcp .dcu), NFD (.nfd, revision 0; --to NFD-r1 writes revision 1) or IMD\n"
    "(.imd).\n"
    "INPUT's format is found from its content (a raw dump's from its size and\n"
    "extension), OUTPUT's from its extension or --to. Where OUTPUT's format cannot\n"
    "hold what INPUT has (a deleted data mark, an FDC status, interleave, a\n"
    "missing sector, another size), each place is named and nothing is written\n"
    "unless --lossy is given. INPUT is only read; OUTPUT is written as a new file,\n"
    "flushed, read back and only then renamed into place.\n"
    "\n";
constexpr char kStatus[] =
    "Exit status: 0 when OUTPUT was written; 1 for a usage error or a refusal:\n"
    "nothing was written; 2 when INPUT could not be read or OUTPUT not written\n"
    "(OUTPUT is as it was).\n";
constexpr cli::Command kCommand = {"d88conv", kOptions, kOptionCount, kHelp, kStatus};

}  // namespace

int Run(int argc, char** argv) {
  text::Printer printer(text::PipeForm::kUtf8);
  const cli::Opening opening(
      printer, kCommand,
      {"[--image N] [--to FORMAT] [--geometry CxHxSxN] [--lossy] [--] INPUT OUTPUT"}, argc, argv);
  cli::CommandLine line;
  if (const int ended = opening.Read(&line); ended >= 0) return ended;
  ConvOptions options;
  for (const cli::CommandLine::Given& given : line.given) {
    if (given.id == kImage) options.image = given.image;
    if (given.id == kTo) options.to = given.value;
    if (given.id == kLossy) options.lossy = true;
    if (given.id == kGeometry) {
      options.hasGeometry = formats::ParseGeometry(given.value, &options.geometry);
      if (!options.hasGeometry) {
        std::string what = "--geometry: ";
        what += text::ShowUtf8(given.value);
        what += " is no CxHxSxN geometry (77x2x8x1024)";
        return opening.UsageError(what);
      }
    }
  }
  const std::vector<const char*>& names = line.operands;
  if (names.size() != 2) return opening.UsageError("give the input and the output's name");
  Converter converter(printer);
  const sys::Status status = converter.Run(names[0], names[1], options);
  return cli::EndRun(printer, "d88conv", status, converter.Wrote(),
                     converter.Wrote() ? text::ShowUtf8(names[1]) : std::string(),
                     converter.KeptOff());
}

}  // namespace d88conv

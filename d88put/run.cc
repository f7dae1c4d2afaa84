#include "d88put/run.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88put/putter.h"
#include "disks/known_disks.h"
#include "text/console.h"
#include "text/printer.h"

namespace d88put {
namespace {

// The program's readers and buffers, static as d88cut's: the readers hold
// their window and memo, and the buffers are large.
d88::D88Image image;
d88::D88Image check;
unsigned char transferBuffer[disks::kTransferBufferSize];
d88::SectorRecord records[d88::kMaxRecordsPerTrack];

constexpr char kUsage[] = "[-C DIR] [--image N]... [--dry-run] [-v] IMAGE.d88 NEW.d88\n";
constexpr char kHelp[] =
    "Puts the files that d88cut cuts from IMAGE.d88 back where the cut took them\n"
    "from, and writes the result as NEW.d88: everything else, the other images and\n"
    "every byte that is no file's, stays as IMAGE.d88 has it. IMAGE.d88 is only read.\n"
    "A file shorter than its run replaces the start of it; a longer one, or one that\n"
    "would change anything else that d88cut or d88info reads, is refused, and then\n"
    "nothing is written; so is a put in which no file differs from what IMAGE.d88\n"
    "holds. NEW.d88 is written as a new file, flushed, read back and only then\n"
    "renamed into place.\n"
    "\n"
    "  -C, --directory DIR  read the files from DIR (default: the current directory)\n"
    "  --image N            put only into image N (0-63, as d88info lists them);\n"
    "                       may be given more than once\n"
    "  --dry-run            say what would be put, and write nothing\n"
    "  -v, --verbose        a line for every file, the unchanged ones too\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "Exit status: 0 when the files were put (or would be); 1 for a usage error or a\n"
    "refusal, nothing to put among them: nothing was written; 2 when IMAGE.d88\n"
    "could not be read or NEW.d88 not written (NEW.d88 is as it was), or when\n"
    "NEW.d88 was written but a line of the report was lost (said on stderr).\n";

}  // namespace

int Run(int argc, char** argv) {
  text::Printer printer(text::PipeForm::kUtf8);
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const std::string program =
      text::ShowUtf8(argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : "d88put");
  const std::string usage = "Usage: " + program + " " + kUsage;
  const auto usageError = [&](const std::string& what) {
    printer.ErrText("d88put: " + what + "\n" + usage);
    return kRefused;
  };
  PutOptions options;
  std::vector<const char*> names;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
      names.push_back(arg);
      continue;
    }
    // An option's value follows it, or after "=" in its long form.
    const char* equals = std::strchr(arg, '=');
    const std::string option = arg[1] == '-' && equals != nullptr ? std::string(arg, equals) : arg;
    const auto value = [&]() -> const char* {
      if (arg[1] == '-' && equals != nullptr) return equals + 1;
      return i + 1 < argc ? argv[++i] : nullptr;
    };
    if (option == "--") {
      optionsEnd = true;
    } else if (option == "--help" && equals == nullptr) {
      printer.OutText(usage + "\n" + kHelp);
      return printer.Finish() == 0 ? 0 : 1;
    } else if (option == "--version" && equals == nullptr) {
      printer.OutText(std::string("d88put ") + D88CUT_VERSION +
                      "\nCopyright (c) 2026 the d88cut authors\nLicense: MIT\n");
      return printer.Finish() == 0 ? 0 : 1;
    } else if (option == "--dry-run" && equals == nullptr) {
      options.dryRun = true;
    } else if ((option == "-v" || option == "--verbose") && equals == nullptr) {
      options.verbose = true;
    } else if (option == "-C" || option == "--directory") {
      const char* folder = value();
      if (folder == nullptr) return usageError("option " + option + " needs a value");
      options.folder = folder;
    } else if (option == "--image") {
      const char* number = value();
      if (number == nullptr) return usageError("option --image needs a value");
      const int32_t index = disks::ImageIndex(number);
      if (index < 0 || index >= d88::kMaxDisks) {
        return usageError("--image takes an image's index, 0 to 63: " + text::ShowUtf8(number));
      }
      options.images.push_back(index);
    } else {
      return usageError("unknown option " + text::ShowUtf8(arg));
    }
  }
  if (names.size() != 2) return usageError("give the image and the new file's name");
  // Visited in file order, each once.
  std::sort(options.images.begin(), options.images.end());
  options.images.erase(std::unique(options.images.begin(), options.images.end()),
                       options.images.end());
  Putter putter(image, check, transferBuffer, records, printer);
  const int status = putter.Run(names[0], names[1], options);
  if (const int lost = printer.Finish()) {
    // Where standard error is what failed, the status alone says it.
    if (putter.Wrote()) {
      printer.ErrText("d88put: standard output: " + std::string(std::strerror(lost)) + "; " +
                      text::ShowUtf8(names[1]) + " was written and read back\n");
    } else {
      printer.ErrText("d88put: standard output: " + std::string(std::strerror(lost)) + "\n");
    }
    return status == kRefused ? kRefused : kFailed;
  }
  if (putter.KeptOff() && status == kPut) return kFailed;
  return status;
}

}  // namespace d88put

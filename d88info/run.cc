#include "d88info/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/image_file.h"
#include "d88info/concat.h"
#include "d88info/examine.h"
#include "d88info/output.h"
#include "text/console.h"

namespace d88info {
namespace {

// Static, as d88cut's: the reader holds its window and its memo of a track.
d88::D88Image image;

constexpr char kUsageOptions[] = " [--tracks] [--json] FILE...\n";
constexpr char kHelp[] =
    "Shows what each D88 FILE holds: its images and their tracks, what is wrong\n"
    "with the container and which sectors the image flags, the ID sector and\n"
    "which disk it makes, and what d88cut would cut from a system or Excite disk.\n"
    "Nothing is written.\n"
    "\n"
    "  --tracks   list the sector identifiers of every track as well (at most 256\n"
    "             a track)\n"
    "  --json     write one JSON document instead of text\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 when every FILE could be read, 1 otherwise.\n";

// What standard output and standard error take: UTF-8, through WriteConsoleW
// for a Windows console. Set at the start of each run.
text::Sink outputSink = text::Sink::kUtf8;
text::Sink errorSink = text::Sink::kUtf8;

// A console takes its text through WriteConsoleW; everything else, UTF-8 bytes.
text::Sink Utf8SinkOf(std::FILE* stream) {
  const text::Sink sink = text::SinkOf(stream);
  return sink == text::Sink::kWideConsole ? sink : text::Sink::kUtf8;
}

void Write(std::FILE* stream, text::Sink sink, const std::string& utf8) {
  if (sink == text::Sink::kWideConsole) {
    text::WriteUtf8(stream, sink, utf8);
  } else {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
  }
}

void Print(const std::string& utf8) { Write(stdout, outputSink, utf8); }

// Writes a line on standard error once standard output's pending lines are out.
void Error(const std::string& utf8) {
  std::fflush(stdout);
  Write(stderr, errorSink, utf8);
}

// A name from the command line as it is shown: nothing in it can drive a terminal.
std::string Shown(const char* name) { return text::ShowUtf8(name); }

struct Options {
  bool listRecords = false;
  bool json = false;
};

// Lists one file; false, with the reason on standard error, when it cannot
// be opened or a read of it fails.
bool DescribeFile(const char* path, const Options& options, bool first) {
  FileReport file = OpenFile(image, path);
  if (options.json) Print(JsonOfFileStart(file, first));
  if (file.error == 0) {
    if (!options.json) Print(TextOfFile(file));
    for (int32_t index = 0; index < file.listedImages; ++index) {
      const ImageReport report = ExamineImage(image, index, options.listRecords);
      Print(options.json ? JsonOfImage(report, index == 0)
                         : TextOfImage(report, options.listRecords));
    }
    CloseFile(image, &file);
  }
  if (options.json) Print(JsonOfFileEnd(file));
  if (file.error == 0) return true;
  Error(Cat({"d88info: ", Shown(path), ": ", d88::ErrorText(file.error), "\n"}));
  return false;
}

}  // namespace

int Run(int argc, char** argv) {
  outputSink = Utf8SinkOf(stdout);
  errorSink = Utf8SinkOf(stderr);
  const std::string program =
      Shown(argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : "d88info");
  const std::string usage = Cat({"Usage: ", program, kUsageOptions});
  Options options;
  bool optionsEnd = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
      files.push_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      optionsEnd = true;
    } else if (std::strcmp(arg, "--tracks") == 0) {
      options.listRecords = true;
    } else if (std::strcmp(arg, "--json") == 0) {
      options.json = true;
    } else if (std::strcmp(arg, "--help") == 0) {
      Print(usage + kHelp);
      return 0;
    } else if (std::strcmp(arg, "--version") == 0) {
      Print(Cat(
          {"d88info ", D88CUT_VERSION, "\nCopyright (c) 2026 the d88cut authors\nLicense: MIT\n"}));
      return 0;
    } else {
      Error(Cat({"d88info: unknown option ", Shown(arg), "\n", usage}));
      return 1;
    }
  }
  if (files.empty()) {
    Error(usage);
    return 1;
  }
  bool allRead = true;
  if (options.json) Print(JsonStart());
  for (size_t i = 0; i < files.size(); ++i) {
    allRead = DescribeFile(files[i], options, i == 0) && allRead;
  }
  if (options.json) Print(JsonEnd());
  return allRead ? 0 : 1;
}

int Finish(int status) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::fclose(stdout) == 0) return status;
  std::fprintf(stderr, "d88info: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

}  // namespace d88info

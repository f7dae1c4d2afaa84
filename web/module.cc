// The page's way into the commands: each runs its own Run, as from a
// command line, on a file of the in-memory file system, with its standard
// streams sent to files there for the page to read byte for byte.
#include <dirent.h>
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "d88/memory_source.h"
#include "d88conv/run.h"
#include "d88cut/run.h"
#include "d88fs/run.h"
#include "d88info/run.h"
#include "d88put/run.h"
#include "formats/formats.h"
#include "sample/fat12_builder.h"
#include "sample/fat8_builder.h"
#include "sample/fbasic_builder.h"
#include "sample/hu_builder.h"
#include "sample/sample.h"

namespace {

// Runs `run` on `argv` in `folder`, its standard output and error written to
// the files `out` and `err`; returns its exit status.
int RunCaptured(int (*run)(int, char**), std::vector<std::string> argv, const char* folder,
                const char* out, const char* err) {
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(1), savedErr = dup(2);
  if (savedOut < 0 || savedErr < 0 || std::freopen(out, "wb", stdout) == nullptr ||
      std::freopen(err, "wb", stderr) == nullptr) {
    return -1;
  }
  char previous[4096];
  const bool moved = getcwd(previous, sizeof previous) != nullptr && chdir(folder) == 0;
  const int status = moved ? run(static_cast<int>(argv.size()), pointers.data()) : -1;
  if (moved) chdir(previous);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  std::clearerr(stdout);
  std::clearerr(stderr);
  close(savedOut);
  close(savedErr);
  return status;
}

// "d88fs VERB", with --fs SYSTEM where `system` is not "": the file system
// the visitor chose for an image that two read.
std::vector<std::string> Fs(const char* verb, const char* system) {
  std::vector<std::string> argv = {"d88fs", verb};
  if (system[0] != '\0') argv.insert(argv.end(), {"--fs", system});
  return argv;
}

// A made-up MS-DOS (FAT12) disk of the PC-9801's 2HD shape: a text in the
// root, a folder holding a program, and a deleted entry.
d88sample::Disk Fat12Sample() {
  const auto text = [](const std::string& words) {
    return d88sample::Bytes(words.begin(), words.end());
  };
  d88sample::Bytes program(3000);
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 37 + 11);
  const auto file = [](const char* name, const char* folder, uint8_t attribute,
                       d88sample::Bytes data, bool deleted = false) {
    d88sample::Fat12File made;
    made.name = name;
    made.folder = folder;
    made.attribute = attribute;
    made.data = std::move(data);
    made.deleted = deleted;
    return made;
  };
  const std::vector<d88sample::Fat12File> files = {
      file("README  TXT", "", fat12::kAttrArchive, text("A made-up MS-DOS disk.\r\n\x1A")),
      file("GAMES      ", "", fat12::kAttrDirectory, {}),
      file("PLAY    COM", "GAMES", fat12::kAttrArchive, program),
      file("OLD     BAK", "", fat12::kAttrArchive, text("gone"), true),
  };
  return d88sample::Fat12Disk(fat12::kKnownGeometries[0], files);
}

// The MS-DOS disk with an empty FAT8 2HD disk's metadata track over its
// track 70: FAT8 and FAT12 both read it, and d88fs waits for --fs.
d88sample::Bytes FatBothSample() {
  d88sample::Disk disk = Fat12Sample();
  disk.tracks[70] = d88sample::Fat8Disk(fat8::kLayouts[0], {}).tracks[70];
  return disk.Build();
}

// The D88 container `d88` in the table's format `format` ("" keeps it
// D88): read as the commands read a D88 file, written by that format's
// writer. Empty where the format is none or cannot hold the disks.
d88sample::Bytes InFormat(const d88sample::Bytes& d88, const std::string& format) {
  if (format.empty()) return d88;
  const formats::Format* written = formats::FormatCalled(format);
  if (written == nullptr) return {};
  d88::MemorySource source(d88.data(), d88.size());
  std::vector<disk::Disk> disks;
  std::vector<uint8_t> bytes;
  if (!formats::D88Format().read(source, &disks).ok() || !written->write(disks, &bytes).ok()) {
    return {};
  }
  return bytes;
}

}  // namespace

extern "C" {

// d88cut IMAGE in `folder`; its lines in the files `out` and `err`.
EMSCRIPTEN_KEEPALIVE int RunCut(const char* image, const char* folder, const char* out,
                                const char* err) {
  return RunCaptured(d88cut::Run, {"d88cut", image}, folder, out, err);
}

// d88cut --image INDEX IMAGE in `folder`: the files of that image alone.
EMSCRIPTEN_KEEPALIVE int RunCutImage(const char* image, int index, const char* folder,
                                     const char* out, const char* err) {
  return RunCaptured(d88cut::Run, {"d88cut", "--image", std::to_string(index), image}, folder, out,
                     err);
}

// d88put [--dry-run] [--image N] -C FILES IMAGE NEW (N below 0 for all
// images); its lines in `out` and `err`.
EMSCRIPTEN_KEEPALIVE int RunPut(const char* image, const char* files, const char* made, int dryRun,
                                int index, const char* out, const char* err) {
  std::vector<std::string> argv = {"d88put", "-C", files, image, made};
  if (index >= 0) argv.insert(argv.begin() + 1, {"--image", std::to_string(index)});
  if (dryRun != 0) argv.insert(argv.begin() + 1, "--dry-run");
  return RunCaptured(d88put::Run, argv, "/", out, err);
}

// Writes a synthetic disk to `path`, for a visitor to try and for the
// tests: `kind` 0 the sample container, 1 the disk BASIC (FAT8) disk, 2 an
// MS-DOS (FAT12) disk, 3 a Hu-BASIC disk, 4 an F-BASIC disk, 5 a disk that
// FAT8 and FAT12 both read; in the
// table's format `format` ("" for D88). Returns 0, or 1 where `kind` or
// `format` is none or the format cannot hold the disk (nothing written).
EMSCRIPTEN_KEEPALIVE int MakeSample(const char* path, int kind, const char* format) {
  d88sample::Bytes d88;
  if (kind == 0) d88 = d88sample::SampleContainer();
  if (kind == 1) d88 = d88sample::Fat8Sample();
  if (kind == 2) d88 = Fat12Sample().Build();
  if (kind == 3) d88 = d88sample::HuSampleDisk().Build();
  if (kind == 4) d88 = d88sample::FbasicSample();
  if (kind == 5) d88 = FatBothSample();
  const d88sample::Bytes bytes = InFormat(d88, format);
  if (bytes.empty()) return 1;
  d88sample::WriteFile(path, bytes);
  return 0;
}

// d88conv [--image N] [--to FORMAT] [--lossy] -- INPUT OUTPUT (N below 0
// for every image; no --to where `to` is "": OUTPUT's format from its
// extension); its lines in `out` and `err`.
EMSCRIPTEN_KEEPALIVE int RunConv(const char* input, const char* output, const char* to, int index,
                                 int lossy, const char* out, const char* err) {
  std::vector<std::string> argv = {"d88conv"};
  if (index >= 0) argv.insert(argv.end(), {"--image", std::to_string(index)});
  if (to[0] != '\0') argv.insert(argv.end(), {"--to", to});
  if (lossy != 0) argv.push_back("--lossy");
  argv.insert(argv.end(), {"--", input, output});
  return RunCaptured(d88conv::Run, argv, "/", out, err);
}

// Each d88fs run below takes --fs SYSTEM where `system` is not "".

// d88fs ls [-a] --json IMAGE (-a with `all`: the deleted entries too); the
// document in `out`, failures in `err`.
EMSCRIPTEN_KEEPALIVE int RunFsList(const char* image, const char* system, int all, const char* out,
                                   const char* err) {
  std::vector<std::string> argv = Fs("ls", system);
  if (all != 0) argv.push_back("-a");
  argv.insert(argv.end(), {"--json", image});
  return RunCaptured(d88fs::Run, argv, "/", out, err);
}

// d88fs get -C FOLDER IMAGE: every file of its disks' file systems, a
// folder's as FOLDER/DIR/NAME.
EMSCRIPTEN_KEEPALIVE int RunFsGet(const char* image, const char* system, const char* folder,
                                  const char* out, const char* err) {
  std::vector<std::string> argv = Fs("get", system);
  argv.insert(argv.end(), {"-C", folder, image});
  return RunCaptured(d88fs::Run, argv, "/", out, err);
}

// d88fs put [--image N] [--rewrite-flagged] [--as AS] IMAGE NEW FILES/*:
// every file of the folder FILES, in name order (N below 0 for the one
// image with a file system; a flagged directory or FAT sector rewritten as
// normal where the visitor said so; with `as` not "", FILES holds one file,
// stored as AS: DIR/NAME puts it into a folder).
EMSCRIPTEN_KEEPALIVE int RunFsPut(const char* image, const char* system, const char* files,
                                  const char* made, int index, int rewriteFlagged, const char* as,
                                  const char* out, const char* err) {
  std::vector<std::string> argv = Fs("put", system);
  if (index >= 0) argv.insert(argv.end(), {"--image", std::to_string(index)});
  if (rewriteFlagged != 0) argv.push_back("--rewrite-flagged");
  if (as[0] != '\0') argv.insert(argv.end(), {"--as", as});
  argv.insert(argv.end(), {image, made});
  std::vector<std::string> names;
  if (DIR* folder = opendir(files)) {
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::string(files) + "/" + name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  argv.insert(argv.end(), names.begin(), names.end());
  return RunCaptured(d88fs::Run, argv, "/", out, err);
}

// d88fs rm [--image N] IMAGE NEW NAME: the image without the file NAME,
// DIR/NAME in a folder (N below 0 for the one image with a file system).
EMSCRIPTEN_KEEPALIVE int RunFsRm(const char* image, const char* system, const char* made,
                                 const char* name, int index, const char* out, const char* err) {
  std::vector<std::string> argv = Fs("rm", system);
  if (index >= 0) argv.insert(argv.end(), {"--image", std::to_string(index)});
  // A stored name may begin with "-": it is no option.
  argv.insert(argv.end(), {"--", image, made, name});
  return RunCaptured(d88fs::Run, argv, "/", out, err);
}

// d88info --json IMAGE; the document in `out`, failures in `err`.
EMSCRIPTEN_KEEPALIVE int RunInfo(const char* image, const char* out, const char* err) {
  return RunCaptured(d88info::Run, {"d88info", "--json", image}, "/", out, err);
}
}

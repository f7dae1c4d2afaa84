// The page's way into the commands: each runs its own Run, as from a
// command line, on a file of the in-memory file system, with its standard
// streams sent to files there for the page to read byte for byte.
#include <dirent.h>
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "d88cut/run.h"
#include "d88fs/run.h"
#include "d88info/run.h"
#include "d88put/run.h"
#include "sample/fat8_builder.h"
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

// Writes the synthetic sample container to `path`, for a visitor to try;
// with `fat8` the synthetic disk BASIC disk instead.
EMSCRIPTEN_KEEPALIVE int MakeSample(const char* path, int fat8) {
  d88sample::WriteFile(path, fat8 != 0 ? d88sample::Fat8Sample() : d88sample::SampleContainer());
  return 0;
}

// d88fs ls [-a] --json IMAGE (-a with `all`: the deleted entries too); the
// document in `out`, failures in `err`.
EMSCRIPTEN_KEEPALIVE int RunFsList(const char* image, int all, const char* out, const char* err) {
  std::vector<std::string> argv = {"d88fs", "ls", "--json", image};
  if (all != 0) argv.insert(argv.begin() + 2, "-a");
  return RunCaptured(d88fs::Run, argv, "/", out, err);
}

// d88fs get -C FOLDER IMAGE: every file of its FAT8 disks.
EMSCRIPTEN_KEEPALIVE int RunFsGet(const char* image, const char* folder, const char* out,
                                  const char* err) {
  return RunCaptured(d88fs::Run, {"d88fs", "get", "-C", folder, image}, "/", out, err);
}

// d88fs put [--image N] [--rewrite-flagged] IMAGE NEW FILES/*: every file of
// the folder FILES, in name order (N below 0 for the one FAT8 image; a
// flagged directory or FAT sector rewritten as normal where the visitor
// said so).
EMSCRIPTEN_KEEPALIVE int RunFsPut(const char* image, const char* files, const char* made, int index,
                                  int rewriteFlagged, const char* out, const char* err) {
  std::vector<std::string> argv = {"d88fs", "put"};
  if (index >= 0) argv.insert(argv.end(), {"--image", std::to_string(index)});
  if (rewriteFlagged != 0) argv.push_back("--rewrite-flagged");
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

// d88fs rm [--image N] IMAGE NEW NAME: the image without the file NAME (N
// below 0 for the one FAT8 image).
EMSCRIPTEN_KEEPALIVE int RunFsRm(const char* image, const char* made, const char* name, int index,
                                 const char* out, const char* err) {
  std::vector<std::string> argv = {"d88fs", "rm"};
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

// Runs the built d88cut as a separate process and captures what it writes.
#ifndef TESTING_RUN_TOOL_H_
#define TESTING_RUN_TOOL_H_

#include <filesystem>
#include <string>
#include <vector>

namespace d88test {

struct ToolResult {
  int status = -1;  // exit status, or -1 if the process did not exit normally
  std::string out;  // standard output, bytes as written
  std::string err;  // standard error, bytes as written
};

// Where the program's standard error goes: apart from standard output, or
// into the same file, as `2>&1` sends it.
enum class Output { kSeparate, kCombined };

// Runs `program` (searched on PATH when it names no directory) with the
// argument vector `argv` (argv[0] is the name the program is given, not the
// file run; on Windows the arguments are taken as UTF-8) in the working
// directory `dir`. With Output::kCombined, `out` holds both streams.
ToolResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& argv,
                      const std::filesystem::path& dir, Output output = Output::kSeparate);

// Runs the built d88cut in the same way.
ToolResult RunTool(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                   Output output = Output::kSeparate);

// The built d88cut, d88info, d88put, d88fs and d88conv, as absolute paths.
const std::filesystem::path& ToolPath();
const std::filesystem::path& InfoPath();
const std::filesystem::path& PutPath();
const std::filesystem::path& FsPath();
const std::filesystem::path& ConvPath();

// True if strace can run and tamper with a process here (never on Windows).
bool HaveStrace(const std::filesystem::path& dir);

// The argument vector that runs `argv` (argv[0] the program's path) under
// strace with `options` (its -e and -P options), its log in `log`.
// LeakSanitizer, where the tools are built with it, cannot run under a
// tracer and is turned off.
std::vector<std::string> Traced(const std::vector<std::string>& options,
                                const std::vector<std::string>& argv,
                                const std::filesystem::path& log = "/dev/null");

// strace's options that fail the first `syscall` made on a file whose name
// holds `fragment` with `error` (as strace names it: "EIO"), and with
// `after` every one of those calls after it too. The call is
// found by its count among the program's `syscall` calls in a traced run of
// `argv` in `dir` first, since temporary files have random names; empty
// when that run made no such call.
std::vector<std::string> FailFirstCallOn(const std::string& syscall, const std::string& fragment,
                                         const std::string& error,
                                         const std::vector<std::string>& argv,
                                         const std::filesystem::path& dir, bool after = false);

// Empty when D88CUT_TEST_CODE_PAGE names no code page or the one the system
// runs with; otherwise what differs, so that a test meant to run under a code
// page can see that it does.
std::string CodePageMismatch();

// A line of text as the commands' text streams end it: the C runtime writes
// each newline as the platform's line end.
std::string Line(const std::string& text);

// A fresh directory under the system's temporary directory, removed with it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return root; }

 private:
  std::filesystem::path root;
};

}  // namespace d88test

#endif  // TESTING_RUN_TOOL_H_

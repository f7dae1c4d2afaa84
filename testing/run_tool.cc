#include "testing/run_tool.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>

#include "testing/image_builder.h"

namespace d88test {
namespace fs = std::filesystem;

namespace {

// Made absolute before any test changes the working directory; under wine
// this also gives the path its drive.
const fs::path kToolPath = fs::absolute(D88CUT_PATH);
const fs::path kInfoPath = fs::absolute(D88INFO_PATH);
const fs::path kPutPath = fs::absolute(D88PUT_PATH);
const fs::path kFsPath = fs::absolute(D88FS_PATH);
const fs::path kConvPath = fs::absolute(D88CONV_PATH);

#ifdef _WIN32

// Quotes one argument the way the C runtime splits a command line.
std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

// The child inherits the standard output, the standard error and the working
// directory of this process, which are set for it and then restored. The C
// runtime hands a child its descriptors with their modes, so the captures are
// opened in text mode: that is how a program finds its standard streams when
// started from a console or with its output redirected to a file. The
// arguments, UTF-8 here, go to the child as wide strings, as a shell passes
// them, so that names in any script arrive whole whatever the code page.
int Spawn(const fs::path& program, const std::vector<std::string>& argv, const fs::path& dir,
          const fs::path& outPath, const fs::path& errPath) {
  if (argv.empty()) throw std::runtime_error("an empty argument vector cannot be passed here");
  std::vector<std::wstring> wide;
  for (const std::string& arg : argv) {
    const std::string quoted = Quote(arg);
    wide.push_back(fs::path(std::u8string(quoted.begin(), quoted.end())).wstring());
  }
  std::vector<const wchar_t*> args;
  for (const std::wstring& arg : wide) args.push_back(arg.c_str());
  args.push_back(nullptr);

  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = _dup(1), savedErr = _dup(2);
  const int flags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT;
  const int out = _open(outPath.string().c_str(), flags, _S_IREAD | _S_IWRITE);
  const int err =
      errPath == outPath ? _dup(out) : _open(errPath.string().c_str(), flags, _S_IREAD | _S_IWRITE);
  const fs::path previous = fs::current_path();
  _dup2(out, 1);
  _dup2(err, 2);
  fs::current_path(dir);
  // Under wine a start now and then fails when many processes start at once;
  // a program that cannot be started is no result of the program's, and a
  // start that failed before one that did leaves nothing in what it wrote.
  intptr_t status = -1;
  int reason = 0;
  for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
    errno = 0;
    status = _wspawnvp(_P_WAIT, program.wstring().c_str(), args.data());
    reason = errno;
  }
  if (status == -1) {
    std::fprintf(stderr, "could not start %s: %s\n", program.string().c_str(),
                 std::strerror(reason));
  }
  fs::current_path(previous);
  _dup2(savedOut, 1);
  _dup2(savedErr, 2);
  for (int fd : {out, err, savedOut, savedErr}) _close(fd);
  return static_cast<int>(status);
}

#else

constexpr unsigned kSecondsARunMayTake = 20;

int Spawn(const fs::path& program, const std::vector<std::string>& argv, const fs::path& dir,
          const fs::path& outPath, const fs::path& errPath) {
  const std::string file = program.string();
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err =
        errPath == outPath ? dup(out) : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    // A run takes milliseconds; one that blocks (an open of a FIFO that
    // waits for a writer, say) is ended in seconds and fails its test,
    // rather than holding it to ctest's timeout. The alarm outlives exec.
    alarm(kSecondsARunMayTake);
    execvp(file.c_str(), args.data());
    _exit(127);
  }
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid failed");
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

#endif

}  // namespace

ToolResult RunProgram(const fs::path& program, const std::vector<std::string>& argv,
                      const fs::path& dir, Output output) {
  ScratchDir capture;
  const fs::path outPath = capture.path() / "stdout";
  const fs::path errPath = output == Output::kCombined ? outPath : capture.path() / "stderr";
  const int status = Spawn(program, argv, dir, outPath, errPath);
  ToolResult result;
  result.status = status;
  result.out = ReadText(outPath);
  if (output == Output::kSeparate) result.err = ReadText(errPath);
  return result;
}

ToolResult RunTool(const std::vector<std::string>& argv, const fs::path& dir, Output output) {
  return RunProgram(kToolPath, argv, dir, output);
}

const fs::path& ToolPath() { return kToolPath; }
const fs::path& InfoPath() { return kInfoPath; }
const fs::path& PutPath() { return kPutPath; }
const fs::path& FsPath() { return kFsPath; }
const fs::path& ConvPath() { return kConvPath; }

std::string CodePageMismatch() {
  const char* wanted = std::getenv("D88CUT_TEST_CODE_PAGE");
  if (wanted == nullptr) return "";
#ifdef _WIN32
  const std::string running = std::to_string(GetACP());
#else
  const std::string running = "none";
#endif
  return running == wanted ? "" : std::string("code page ") + wanted + " asked for, " + running;
}

bool HaveStrace(const fs::path& dir) {
#ifdef _WIN32
  (void)dir;
  return false;
#else
  return RunProgram("strace", {"strace", "-o", "/dev/null", "true"}, dir).status == 0;
#endif
}

std::vector<std::string> Traced(const std::vector<std::string>& options,
                                const std::vector<std::string>& argv, const fs::path& log) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string leaks =
      std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0";
  std::vector<std::string> traced = {"strace", "-qq", "-o", log.string(), "-E", leaks};
  traced.insert(traced.end(), options.begin(), options.end());
  traced.insert(traced.end(), argv.begin(), argv.end());
  return traced;
}

std::vector<std::string> FailFirstCallOn(const std::string& syscall, const std::string& fragment,
                                         const std::string& error,
                                         const std::vector<std::string>& argv, const fs::path& dir,
                                         bool after) {
  ScratchDir logs;
  const fs::path log = logs.path() / "calls";
  // -y names each descriptor's file: "write(5</dir/.PROG.1f...tmp>, ...".
  RunProgram("strace", Traced({"-y", "-e", "trace=" + syscall}, argv, log), dir);
  const std::string calls = ReadText(log);
  size_t count = 0;
  for (size_t at = 0; at < calls.size();) {
    const size_t end = std::min(calls.find('\n', at), calls.size());
    const std::string line = calls.substr(at, end - at);
    at = end + 1;
    if (line.rfind(syscall + "(", 0) != 0) continue;
    ++count;
    if (line.find(fragment) == std::string::npos) continue;
    return {"-e", "trace=" + syscall, "-e",
            "inject=" + syscall + ":error=" + error + ":when=" + std::to_string(count) +
                (after ? "+" : "")};
  }
  return {};
}

#ifdef _WIN32
std::string Line(const std::string& text) { return text + "\r\n"; }
#else
std::string Line(const std::string& text) { return text + "\n"; }
#endif

ScratchDir::ScratchDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("d88cut-test-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      root = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root, ignored);
}

}  // namespace d88test

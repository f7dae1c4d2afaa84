#include "cli/new_container.h"

#include <algorithm>
#include <cstring>

#include "cli/exit_status.h"
#include "d88/memory_source.h"
#include "sys/file.h"
#include "text/console.h"

namespace cli {
namespace {

// True when the temporary file that `output` wrote holds the `size` bytes
// at `made`; false otherwise, with the reason in *error where it could not
// be read.
bool ReadsBack(const sys::NewFile& output, const unsigned char* made, size_t size, int* error) {
  sys::InputFile file;
  *error = file.OpenIn(output.TemporaryFolder(), output.TemporaryName().c_str());
  if (*error != 0 || file.Size() != static_cast<int64_t>(size)) return false;
  d88::MemorySource expected(made, size);
  return sys::SameBytes(file, expected, error);
}

// Joins the lines, leaving out the empty ones.
std::string Lines(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  return second.empty() ? first : first + "\n" + second;
}

}  // namespace

std::string LeftLine(const sys::WriteResult& written) {
  if (written.leftError == 0) return "";
  return "the temporary file " + text::ShowUtf8(written.left) + " could not be removed (" +
         sys::ErrorText(written.leftError) + ")";
}

sys::Status WriteContainer(sys::NewFile& output, const char* path, const std::string& shown,
                           const unsigned char* bytes, size_t size, const sys::OutputRules& rules,
                           bool* wrote) {
  constexpr sys::Status::Kind kFailed = sys::Status::Kind::kFailed;
  *wrote = false;
  sys::WriteResult written = output.Create(path, rules);
  if (written.ok()) written = output.Write(bytes, size);
  if (written.ok()) written = output.Close();
  if (!written.ok()) {
    return {kFailed, written.error,
            Lines(LeftLine(written),
                  shown + ": cannot be written (" + sys::ErrorText(written.error) + ")")};
  }
  // The file written must hold the container made byte for byte, which was
  // read as the commands read it before it was written: then every file put
  // reads back from it as it was put.
  int readError = 0;
  if (!ReadsBack(output, bytes, size, &readError)) {
    const std::string left = output.TemporaryName();
    std::string lines;
    if (const int error = output.Discard()) {
      lines = LeftLine({sys::WriteStatus::kWriteFailed, 0, left, error});
    }
    const std::string why =
        readError != 0 ? "cannot be read back (" + std::string(sys::ErrorText(readError)) + ")"
                       : "reads back otherwise";
    return {kFailed, readError,
            Lines(lines, shown + ": what was written " + why + "; it was removed")};
  }
  written = output.Commit();
  if (!written.ok()) {
    return {kFailed, written.error,
            Lines(LeftLine(written),
                  shown + ": cannot be written (" + sys::ErrorText(written.error) + ")")};
  }
  *wrote = true;
  if (written.error != 0) {
    // It is whole and was read back, but a power cut may still lose its name.
    return {kFailed, written.error,
            Lines(LeftLine(written), shown + " was written, but its folder could not be flushed (" +
                                         sys::ErrorText(written.error) + ")")};
  }
  if (written.leftError != 0) return {kFailed, written.leftError, LeftLine(written)};
  return {};
}

int EndRun(text::Printer& printer, const char* command, const sys::Status& status, bool wrote,
           const std::string& shownNew, bool keptOff) {
  const std::string prefix = std::string(command) + ": ";
  for (size_t at = 0; at < status.message.size();) {
    const size_t end = std::min(status.message.find('\n', at), status.message.size());
    printer.ErrText(prefix + status.message.substr(at, end - at) + "\n");
    at = end + 1;
  }
  const int exit = ExitOf(status);
  if (const int lost = printer.Finish()) {
    // Where standard error is what failed, the status alone says it.
    printer.ErrText(prefix + "standard output: " + std::strerror(lost) +
                    (wrote ? "; " + shownNew + " was written and read back\n" : "\n"));
    return exit == kExitRefused ? kExitRefused : kExitIncomplete;
  }
  if (keptOff && status.ok()) return kExitIncomplete;
  return exit;
}

}  // namespace cli

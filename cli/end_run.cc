#include "cli/end_run.h"

#include <algorithm>
#include <cstring>

#include "cli/exit_status.h"

namespace cli {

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

#include "d88cut/report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "d88/image_file.h"
#include "d88cut/messages.h"
#include "d88cut/run_state.h"

namespace d88cut {
namespace {

void NoteLostOutput() {
  runState.incomplete = true;
  if (runState.outputError == 0) runState.outputError = errno != 0 ? errno : EIO;
}

}  // namespace

void Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  errno = 0;
  if (std::vfprintf(stdout, format, arguments) < 0) NoteLostOutput();
  va_end(arguments);
}

void Report(const char* format, ...) {
  errno = 0;
  if (std::fflush(stdout) != 0) NoteLostOutput();
  va_list arguments;
  va_start(arguments, format);
  if (std::vfprintf(stderr, format, arguments) < 0) runState.incomplete = true;
  va_end(arguments);
}

void ReportReadError() {
  if (runState.readFailureReported || image.GetError() == 0) return;
  runState.readFailureReported = true;
  runState.incomplete = true;
  Report(kReadFailedMessage, d88::ErrorText(image.GetError()));
}

void FinishOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0) NoteLostOutput();
  if (runState.outputError == 0) return;
  // The stream keeps its error, so later lines of a later run would be
  // taken as lost too.
  std::clearerr(stdout);
  Report(kWriteFailedMessage, "stdout", std::strerror(runState.outputError));
}

}  // namespace d88cut

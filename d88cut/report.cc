/*
 * Formats a message with its printf arguments, writes it to standard output or standard error, and
 * keeps in runState what was lost on the way. Each write or flush of standard output starts with
 * errno at 0, so that NoteLostOutput stores a reason from that attempt, or EIO when it gave none.
 * FinishOutput belongs at the end of a run, since it turns the stored reason into one message.
 */
#include "d88cut/report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "d88/image_file.h"
#include "d88cut/messages.h"
#include "d88cut/run_state.h"
#include "text/console.h"

namespace d88cut {
namespace {

void NoteLostOutput() {
  runState.incomplete = true;
  if (runState.outputError == 0) runState.outputError = errno != 0 ? errno : EIO;
}

// Writes `message` to `stream` as `sink` takes it; false if it was lost.
bool Write(std::FILE* stream, text::Sink sink, Message message, va_list arguments) {
  if (sink == text::Sink::kBytes) return std::vfprintf(stream, message.shiftJis, arguments) >= 0;
  // The measuring pass uses up `arguments`, so the copy for the second pass has to be taken before
  // it.
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, message.utf8, arguments);
  std::string line(static_cast<size_t>(length > 0 ? length : 0), '\0');
  std::vsnprintf(line.data(), line.size() + 1, message.utf8, again);
  va_end(again);
  return text::WriteUtf8(stream, sink, line);
}

}  // namespace

void Print(Message message, ...) {
  va_list arguments;
  va_start(arguments, message);
  errno = 0;
  if (!Write(stdout, runState.outputSink, message, arguments)) NoteLostOutput();
  va_end(arguments);
}

void Report(Message message, ...) {
  errno = 0;
  // A failed flush loses earlier lines of standard output, so it is noted as their loss and not as
  // this message's.
  if (std::fflush(stdout) != 0) NoteLostOutput();
  va_list arguments;
  va_start(arguments, message);
  if (!Write(stderr, runState.errorSink, message, arguments)) runState.incomplete = true;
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

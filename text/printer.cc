#include "text/printer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "sys/console.h"
#include "sys/file.h"
#include "sys/streams.h"

namespace text {
namespace {

// What is said on the other stream when one is a file being read.
constexpr Message kKeptOffMessage = {"%s is the image being read: nothing is written to it.\n",
                                     "%s is the image being read: nothing is written to it.\n"};

bool IsOneOf(std::FILE* stream, const std::vector<sys::FileIdentity>& files) {
  sys::FileIdentity identity;
  if (!sys::IdentityOf(stream, &identity)) return false;
  for (const sys::FileIdentity& file : files) {
    if (identity == file) return true;
  }
  return false;
}

// What `stream` takes, and in *terminal (where given) whether it is a
// terminal: the system is asked once.
Sink SinkFor(std::FILE* stream, PipeForm pipes, bool* terminal = nullptr) {
  const bool isTerminal = sys::IsTerminal(stream);
  if (terminal != nullptr) *terminal = isTerminal;
  const Sink sink =
      ChooseSink(sys::IsWindowsConsole(stream), isTerminal, std::getenv("LC_ALL"),
                 std::getenv("LC_CTYPE"), std::getenv("LANG"), std::getenv(kRawVariable));
  if (pipes == PipeForm::kUtf8 && sink == Sink::kBytes) return Sink::kUtf8;
  return sink;
}

std::string Formatted(const char* format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace

Printer::Printer(PipeForm pipes)
    : outputSink(SinkFor(stdout, pipes, &outputTerminal)),
      errorSink(SinkFor(stderr, pipes)),
      outputClosed(sys::WasClosedAtStart(1)),
      errorClosed(sys::WasClosedAtStart(2)) {}

bool Printer::KeepOff(const std::vector<sys::FileIdentity>& files) {
  // Both streams are asked before either is written to, so that the notice
  // never lands in a file that the other stream is.
  const bool output = !outputKept && IsOneOf(stdout, files);
  const bool error = !errorKept && IsOneOf(stderr, files);
  outputKept = outputKept || output;
  errorKept = errorKept || error;
  if (output) Err(kKeptOffMessage, "stdout");
  if (error) Out(kKeptOffMessage, "stderr");
  return outputKept || errorKept;
}

void Printer::Out(Message message, ...) {
  va_list arguments;
  va_start(arguments, message);
  const std::string text =
      Formatted(outputSink == Sink::kBytes ? message.shiftJis : message.utf8, arguments);
  va_end(arguments);
  ToOutput(text);
}

void Printer::Err(Message message, ...) {
  va_list arguments;
  va_start(arguments, message);
  const std::string text =
      Formatted(errorSink == Sink::kBytes ? message.shiftJis : message.utf8, arguments);
  va_end(arguments);
  ToError(text);
}

void Printer::OutText(const std::string& utf8) { ToOutput(utf8); }

void Printer::ErrText(const std::string& utf8) { ToError(utf8); }

// A pipe or a file takes the text's bytes, a console its UTF-16 (WriteUtf8).
void Printer::ToOutput(const std::string& text) {
  if (outputKept) return;
  if (outputClosed) {
    if (outputError == 0) outputError = EBADF;
    return;
  }
  errno = 0;
  if (!WriteUtf8(stdout, outputSink, text)) NoteLostOutput();
  // Standard output may be fully buffered (sys/streams.h): a person at a
  // terminal sees each line as it comes.
  if (outputTerminal) Flush();
}

void Printer::OutBytes(const std::vector<uint8_t>& bytes) {
  if (outputKept || bytes.empty()) return;
  if (outputClosed) {
    if (outputError == 0) outputError = EBADF;
    return;
  }
  errno = 0;
  if (!sys::WriteBinary(stdout, bytes.data(), bytes.size())) NoteLostOutput();
}

void Printer::ToError(const std::string& text) {
  if (errorKept) return;
  if (errorClosed) {
    errorLost = true;
    return;
  }
  Flush();
  // Written out at once: some C runtimes buffer standard error in a file.
  if (!WriteUtf8(stderr, errorSink, text) || std::fflush(stderr) != 0) errorLost = true;
}

void Printer::NoteLostOutput() {
  if (outputError == 0) outputError = errno != 0 ? errno : EIO;
}

void Printer::Flush() {
  if (outputKept || outputClosed) return;
  errno = 0;
  if (std::fflush(stdout) != 0) NoteLostOutput();
}

int Printer::Finish() {
  Flush();
  if (outputError != 0) std::clearerr(stdout);
  return outputError;
}

}  // namespace text

#include "text/printer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "sys/file.h"

namespace text {
namespace {

// What is said on the other stream when one is a file being read.
constexpr Message kKeptOffMessage = {"%s is the image being read: nothing is written to it.\n",
                                     "%s is the image being read: nothing is written to it.\n"};

bool Is(std::FILE* stream, const sys::FileIdentity& file) {
  sys::FileIdentity identity;
  return sys::IdentityOf(stream, &identity) && identity == file;
}

Sink SinkFor(std::FILE* stream, PipeForm pipes) {
  const Sink sink = SinkOf(stream);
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
    : outputSink(SinkFor(stdout, pipes)), errorSink(SinkFor(stderr, pipes)) {}

bool Printer::KeepOff(const sys::FileIdentity& file) {
  const bool output = !outputKept && Is(stdout, file);
  const bool error = !errorKept && Is(stderr, file);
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
  errno = 0;
  if (!WriteUtf8(stdout, outputSink, text)) NoteLostOutput();
}

void Printer::ToError(const std::string& text) {
  if (errorKept) return;
  Flush();
  // Written out at once: some C runtimes buffer standard error in a file.
  if (!WriteUtf8(stderr, errorSink, text) || std::fflush(stderr) != 0) errorLost = true;
}

void Printer::NoteLostOutput() {
  if (outputError == 0) outputError = errno != 0 ? errno : EIO;
}

void Printer::Flush() {
  if (outputKept) return;
  errno = 0;
  if (std::fflush(stdout) != 0) NoteLostOutput();
}

int Printer::Finish() {
  Flush();
  if (outputError != 0) std::clearerr(stdout);
  return outputError;
}

}  // namespace text

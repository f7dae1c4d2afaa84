#include "text/printer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace text {
namespace {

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

bool Printer::Write(std::FILE* stream, Sink sink, const std::string& utf8, const char* bytes) {
  if (sink == Sink::kBytes) return std::fputs(bytes, stream) >= 0;
  return WriteUtf8(stream, sink, utf8);
}

void Printer::Out(Message message, ...) {
  va_list arguments;
  va_start(arguments, message);
  const Sink sink = outputSink;
  const std::string text =
      Formatted(sink == Sink::kBytes ? message.shiftJis : message.utf8, arguments);
  va_end(arguments);
  errno = 0;
  if (!Write(stdout, sink, text, text.c_str())) NoteLostOutput();
}

void Printer::Err(Message message, ...) {
  va_list arguments;
  va_start(arguments, message);
  const Sink sink = errorSink;
  const std::string text =
      Formatted(sink == Sink::kBytes ? message.shiftJis : message.utf8, arguments);
  va_end(arguments);
  Flush();
  // Written out at once: some C runtimes buffer standard error in a file.
  if (!Write(stderr, sink, text, text.c_str()) || std::fflush(stderr) != 0) errorLost = true;
}

void Printer::OutText(const std::string& utf8) {
  errno = 0;
  if (!WriteUtf8(stdout, outputSink == Sink::kBytes ? Sink::kUtf8 : outputSink, utf8)) {
    NoteLostOutput();
  }
}

void Printer::ErrText(const std::string& utf8) {
  Flush();
  if (!WriteUtf8(stderr, errorSink == Sink::kBytes ? Sink::kUtf8 : errorSink, utf8) ||
      std::fflush(stderr) != 0) {
    errorLost = true;
  }
}

void Printer::NoteLostOutput() {
  if (outputError == 0) outputError = errno != 0 ? errno : EIO;
}

void Printer::Flush() {
  errno = 0;
  if (std::fflush(stdout) != 0) NoteLostOutput();
}

int Printer::Finish() {
  Flush();
  if (outputError != 0) std::clearerr(stdout);
  return outputError;
}

}  // namespace text

// The one way every command writes its lines: a line to standard output, an
// error line to standard error once standard output's pending lines are out
// (so that a log of both reads in the order things happened), each in the
// form its stream takes, and the first lost line's reason kept.
#ifndef TEXT_PRINTER_H_
#define TEXT_PRINTER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "sys/byte_source.h"
#include "text/console.h"
#include "text/message.h"

namespace text {

// What a pipe or a file gets: a message's stored bytes (d88cut), or its
// UTF-8 (d88info, d88put). A terminal or console gets what it shows.
enum class PipeForm { kStoredBytes, kUtf8 };

class Printer {
 public:
  // Asks now what each stream takes. A stream that was closed when the
  // process started (sys/streams.h) takes nothing: each of its lines is lost.
  explicit Printer(PipeForm pipes);

  // printf's text of `message` with the arguments, to standard output.
  void Out(Message message, ...);
  // The same to standard error.
  void Err(Message message, ...);
  // UTF-8 text as it is, in the form each stream takes.
  void OutText(const std::string& utf8);
  void ErrText(const std::string& utf8);
  // Bytes to standard output as they are, on every stream: a file's own.
  void OutBytes(const std::vector<uint8_t>& bytes);

  // Keeps every line from a standard stream that is one of `files` (by its
  // handle's identity), so that nothing is written into it, and says so on
  // the other stream where that one is none of them. True when one is, now
  // or at an earlier call.
  bool KeepOff(const std::vector<sys::FileIdentity>& files);

  // The reason the first line on standard output was lost; 0 while none was.
  int OutputError() const { return outputError; }
  // True once a line on standard error was lost.
  bool ErrorLost() const { return errorLost; }

  // Writes out standard output and returns OutputError(). The stream's error
  // flag is cleared, so that a later run in the process starts clean.
  int Finish();

 private:
  void NoteLostOutput();
  // Writes `text`, in the form the stream takes, unless the stream is kept off.
  void ToOutput(const std::string& text);
  void ToError(const std::string& text);
  void Flush();

  // Declared before the sinks: the constructor sets it with outputSink.
  bool outputTerminal = false;
  Sink outputSink, errorSink;
  int outputError = 0;
  bool errorLost = false;
  bool outputKept = false, errorKept = false;  // streams that are a file being read
  bool outputClosed, errorClosed;              // streams closed before the process started
};

}  // namespace text

#endif  // TEXT_PRINTER_H_

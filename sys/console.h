// The platform floor for text: what a standard stream is (a terminal, a
// Windows console), writing Unicode to a console, code page 932 as UTF-8,
// and the console window that a program started from Explorer owns.
#ifndef SYS_CONSOLE_H_
#define SYS_CONSOLE_H_

#include <cstddef>
#include <cstdio>
#include <string>

namespace sys {

// True when `stream` is a Windows console (never elsewhere).
bool IsWindowsConsole(std::FILE* stream);
// True when `stream` is a POSIX terminal (never on Windows).
bool IsTerminal(std::FILE* stream);

// Writes the UTF-8 `text` to the Windows console behind `stream` as UTF-16
// (WriteConsoleW), after what the stream holds. False with errno set if it
// could not, or off Windows.
bool WriteToConsole(std::FILE* stream, const std::string& text);

// Writes `size` bytes to `stream` as they are: on Windows the stream is
// switched to binary for them, so that no LF becomes CR LF, and back. False
// with errno set if they could not all be written.
bool WriteBinary(std::FILE* stream, const void* bytes, size_t size);

// Converts code page 932 (Shift-JIS) to UTF-8 through the platform
// (iconv, MultiByteToWideChar); opened once for as many calls as needed.
class Cp932Decoder {
 public:
  Cp932Decoder();
  ~Cp932Decoder();
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  // `length` bytes as UTF-8 in *utf8, or false when they are not valid there.
  bool Decode(const char* bytes, size_t length, std::string* utf8);

 private:
  void* converter;  // an iconv_t; unused on Windows
};

// Converts UTF-8 to code page 932 (Shift-JIS) through the platform, the
// other way; opened once for as many calls as needed.
class Cp932Encoder {
 public:
  Cp932Encoder();
  ~Cp932Encoder();
  Cp932Encoder(const Cp932Encoder&) = delete;
  Cp932Encoder& operator=(const Cp932Encoder&) = delete;

  // `utf8` as Shift-JIS in *bytes, or false when it is no valid UTF-8 or
  // holds a character that Shift-JIS lacks.
  bool Encode(const std::string& utf8, std::string* bytes);

 private:
  void* converter;  // an iconv_t; unused on Windows
};

// The number of processes that share this process's console: 0 with none, 1
// when it is this process's alone (a window of its own, as Explorer opens).
// Always 0 off Windows.
int ConsoleProcessCount();

// The current directory as UTF-8, or "" when it cannot be had.
std::string CurrentDirectory();

// Writes the UTF-8 `text` to the console itself and waits until Enter is
// pressed there; does nothing when there is no console.
void ShowAndWaitForEnter(const std::string& text);

}  // namespace sys

#endif  // SYS_CONSOLE_H_

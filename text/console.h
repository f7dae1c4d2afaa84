// How the commands' text reaches a person: as the bytes it is stored in when
// it goes to a pipe or a file, and in the console's or terminal's own
// encoding when it goes to one.
#ifndef TEXT_CONSOLE_H_
#define TEXT_CONSOLE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace text {

// What a stream takes.
enum class Sink {
  kBytes,        // the text's own bytes, unchanged: a pipe, a file
  kUtf8,         // UTF-8: a POSIX terminal whose locale names UTF-8
  kWideConsole,  // UTF-16 through WriteConsoleW: a Windows console
};

// The environment variable that keeps the stored bytes on a terminal too,
// for a terminal that shows Shift-JIS: set to anything but empty.
inline constexpr char kRawVariable[] = "D88CUT_RAW";

// The decision, from what is known of a stream: whether it is a Windows
// console, whether it is a terminal, and the environment's LC_ALL, LC_CTYPE,
// LANG and kRawVariable (each nullptr when unset). The first of the three
// locale variables that is set and not empty names the locale, as the C
// library takes them.
Sink ChooseSink(bool windowsConsole, bool terminal, const char* lcAll, const char* lcCtype,
                const char* lang, const char* raw);

// The decision for `stream`, asked of the system and the environment.
Sink SinkOf(std::FILE* stream);

// Writes `text` to `stream`, which takes `sink`: through WriteConsoleW for a
// console (`text` is then UTF-8), as bytes otherwise. False, with errno set,
// if it could not.
bool WriteUtf8(std::FILE* stream, Sink sink, const std::string& text);

// `length` bytes of code page 932 (Shift-JIS) as UTF-8, or false when they
// are not valid there. Converted by the platform (iconv, MultiByteToWideChar).
bool Cp932ToUtf8(const char* bytes, size_t length, std::string* utf8);

// Bytes read from an image, shown as UTF-8: Shift-JIS where it is
// valid, every other byte and every control (C0, DEL) as \xNN, a backslash
// as \\, so that nothing from an image can drive a terminal.
std::string ShowShiftJis(std::string_view bytes);

// A name in UTF-8 (a file name, the program as invoked), shown the same way:
// UTF-8 where it is valid, every other byte and every C0 control and DEL as
// \xNN, the C1 controls U+0080..U+009F, every Bidi_Control character
// (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) and the
// separators U+2028 and U+2029 as \u{NNNN}, a backslash as \\ but on
// Windows, where it separates folders and so is in no name: a path is shown
// there as the system shows it.
std::string ShowUtf8(std::string_view bytes);

}  // namespace text

#endif  // TEXT_CONSOLE_H_

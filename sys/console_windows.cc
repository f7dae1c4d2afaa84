#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include "sys/console.h"
#include "sys/wide_names.h"

namespace sys {
namespace {

HANDLE HandleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = static_cast<int>(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
  return wide;
}

}  // namespace

bool IsWindowsConsole(std::FILE* stream) {
  DWORD mode = 0;
  const HANDLE handle = HandleOf(stream);
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool IsTerminal(std::FILE*) { return false; }

bool WriteBinary(std::FILE* stream, const void* bytes, size_t size) {
  if (std::fflush(stream) != 0) return false;
  const int was = _setmode(_fileno(stream), _O_BINARY);
  const bool written = std::fwrite(bytes, 1, size, stream) == size && std::fflush(stream) == 0;
  const int saved = errno;
  if (was != -1) _setmode(_fileno(stream), was);
  errno = saved;
  return written;
}

bool WriteToConsole(std::FILE* stream, const std::string& text) {
  if (text.empty()) return true;
  const std::wstring wide = Wide(text);
  std::fflush(stream);
  DWORD written = 0;
  if (WriteConsoleW(HandleOf(stream), wide.data(), static_cast<DWORD>(wide.size()), &written,
                    nullptr) &&
      written == static_cast<DWORD>(wide.size())) {
    return true;
  }
  errno = EIO;
  return false;
}

Cp932Decoder::Cp932Decoder() : converter(nullptr) {}
Cp932Decoder::~Cp932Decoder() = default;

bool Cp932Decoder::Decode(const char* bytes, size_t length, std::string* utf8) {
  utf8->clear();
  if (length == 0) return true;
  const int size = static_cast<int>(length);
  const int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
  if (units == 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(units));
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, size, wide.data(), units);
  const int out = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  utf8->resize(static_cast<size_t>(out));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8->data(), out, nullptr, nullptr);
  return true;
}

Cp932Encoder::Cp932Encoder() : converter(nullptr) {}
Cp932Encoder::~Cp932Encoder() = default;

bool Cp932Encoder::Encode(const std::string& utf8, std::string* bytes) {
  bytes->clear();
  if (utf8.empty()) return true;
  const int size = static_cast<int>(utf8.size());
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (units == 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(units));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), units);
  // No best fit: a character that code page 932 lacks is refused, not
  // replaced by a look-alike.
  BOOL defaulted = FALSE;
  const int out = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0,
                                      nullptr, &defaulted);
  if (out == 0 || defaulted) return false;
  bytes->resize(static_cast<size_t>(out));
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), units, bytes->data(), out, nullptr,
                      &defaulted);
  return !defaulted;
}

int ConsoleProcessCount() {
  DWORD processes[2];
  return static_cast<int>(GetConsoleProcessList(processes, 2));
}

std::string CurrentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::vector<wchar_t> folder(size + 1);
  if (GetCurrentDirectoryW(size + 1, folder.data()) == 0) return "";
  return Utf8Of(folder.data());
}

void ShowAndWaitForEnter(const std::string& text) {
  const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return;
  const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    CloseHandle(out);
    return;
  }
  const std::wstring wide = Wide(text);
  DWORD count = 0;
  WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &count, nullptr);
  // The console reads a line at a time: the read ends with Enter.
  wchar_t line[256];
  ReadConsoleW(in, line, 256, &count, nullptr);
  CloseHandle(in);
  CloseHandle(out);
}

}  // namespace sys

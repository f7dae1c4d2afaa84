#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "sys/console.h"

namespace sys {

namespace {

// Code page 932 by its name, or where the C library knows none of that name
// (musl, which the web build runs on), by SHIFT_JIS: the same pairs of JIS X
// 0208, and a character that it does not turn back into the same bytes is
// none to the callers, which check the way back.
iconv_t OpenCp932(const char* to, const char* from) {
  const bool toCp932 = std::string(to) == "CP932";
  iconv_t opened = iconv_open(to, from);
  if (opened == reinterpret_cast<iconv_t>(-1)) {
    opened = toCp932 ? iconv_open("SHIFT_JIS", from) : iconv_open(to, "SHIFT_JIS");
  }
  return opened;
}

}  // namespace

bool IsWindowsConsole(std::FILE*) { return false; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool WriteToConsole(std::FILE*, const std::string&) {
  errno = ENOTTY;
  return false;
}

bool WriteBinary(std::FILE* stream, const void* bytes, size_t size) {
  return std::fwrite(bytes, 1, size, stream) == size;
}

Cp932Decoder::Cp932Decoder() {
  const iconv_t opened = OpenCp932("UTF-8", "CP932");
  converter = opened == reinterpret_cast<iconv_t>(-1) ? nullptr : opened;
}

Cp932Decoder::~Cp932Decoder() {
  if (converter != nullptr) iconv_close(static_cast<iconv_t>(converter));
}

bool Cp932Decoder::Decode(const char* bytes, size_t length, std::string* utf8) {
  utf8->clear();
  if (length == 0) return true;
  if (converter == nullptr) return false;
  const auto descriptor = static_cast<iconv_t>(converter);
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  // A Shift-JIS character takes at most 3 bytes of UTF-8 for each byte of its own.
  std::vector<char> out(3 * length + 4);
  char* in = const_cast<char*>(bytes);
  size_t inLeft = length;
  char* to = out.data();
  size_t outLeft = out.size();
  if (iconv(descriptor, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return false;
  }
  utf8->assign(out.data(), to);
  return true;
}

Cp932Encoder::Cp932Encoder() {
  const iconv_t opened = OpenCp932("CP932", "UTF-8");
  converter = opened == reinterpret_cast<iconv_t>(-1) ? nullptr : opened;
}

Cp932Encoder::~Cp932Encoder() {
  if (converter != nullptr) iconv_close(static_cast<iconv_t>(converter));
}

bool Cp932Encoder::Encode(const std::string& utf8, std::string* bytes) {
  bytes->clear();
  if (utf8.empty()) return true;
  if (converter == nullptr) return false;
  const auto descriptor = static_cast<iconv_t>(converter);
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  // No character takes more bytes of Shift-JIS than of UTF-8.
  std::vector<char> out(utf8.size() + 4);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = out.data();
  size_t outLeft = out.size();
  if (iconv(descriptor, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return false;
  }
  bytes->assign(out.data(), to);
  return true;
}

int ConsoleProcessCount() { return 0; }

std::string CurrentDirectory() {
  std::vector<char> folder(4096);
  return getcwd(folder.data(), folder.size()) != nullptr ? std::string(folder.data()) : "";
}

void ShowAndWaitForEnter(const std::string&) {}

}  // namespace sys

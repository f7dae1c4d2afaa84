#include "text/console.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "sys/console.h"
#include "sys/file.h"

namespace text {
namespace {

bool NamesUtf8(const char* locale) {
  std::string lower;
  for (const char* c = locale; *c != '\0'; ++c) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

void AppendByte(unsigned char byte, std::string* shown) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  *shown += escape;
}

// Appends an ASCII byte as it is shown: controls escaped, a backslash doubled.
// `backslash` says whether a backslash is escaped: in bytes from an image,
// and in a name but where it separates folders (Windows), where a name can
// hold none and its path is shown as the system shows it.
void AppendAscii(unsigned char byte, std::string* shown, bool backslash = true) {
  if (byte < 0x20 || byte == 0x7F) {
    AppendByte(byte, shown);
  } else if (byte == '\\' && backslash) {
    *shown += "\\\\";
  } else {
    *shown += static_cast<char>(byte);
  }
}

// The length of the valid UTF-8 sequence at bytes[0..length), with its code
// point in *code; 0 if none starts there.
size_t Utf8Sequence(const unsigned char* bytes, size_t length, uint32_t* code) {
  const unsigned char lead = bytes[0];
  // The sequence's length, the lead byte's bits of the value, and the least
  // value that needs that length.
  size_t size = 4;
  uint32_t value = lead & 0x07, least = 0x10000;
  if (lead < 0xC2 || lead > 0xF4) return 0;
  if (lead <= 0xDF) {
    size = 2;
    value = lead & 0x1F;
    least = 0x80;
  } else if (lead <= 0xEF) {
    size = 3;
    value = lead & 0x0F;
    least = 0x800;
  }
  if (size > length) return 0;
  for (size_t i = 1; i < size; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (bytes[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
  if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  *code = value;
  return size;
}

// The C1 controls, every Bidi_Control character (which can turn a line's
// text around) and the line and paragraph separators.
bool IsShownEscaped(uint32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace

Sink ChooseSink(bool windowsConsole, bool terminal, const char* lcAll, const char* lcCtype,
                const char* lang, const char* raw) {
  if (Set(raw)) return Sink::kBytes;
  if (windowsConsole) return Sink::kWideConsole;
  if (!terminal) return Sink::kBytes;
  const char* locale = Set(lcAll) ? lcAll : Set(lcCtype) ? lcCtype : Set(lang) ? lang : nullptr;
  return locale != nullptr && NamesUtf8(locale) ? Sink::kUtf8 : Sink::kBytes;
}

Sink SinkOf(std::FILE* stream) {
  return ChooseSink(sys::IsWindowsConsole(stream), sys::IsTerminal(stream), std::getenv("LC_ALL"),
                    std::getenv("LC_CTYPE"), std::getenv("LANG"), std::getenv(kRawVariable));
}

bool WriteUtf8(std::FILE* stream, Sink sink, const std::string& text) {
  if (sink == Sink::kWideConsole) return sys::WriteToConsole(stream, text);
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool Cp932ToUtf8(const char* bytes, size_t length, std::string* utf8) {
  sys::Cp932Decoder decoder;
  return decoder.Decode(bytes, length, utf8);
}

std::string ShowShiftJis(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t length = text.size();
  sys::Cp932Decoder decoder;
  std::string shown;
  for (size_t i = 0; i < length;) {
    const unsigned char byte = bytes[i];
    if (byte < 0x80) {
      AppendAscii(byte, &shown);
      ++i;
      continue;
    }
    // One byte for half-width katakana, two for a lead and a trail byte:
    // the platform says which of these are characters.
    size_t size = 0;
    if (byte >= 0xA1 && byte <= 0xDF) size = 1;
    if (IsLeadByte(byte) && i + 1 < length && IsTrailByte(bytes[i + 1])) size = 2;
    std::string decoded;
    if (size > 0 && decoder.Decode(reinterpret_cast<const char*>(bytes + i), size, &decoded)) {
      shown += decoded;
      i += size;
      continue;
    }
    AppendByte(byte, &shown);
    ++i;
  }
  return shown;
}

std::string ShowUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t length = text.size();
  std::string shown;
  for (size_t i = 0; i < length;) {
    if (bytes[i] < 0x80) {
      AppendAscii(bytes[i], &shown, !sys::kBackslashSeparates);
      ++i;
      continue;
    }
    uint32_t code = 0;
    const size_t size = Utf8Sequence(bytes + i, length - i, &code);
    if (size == 0) {
      AppendByte(bytes[i], &shown);
      ++i;
    } else if (IsShownEscaped(code)) {
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(code));
      shown += escape;
      i += size;
    } else {
      shown.append(reinterpret_cast<const char*>(bytes + i), size);
      i += size;
    }
  }
  return shown;
}

}  // namespace text

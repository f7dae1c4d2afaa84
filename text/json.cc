#include "text/json.h"

#include <cstdio>

namespace text {

std::string JsonString(const std::string& utf8) {
  std::string json = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string HexOf(const void* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* at = static_cast<const unsigned char*>(bytes);
  std::string hex;
  hex.reserve(2 * length);
  for (size_t i = 0; i < length; ++i) {
    hex += kDigits[at[i] >> 4];
    hex += kDigits[at[i] & 0xF];
  }
  return hex;
}

}  // namespace text

// Building d88info's strings. Joining is done by appending: GCC 12 warns,
// wrongly, of an overlapping copy in `"literal" + std::string` when it
// inlines that at -O3, which a build with warnings as errors cannot take.
#ifndef D88INFO_CONCAT_H_
#define D88INFO_CONCAT_H_

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace d88info {

// The pieces, one after another.
inline std::string Cat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

// printf's text of `format` with up to three numbers, which it takes as %lld.
inline std::string Format(const char* format, long long a, long long b = 0, long long c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace d88info

#endif  // D88INFO_CONCAT_H_

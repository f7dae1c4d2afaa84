// Joining strings by appending. GCC 12 warns, wrongly, of an overlapping copy
// in `"literal" + std::string` when it inlines that at -O3, which a build with
// warnings as errors cannot take; appending gives it nothing to warn of.
#ifndef D88INFO_CONCAT_H_
#define D88INFO_CONCAT_H_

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

}  // namespace d88info

#endif  // D88INFO_CONCAT_H_

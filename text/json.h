// The pieces of the commands' JSON documents (RFC 8259) and of the hex they
// print: a string quoted and escaped, bytes as lowercase hex.
#ifndef TEXT_JSON_H_
#define TEXT_JSON_H_

#include <cstddef>
#include <string>

namespace text {

// `utf8` as a JSON string: the quote, the backslash and every control escaped.
std::string JsonString(const std::string& utf8);

// The `length` bytes at `bytes` as lowercase hex, two digits a byte.
std::string HexOf(const void* bytes, size_t length);

}  // namespace text

#endif  // TEXT_JSON_H_

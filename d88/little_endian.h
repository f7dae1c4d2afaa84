// The byte order of every multi-byte field of a D88 container, lowest byte
// first, read and written the same way whatever the host's order.
#ifndef D88_LITTLE_ENDIAN_H_
#define D88_LITTLE_ENDIAN_H_

#include <cstdint>

namespace d88 {

// Returns the unsigned 16-bit value stored lowest byte first at p[0..1].
inline uint32_t ReadLE16(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

// Returns the unsigned 32-bit value stored lowest byte first at p[0..3].
inline uint32_t ReadLE32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Stores the low 16 bits of value lowest byte first at p[0..1].
inline void PutLE16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// Stores value lowest byte first at p[0..3].
inline void PutLE32(uint8_t* p, uint32_t value) {
  PutLE16(p, value);
  PutLE16(p + 2, value >> 16);
}

}  // namespace d88

#endif  // D88_LITTLE_ENDIAN_H_

#include "text/digest.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/json.h"

namespace text {
namespace {

uint32_t Rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// SHA-1 (FIPS 180-4, 6.1.2) with every round's number known when it is
// compiled: each round's function and constant are picked then, the
// message words are made in a ring of 16 as the rounds take them, and
// the five words change roles from round to round instead of moving.
// A test of the round in each of the 80 rounds, and the 80 words made
// first (which the compiler turns into vector code that waits on its own
// stores), cost three times this; the digests are most of what d88info
// --json and d88fs ls --json do.
template <int kRound>
uint32_t F(uint32_t b, uint32_t c, uint32_t d) {
  if constexpr (kRound < 20) {
    return d ^ (b & (c ^ d));  // choose
  } else if constexpr (kRound >= 40 && kRound < 60) {
    return (b & c) | (d & (b | c));  // majority
  } else {
    return b ^ c ^ d;  // parity
  }
}

template <int kRound>
uint32_t Word(uint32_t* w) {
  if constexpr (kRound < 16) {
    return w[kRound];
  } else {
    const uint32_t made = Rotate(
        w[(kRound + 13) & 15] ^ w[(kRound + 8) & 15] ^ w[(kRound + 2) & 15] ^ w[kRound & 15], 1);
    w[kRound & 15] = made;
    return made;
  }
}

// e takes the new a, and b turns; the next round passes the roles one on.
template <int kRound>
void Round(uint32_t* w, uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e) {
  constexpr uint32_t k = kRound < 20   ? 0x5A827999
                         : kRound < 40 ? 0x6ED9EBA1
                         : kRound < 60 ? 0x8F1BBCDC
                                       : 0xCA62C1D6;
  e += Rotate(a, 5) + F<kRound>(b, c, d) + k + Word<kRound>(w);
  b = Rotate(b, 30);
}

// Rounds kRound to 79, five at a time: after five the roles are back.
template <int kRound>
void Rounds(uint32_t* w, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e) {
  Round<kRound>(w, a, b, c, d, e);
  Round<kRound + 1>(w, e, a, b, c, d);
  Round<kRound + 2>(w, d, e, a, b, c);
  Round<kRound + 3>(w, c, d, e, a, b);
  Round<kRound + 4>(w, b, c, d, e, a);
  if constexpr (kRound + 5 < 80) Rounds<kRound + 5>(w, a, b, c, d, e);
}

// One 64-byte block into the state.
void Sha1Block(const uint8_t* block, uint32_t* state) {
  uint32_t w[16];
  for (int t = 0; t < 16; ++t) {
    w[t] = static_cast<uint32_t>(block[4 * t]) << 24 |
           static_cast<uint32_t>(block[4 * t + 1]) << 16 |
           static_cast<uint32_t>(block[4 * t + 2]) << 8 | block[4 * t + 3];
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  Rounds<0>(w, a, b, c, d, e);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

// CRC-32 eight bytes a step ("slicing by 8"): table[j][n] is the CRC of
// byte n followed by j zero bytes, so that eight lookups that do not wait
// on each other take the place of eight that do.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

const CrcTables& CrcTable() {
  static const CrcTables tables = [] {
    CrcTables made{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[0][n] = c;
    }
    for (size_t j = 1; j < 8; ++j) {
      for (size_t n = 0; n < 256; ++n) {
        made[j][n] = made[0][made[j - 1][n] & 0xFF] ^ (made[j - 1][n] >> 8);
      }
    }
    return made;
  }();
  return tables;
}

uint32_t Crc32Of(uint32_t crc, const uint8_t* bytes, size_t length) {
  const CrcTables& t = CrcTable();
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const uint8_t* p = bytes + i;
    const uint32_t low =
        crc ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; i < length; ++i) crc = t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace

void Digests::Add(const uint8_t* bytes, size_t length) {
  // An empty piece (an empty sector's data) may come with no pointer at all.
  if (length == 0) return;
  if (crcWanted) crc = Crc32Of(crc, bytes, length);
  total += length;
  // The block begun before is filled first; then whole blocks straight from
  // the bytes, and what is left begins the next (a content digest is fed a
  // sector's 10-byte head before its data, so nearly every piece starts
  // into a block begun).
  size_t i = 0;
  if (held > 0) {
    i = std::min(length, sizeof block - held);
    std::memcpy(block + held, bytes, i);
    held += i;
    if (held < sizeof block) return;
    Sha1Block(block, state);
    held = 0;
  }
  for (; length - i >= sizeof block; i += sizeof block) Sha1Block(bytes + i, state);
  std::memcpy(block, bytes + i, length - i);
  held = length - i;
}

std::string Digests::Crc32() const {
  if (!crcWanted) return "";
  const uint32_t value = crc ^ 0xFFFFFFFFu;
  const uint8_t out[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return HexOf(out, 4);
}

std::string Digests::Sha1() {
  // The 0x80 mark, zeros and the length in bits close the last block or two.
  const uint64_t bits = total * 8;
  uint8_t tail[128] = {};
  for (size_t i = 0; i < held; ++i) tail[i] = block[i];
  tail[held] = 0x80;
  const size_t blocks = held < 56 ? 1 : 2;
  for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t b = 0; b < blocks; ++b) Sha1Block(tail + 64 * b, state);
  held = 0;
  uint8_t out[20];
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(state[i] >> (24 - 8 * j));
  }
  return HexOf(out, 20);
}

}  // namespace text

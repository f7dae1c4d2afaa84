#include "text/digest.h"

#include <array>

#include "text/json.h"

namespace text {
namespace {

uint32_t Rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// One 64-byte block into the state (FIPS 180-4, 6.1.2).
void Sha1Block(const uint8_t* block, uint32_t* state) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = static_cast<uint32_t>(block[4 * t]) << 24 |
           static_cast<uint32_t>(block[4 * t + 1]) << 16 |
           static_cast<uint32_t>(block[4 * t + 2]) << 8 | block[4 * t + 3];
  }
  for (int t = 16; t < 80; ++t) w[t] = Rotate(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t next = Rotate(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = Rotate(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> made{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[n] = c;
    }
    return made;
  }();
  return table;
}

}  // namespace

void Digests::Add(const uint8_t* bytes, size_t length) {
  const std::array<uint32_t, 256>& table = CrcTable();
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  total += length;
  for (size_t i = 0; i < length;) {
    if (held == 0 && length - i >= 64) {
      Sha1Block(bytes + i, state);
      i += 64;
      continue;
    }
    block[held++] = bytes[i++];
    if (held == 64) {
      Sha1Block(block, state);
      held = 0;
    }
  }
}

std::string Digests::Crc32() const {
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

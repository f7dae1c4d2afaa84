// The checksums that preservation lists match files and disks by, as the
// lowercase hex they print: CRC-32 (the ZIP and PNG one) and SHA-1.
#ifndef TEXT_DIGEST_H_
#define TEXT_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace text {

// Both at once, fed in pieces: an image's span need not be held whole.
class Digests {
 public:
  // kSha1: the SHA-1 alone, where no CRC-32 is shown (a fifth of the time).
  enum class Want { kBoth, kSha1 };
  explicit Digests(Want wanted = Want::kBoth) : crcWanted(wanted == Want::kBoth) {}
  void Add(const uint8_t* bytes, size_t length);
  // "cbf43926" for "123456789"; "" for kSha1.
  std::string Crc32() const;
  // "a9993e364706816aba3e25717850c26c9cd0d89d" for "abc". Ends the feeding.
  std::string Sha1();

 private:
  bool crcWanted;
  uint32_t crc = 0xFFFFFFFFu;
  uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  uint8_t block[64] = {};
  size_t held = 0;     // bytes of `block` filled
  uint64_t total = 0;  // bytes fed
};

}  // namespace text

#endif  // TEXT_DIGEST_H_

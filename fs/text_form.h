// Text files as the machines keep them (lines ended by CR LF or CR, the
// text ended by 0x1A, the last sector's rest padding) and as a host keeps
// them (lines ended by LF, nothing after the text), both ways. The bytes of
// a line pass as they are: Shift-JIS stays Shift-JIS.
#ifndef FS_TEXT_FORM_H_
#define FS_TEXT_FORM_H_

#include <cstdint>
#include <string>
#include <vector>

namespace fs {

inline constexpr uint8_t kEndOfText = 0x1A;

enum class LineEnd { kCrLf, kCr };

// A disk file's text as the host takes it.
struct HostText {
  std::vector<uint8_t> bytes;     // LF after each line
  LineEnd ends = LineEnd::kCrLf;  // what most of its lines end with
  // What the host form does not keep, for a line ("3 bytes after its end
  // mark"); none where putting it back gives the file's bytes again.
  std::vector<std::string> drops;
};

// `stored`, the bytes of a file on the disk, as host text.
HostText ToHostText(const std::vector<uint8_t>& stored);

// `host` (lines ended by LF, or CR LF; up to an end mark of its own, if it
// has one) as the disk's text: lines ended by `ends`, then the end mark.
// Where `was` (the file it replaces, or empty) holds bytes after its end
// mark, its own text gives that file whole, so that a text put back as it
// was got is the file again; a new text keeps those of its last sector.
std::vector<uint8_t> ToDiskText(const std::vector<uint8_t>& host, LineEnd ends,
                                const std::vector<uint8_t>& was, int32_t sectorSize);

// True when `bytes` look like text: no control byte but tab, LF, FF, CR and
// an end mark followed by nothing but zeros.
bool LooksLikeText(const std::vector<uint8_t>& bytes);

}  // namespace fs

#endif  // FS_TEXT_FORM_H_

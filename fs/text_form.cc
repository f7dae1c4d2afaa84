#include "fs/text_form.h"

#include <algorithm>

namespace fs {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

std::string Count(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

HostText ToHostText(const std::vector<uint8_t>& stored) {
  HostText text;
  const auto end = std::find(stored.begin(), stored.end(), kEndOfText);
  size_t crlf = 0;
  size_t cr = 0;
  size_t lf = 0;
  for (auto at = stored.begin(); at != end; ++at) {
    if (*at == kCr) {
      if (at + 1 != end && at[1] == kLf) {
        ++crlf;
        ++at;
      } else {
        ++cr;
      }
      text.bytes.push_back(kLf);
    } else {
      if (*at == kLf) ++lf;
      text.bytes.push_back(*at);
    }
  }
  text.ends = cr > crlf ? LineEnd::kCr : LineEnd::kCrLf;
  if (crlf > 0 && cr > 0) {
    text.drops.push_back("which lines end in CR LF (" + std::to_string(crlf) +
                         ") and which in CR (" + std::to_string(cr) + ")");
  }
  if (lf > 0) text.drops.push_back(Count(lf, "LF without a CR", "LFs without a CR"));
  if (end == stored.end()) {
    text.drops.push_back("that it has no end mark (0x1A)");
  } else {
    const auto tail = static_cast<size_t>(
        std::count_if(end + 1, stored.end(), [](uint8_t byte) { return byte != 0; }));
    if (tail > 0) {
      text.drops.push_back(Count(tail, "byte", "bytes") +
                           " other than zero after its end mark (a put keeps them)");
    }
  }
  return text;
}

std::vector<uint8_t> ToDiskText(const std::vector<uint8_t>& host, LineEnd ends,
                                const std::vector<uint8_t>& was, int32_t sectorSize) {
  std::vector<uint8_t> disk;
  // A host text may end with an end mark of its own (as some editors write).
  const size_t end =
      static_cast<size_t>(std::find(host.begin(), host.end(), kEndOfText) - host.begin());
  for (size_t i = 0; i < end; ++i) {
    if (host[i] == kCr && i + 1 < end && host[i + 1] == kLf) continue;  // CR LF is one end
    if (host[i] == kLf) {
      disk.push_back(kCr);
      if (ends == LineEnd::kCrLf) disk.push_back(kLf);
      continue;
    }
    disk.push_back(host[i]);
  }
  disk.push_back(kEndOfText);
  const auto wasEnd = std::find(was.begin(), was.end(), kEndOfText);
  if (wasEnd == was.end()) return disk;
  // The text as the file it replaces holds it: that file, what follows its
  // end mark and all (old bytes, or zeros within a size in bytes), so that
  // what get gave comes back exactly.
  if (std::equal(disk.begin(), disk.end(), was.begin(), wasEnd + 1)) return was;
  if (std::all_of(wasEnd + 1, was.end(), [](uint8_t b) { return b == 0; })) return disk;
  // A new text: the rest of its last sector as the file it replaces had it.
  const size_t sector = static_cast<size_t>(sectorSize);
  const size_t sectorEnd = (disk.size() + sector - 1) / sector * sector;
  for (size_t at = disk.size(); at < sectorEnd && at < was.size(); ++at) disk.push_back(was[at]);
  return disk;
}

bool LooksLikeText(const std::vector<uint8_t>& bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), kEndOfText);
  if (end != bytes.end() && std::any_of(end + 1, bytes.end(), [](uint8_t b) { return b != 0; })) {
    return false;
  }
  return std::all_of(bytes.begin(), end, [](uint8_t byte) {
    return byte >= 0x20 ? byte != 0x7F : byte == '\t' || byte == kLf || byte == 0x0C || byte == kCr;
  });
}

}  // namespace fs

#include "fuzz/model.h"

#include <algorithm>
#include <limits>

namespace d88fuzz {
namespace {

constexpr int64_t kLastPosition = std::numeric_limits<int32_t>::max();
constexpr int64_t kHeader = 0x2B0;
constexpr int64_t kRecordHeader = 16;
constexpr int32_t kMaxWalk = 65535;

// An identifier as one key: C, H, R and N, a byte each.
uint32_t Key(int32_t c, int32_t h, int32_t r, int32_t n) {
  return static_cast<uint32_t>(c) << 24 | static_cast<uint32_t>(h) << 16 |
         static_cast<uint32_t>(r) << 8 | static_cast<uint32_t>(n);
}

}  // namespace

Model::Model(const uint8_t* bytes, size_t length)
    : data(bytes), size(static_cast<int64_t>(length)) {
  int64_t start = 0;
  while (starts.size() < 64 && Has(start, kHeader)) {
    starts.push_back(start);
    const auto imageSize = static_cast<int32_t>(Le32(start + 0x1C));
    if (imageSize < 0) break;
    start += imageSize;
  }
}

bool Model::Select(int32_t index) {
  image = index >= 0 && index < DiskCount() ? starts[static_cast<size_t>(index)] : -1;
  walks.assign(kTracks, {});
  walked.assign(kTracks, false);
  return image >= 0;
}

void Model::Walk(int32_t track) const {
  std::unordered_map<uint32_t, int64_t>& firsts = walks[static_cast<size_t>(track)];
  walked[static_cast<size_t>(track)] = true;
  int64_t position = TrackStart(track);
  for (int32_t p = 0; p < kMaxWalk && Has(position, kRecordHeader); ++p) {
    const uint8_t* record = data + position;
    const auto count = static_cast<int32_t>(Le16(position + 4));
    // A record that says its track has no records is no sector, and ends it.
    if (count == 0) return;
    firsts.emplace(Key(record[0], record[1], record[2], record[3]), position);
    if (p == count - 1) return;
    position += kRecordHeader + Le16(position + 14);
  }
}

int64_t Model::Find(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n) const {
  if (TrackStart(track) < 0 || c < 0 || c > 255 || h < 0 || h > 255 || r < 0 || r > 255 || n < 0 ||
      n > 255) {
    return -1;
  }
  if (walks.empty()) {
    walks.assign(kTracks, {});
    walked.assign(kTracks, false);
  }
  if (!walked[static_cast<size_t>(track)]) Walk(track);
  const auto& firsts = walks[static_cast<size_t>(track)];
  const auto found = firsts.find(Key(c, h, r, n));
  return found != firsts.end() ? found->second : -1;
}

Bytes Model::Sector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t max) const {
  if (n > 23 || max < 0) return {};
  const int64_t position = Find(track, c, h, r, n);
  if (position < 0) return {};
  const auto dataSize = static_cast<int32_t>(Le16(position + 14));
  const int64_t from = position + kRecordHeader;
  const int64_t there = from <= kLastPosition ? std::max<int64_t>(size - from, 0) : 0;
  const int64_t length = std::min<int64_t>({dataSize, max, there});
  return Bytes(data + from, data + from + length);
}

Bytes Model::Sectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t total,
                     std::vector<Flagged>* flagged) const {
  if (n < 0 || n > 23 || total < 0) return {};
  Bytes out;
  while (static_cast<int32_t>(out.size()) < total) {
    const int32_t piece = std::min(128 << n, total - static_cast<int32_t>(out.size()));
    const Bytes got = Sector(track, c, h, r, n, piece);
    if (static_cast<int32_t>(got.size()) < piece) break;
    out.insert(out.end(), got.begin(), got.end());
    const uint8_t* record = data + Find(track, c, h, r, n);
    if (flagged != nullptr && (record[8] != 0 || record[7] != 0)) {
      flagged->push_back({track, c, h, r, record[8], record[7]});
    }
    if (r != last) {
      ++r;
      continue;
    }
    ++track;
    c += h;
    h ^= 1;
    r = first;
  }
  return out;
}

Bytes Model::Ids(int32_t track, int32_t len) const {
  int64_t position = TrackStart(track);
  Bytes out;
  if (position < 0) return out;
  for (int32_t p = 0;
       p < kMaxWalk && static_cast<int32_t>(out.size()) + 4 <= len && Has(position, kRecordHeader);
       ++p) {
    out.insert(out.end(), data + position, data + position + 4);
    if (p == static_cast<int32_t>(Le16(position + 4)) - 1) break;
    position += kRecordHeader + Le16(position + 14);
  }
  return out;
}

int64_t Model::TrackStart(int32_t track) const {
  if (image < 0 || track < 0 || track >= 164) return -1;
  const auto offset = static_cast<int32_t>(Le32(image + 0x20 + 4 * track));
  const auto imageSize = static_cast<int32_t>(Le32(image + 0x1C));
  if (offset == 0 || offset < 0 || offset > imageSize) return -1;
  return image + offset;
}

bool Model::Has(int64_t position, int64_t count) const {
  return position >= 0 && position <= kLastPosition && position + count <= size;
}

uint32_t Model::Le16(int64_t position) const {
  return data[position] | static_cast<uint32_t>(data[position + 1]) << 8;
}

uint32_t Model::Le32(int64_t position) const { return Le16(position) | Le16(position + 2) << 16; }

}  // namespace d88fuzz

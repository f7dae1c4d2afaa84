// A second reading of a D88 container, held in memory and written from the
// format's rules rather than from D88Image's code, so that the fuzz targets can
// check the reader and the tool against it byte for byte.
#ifndef FUZZ_MODEL_H_
#define FUZZ_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace d88fuzz {

using Bytes = std::vector<uint8_t>;

class Model {
 public:
  // `bytes` must outlive the model.
  Model(const uint8_t* bytes, size_t length);

  int32_t DiskCount() const { return static_cast<int32_t>(starts.size()); }
  // Makes image `index` current; false, with no image current, outside 0..count-1.
  bool Select(int32_t index);
  void SetSectorRange(int32_t firstR, int32_t lastR) {
    first = firstR;
    last = lastR;
  }

  // The bytes that ReadSector places: at most `max` of the sector's data.
  Bytes Sector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t max) const;
  // A whole piece of a run whose record says its data is in doubt: a status
  // other than 0, or a deleted-data mark.
  struct Flagged {
    int32_t track, c, h, r;
    uint8_t status, deleted;
  };

  // The bytes that ReadSectors counts: the whole pieces before the first
  // short one; with `flagged`, the pieces among them whose records are flagged.
  Bytes Sectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, int32_t total,
                std::vector<Flagged>* flagged = nullptr) const;
  // The identifiers that ReadSectorIds stores.
  Bytes Ids(int32_t track, int32_t len) const;

 private:
  // The file position of the record that ReadSector reads, or -1.
  int64_t Find(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n) const;
  // Walks `track` once under ReadSector's stop rules and notes the first
  // record of each identifier that the walk passes.
  void Walk(int32_t track) const;
  // The file position of record 0 of `track`, or -1 when the track is absent.
  int64_t TrackStart(int32_t track) const;
  bool Has(int64_t position, int64_t count) const;
  uint32_t Le16(int64_t position) const;
  uint32_t Le32(int64_t position) const;

  const uint8_t* data;
  int64_t size;
  std::vector<int64_t> starts;
  int64_t image = -1;  // start of the current image, -1 for none
  int32_t first = 1, last = 16;
  // Each track's walk, made on first use for the current image: the first
  // record of each identifier (C, H, R, N packed in 32 bits).
  static constexpr int32_t kTracks = 164;
  mutable std::vector<std::unordered_map<uint32_t, int64_t>> walks;
  mutable std::vector<bool> walked;
};

}  // namespace d88fuzz

#endif  // FUZZ_MODEL_H_

// Builds synthetic D88 containers: the sample that the packages and the page
// ship, and the tests', the fuzz seeds' and the benchmarks' containers. Every
// field can be set, including to values that break the format.
#ifndef SAMPLE_IMAGE_BUILDER_H_
#define SAMPLE_IMAGE_BUILDER_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace d88sample {

using Bytes = std::vector<uint8_t>;

// One sector record. Unset `count` and `dataSize` take the true values: the
// number of records on the track and the size of `data`.
struct Sector {
  uint8_t c = 0, h = 0, r = 1, n = 1;
  // What the drive that made the image found: density, deleted-data mark, status.
  uint8_t density = 0, deleted = 0, status = 0;
  std::optional<uint16_t> count;
  std::optional<uint16_t> dataSize;
  Bytes data;
};

Sector MakeSector(uint8_t c, uint8_t h, uint8_t r, Bytes data, uint8_t n = 1);

// One image. Tracks are stored after the header in track-index order, each as
// its records in stored order; an empty track is absent (offset 0).
struct Disk {
  std::string name;  // at most 16 bytes are stored
  uint8_t writeProtect = 0;
  uint8_t mediaType = 0;
  std::vector<Sector> tracks[164];
  // Values written in place of the computed ones.
  std::optional<uint32_t> imageSize;
  std::optional<uint32_t> trackOffset[164];

  Bytes Build() const;
};

inline constexpr int kSectorsPerTrack = 26;
inline constexpr int kSectorSize = 256;
// Tracks 0..113 hold every file of both tables.
inline constexpr int kFormattedTracks = 114;

// The 256 bytes that sector (c, h, r) of disk `tag` holds on a formatted disk:
// no two sectors of a disk, nor the same sector of two tags, are alike, and
// the bytes include 0x0A, 0x0D and 0x1A.
Bytes SectorData(int c, int h, int r, uint8_t tag = 0);

// A disk with tracks 0..tracks-1 of 26 sectors (R = 1..26, N = 1, 256 bytes)
// holding SectorData, whose ID sector (track 2, R = 1) begins with `signature`.
Disk FormattedDisk(const std::string& signature, uint8_t tag = 0, int tracks = kFormattedTracks);

// The bytes of a run of `size` bytes from (track, r) on a formatted disk, the
// way the tool reads it: R = 1..26, then the next track.
Bytes RunData(int track, int r, int size, uint8_t tag = 0);

Bytes Concat(const std::vector<Bytes>& images);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);
// The bytes of the file at `path`, as a string.
std::string ReadText(const std::filesystem::path& path);

}  // namespace d88sample

#endif  // SAMPLE_IMAGE_BUILDER_H_

// What a conversion would lose: something of a disk that the output's
// format cannot hold, and where it is. A format's writer is given only what
// it can hold; the losses are found first, said, and refused unless the
// user takes them.
#ifndef FORMATS_LOSS_H_
#define FORMATS_LOSS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace formats {

struct Loss {
  // "cylinder 3 head 0 R 5", "cylinder 3 head 0", or "the disk".
  std::string place;
  // "deleted data mark", "FDC status 0xB0 (data CRC error)", "26 sectors, 8 hold".
  std::string what;
  bool operator==(const Loss& other) const = default;
};

// "cylinder 3 head 0 R 5: deleted data mark": how every message names a loss.
std::string ToString(const Loss& loss);

// "cylinder 3 head 0": a track by its cylinder and head.
std::string TrackPlace(int32_t cylinder, int32_t head);
// "cylinder 3 head 0 R 5": a sector of it by its R.
std::string SectorPlace(int32_t cylinder, int32_t head, int32_t r);

}  // namespace formats

#endif  // FORMATS_LOSS_H_

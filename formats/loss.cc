/*
 * Plain string builders for loss messages. SectorPlace starts from TrackPlace's text, so a
 * sector's place always begins with exactly the words that name its track.
 */
#include "formats/loss.h"

namespace formats {

std::string ToString(const Loss& loss) {
  std::string text = loss.place;
  text += ": ";
  text += loss.what;
  return text;
}

std::string TrackPlace(int32_t cylinder, int32_t head) {
  std::string text = "cylinder ";
  text += std::to_string(cylinder);
  text += " head ";
  text += std::to_string(head);
  return text;
}

std::string SectorPlace(int32_t cylinder, int32_t head, int32_t r) {
  std::string text = TrackPlace(cylinder, head);
  text += " R ";
  text += std::to_string(r);
  return text;
}

}  // namespace formats

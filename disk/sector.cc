#include "disk/sector.h"

#include <cstdio>

namespace disk {

std::string ToString(const SectorPlace& place) {
  char text[80];
  std::snprintf(text, sizeof text, "track %d (C %d H %d R %d)", place.track, place.c, place.h,
                place.r);
  return text;
}

std::string TrackName(int32_t track) {
  char text[48];
  std::snprintf(text, sizeof text, "track %d (C %d H %d)", track, track >> 1, track & 1);
  return text;
}

std::string TracksName(int32_t first, int32_t last) {
  if (first == last) return TrackName(first);
  char text[80];
  std::snprintf(text, sizeof text, "tracks %d-%d (C %d H %d to C %d H %d)", first, last, first >> 1,
                first & 1, last >> 1, last & 1);
  return text;
}

std::string ToString(const SectorRecord& record) {
  char text[48];
  std::snprintf(text, sizeof text, "C %d H %d R %d N %d", record.c, record.h, record.r, record.n);
  return text;
}

}  // namespace disk

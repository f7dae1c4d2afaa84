#include "disks/sector_json.h"

#include "disks/outcome.h"
#include "text/json.h"

namespace disks {

std::string PlaceJson(const disk::SectorPlace& place) {
  return "\"track\":" + std::to_string(place.track) + ",\"cylinder\":" + std::to_string(place.c) +
         ",\"head\":" + std::to_string(place.h) + ",\"sector\":" + std::to_string(place.r) +
         ",\"where\":" + text::JsonString(disk::ToString(place));
}

std::string PlacesJson(const std::vector<disk::SectorPlace>& places) {
  std::string json = "[";
  for (size_t i = 0; i < places.size(); ++i) {
    json += i > 0 ? ",{" : "{";
    json += PlaceJson(places[i]) + "}";
  }
  return json + "]";
}

std::string FlaggedJson(const std::vector<disk::FlaggedPiece>& flagged) {
  std::string json = "[";
  for (size_t i = 0; i < flagged.size(); ++i) {
    const disk::FlaggedPiece& piece = flagged[i];
    json += i > 0 ? ",{" : "{";
    json += PlaceJson(piece.place) + ",\"status\":" + std::to_string(piece.flags.status) +
            ",\"deleted\":" + (piece.flags.deleted ? "true" : "false") +
            ",\"density\":" + std::to_string(piece.flags.density) +
            ",\"flag\":" + text::JsonString(FlagText(piece.flags)) + "}";
  }
  return json + "]";
}

}  // namespace disks

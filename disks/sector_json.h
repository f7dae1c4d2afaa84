// A sector's place and flags in JSON, as d88info and d88fs both write them,
// so that the same fact has the same key in both documents.
#ifndef DISKS_SECTOR_JSON_H_
#define DISKS_SECTOR_JSON_H_

#include <string>
#include <vector>

#include "disk/sector.h"

namespace disks {

// The members (no braces) "track", "cylinder", "head", "sector" and
// "where" ("cylinder 1, head 0, sector 3").
std::string PlaceJson(const disk::SectorPlace& place);

// A list of sectors, each an object of its place.
std::string PlacesJson(const std::vector<disk::SectorPlace>& places);

// A list of the flagged pieces, each its place with "status", "deleted",
// "density" and "flag" (the flags in words).
std::string FlaggedJson(const std::vector<disk::FlaggedPiece>& flagged);

}  // namespace disks

#endif  // DISKS_SECTOR_JSON_H_

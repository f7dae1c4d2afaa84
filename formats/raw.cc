/*
 * Turns headerless sector dumps into disks and back, with a Geometry supplying what the bytes do
 * not say. Reading takes the geometry from the file's size or from the caller and cuts the dump up
 * by cylinder, head and R. Writing infers it: ShapeOf sums up each track, GeometryOfShapes picks
 * the commonest shape, and AppendDump lays the sectors out in it, with zeros in the gaps.
 * LossesRaw infers the same geometry, so its list matches what WriteRaw would drop or make up.
 * DumpSize also serves as the validity check of a geometry.
 */
#include "formats/raw.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <utility>

#include "d88/format.h"

namespace formats {
namespace {

// Each size must equal DumpSize of its geometry, since ReadRaw refuses a source of any other
// length.
struct KnownSize {
  int64_t size;
  Geometry geometry;
};

// The dumps of the field by size. 327,680 and 655,360 come first as 16
// sectors of 256 (2D, 2DD), as .2d and .2dd name them; .img takes the other.
constexpr KnownSize kSizes[] = {
    {327680, {40, 2, 16, 1, false}},  {655360, {80, 2, 16, 1, false}},
    {1261568, {77, 2, 8, 3, false}},  {1474560, {80, 2, 18, 2, false}},
    {737280, {80, 2, 9, 2, false}},   {368640, {40, 2, 9, 2, false}},
    {1025024, {77, 2, 26, 1, false}}, {1021696, {77, 2, 26, 1, true}},
    {143360, {35, 1, 16, 1, false}},
};
// Both sizes are in kSizes too with another layout: 40 x 2 x 8 x 512 and 40 x 2 x 16 x 256 are
// both 327,680, so only the path can decide between them.
constexpr KnownSize kImgSizes[] = {
    {327680, {40, 2, 8, 2, false}},
    {655360, {80, 2, 8, 2, false}},
};

// The one geometry for which GeometryOfShapes sets fmTrack0; it is also the 1,021,696-byte entry
// of kSizes.
constexpr Geometry kMixed = {77, 2, 26, 1, true};

// Only the last dot counts, and a path separator after it means the dot belongs to a directory:
// "a.img/disk" is no .img. Case is ignored.
bool IsImg(const char* path) {
  if (path == nullptr) return false;
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || std::strpbrk(dot, "/\\") != nullptr) return false;
  std::string extension(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".img";
}

// With fmTrack0, track 0 (cylinder 0, head 0) has 128-byte sectors whatever sizeCode says; the
// other side of cylinder 0 is an ordinary track.
int32_t TrackSizeCode(const Geometry& geometry, int32_t track) {
  return geometry.fmTrack0 && track == 0 ? 0 : geometry.sizeCode;
}

uint8_t TrackDensity(const Geometry& geometry, int32_t track) {
  return geometry.fmTrack0 && track == 0 ? disk::kDensityFm : disk::kDensityMfm;
}

// For a read that went wrong, carrying the error ReadAt gave; input that merely does not fit is
// answered with sys::Refused instead.
sys::Status Failed(int error, std::string why) {
  return {sys::Status::Kind::kFailed, error, std::move(why)};
}

std::string Number(int64_t value) { return std::to_string(value); }

std::string Hex(uint8_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  text += kDigits[value >> 4];
  text += kDigits[value & 15];
  return text;
}

// What the FDC's status says, beside its value.
std::string StatusWords(uint8_t status) {
  std::string text = "FDC status ";
  text += Hex(status);
  switch (status) {
    case disk::kStatusIdCrcError:
      text += " (ID CRC error)";
      break;
    case disk::kStatusDataCrcError:
      text += " (data CRC error)";
      break;
    case disk::kStatusNoAddressMark:
      text += " (no address mark)";
      break;
    case disk::kStatusNoDataMark:
      text += " (no data mark)";
      break;
    // Other values stand as the bare number.
    default:
      break;
  }
  return text;
}

}  // namespace

// Returns 0 for a geometry out of range, which callers use as their test of validity. The range
// check must come first, as it keeps the shift by sizeCode defined.
int64_t DumpSize(const Geometry& geometry) {
  if (geometry.cylinders < 1 || geometry.cylinders > disk::kMaxTracks / 2 || geometry.heads < 1 ||
      geometry.heads > 2 || geometry.sectors < 1 || geometry.sectors > 255 ||
      geometry.sizeCode < 0 || geometry.sizeCode > 7) {
    return 0;
  }
  const int64_t track = int64_t{geometry.sectors} * (int64_t{128} << geometry.sizeCode);
  int64_t size = track * geometry.cylinders * geometry.heads;
  // Track 0 was counted at full size, so the excess comes off: for 77x2x26x256, 1,025,024 - (6,656
  // - 3,328) = 1,021,696.
  if (geometry.fmTrack0) size -= track - int64_t{geometry.sectors} * 128;
  return size;
}

// The last number is the sector size in bytes, not the size code, so size code 3 gives
// "77x2x8x1024"; ParseGeometry reads the same form.
std::string ToString(const Geometry& geometry) {
  std::string text = Number(geometry.cylinders);
  text += "x";
  text += Number(geometry.heads);
  text += "x";
  text += Number(geometry.sectors);
  text += "x";
  text += Number(int64_t{128} << geometry.sizeCode);
  return text;
}

// *geometry is set only on success. The whole text must match: four numbers joined by x or X, with
// nothing before, between or after them.
bool ParseGeometry(const std::string& text, Geometry* geometry) {
  int64_t fields[4] = {};
  size_t at = 0;
  for (int field = 0; field < 4; ++field) {
    if (field > 0) {
      if (at >= text.size() || (text[at] != 'x' && text[at] != 'X')) return false;
      ++at;
    }
    const size_t start = at;
    // At most six digits are taken, so the sum cannot overflow; a seventh is left over and fails
    // the test for a separator or for the text's end.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0 &&
           at - start < 6) {
      fields[field] = fields[field] * 10 + (text[at] - '0');
      ++at;
    }
    if (at == start) return false;
  }
  if (at != text.size()) return false;
  Geometry read;
  read.cylinders = static_cast<int32_t>(fields[0]);
  read.heads = static_cast<int32_t>(fields[1]);
  read.sectors = static_cast<int32_t>(fields[2]);
  // Stays -1 when the fourth number is not 128 times a power of two up to 16,384; DumpSize then
  // returns 0 and the text is rejected.
  read.sizeCode = -1;
  for (int32_t code = 0; code <= 7; ++code) {
    if ((int64_t{128} << code) == fields[3]) read.sizeCode = code;
  }
  if (DumpSize(read) == 0) return false;
  *geometry = read;
  return true;
}

// An .img path tries its own table first and then falls through to the common one, so a
// 737,280-byte .img is still found. A null path goes straight to the common table.
bool GeometryOfSize(int64_t size, const char* path, Geometry* geometry) {
  if (IsImg(path)) {
    for (const KnownSize& known : kImgSizes) {
      if (known.size == size) {
        *geometry = known.geometry;
        return true;
      }
    }
  }
  for (const KnownSize& known : kSizes) {
    if (known.size == size) {
      *geometry = known.geometry;
      return true;
    }
  }
  return false;
}

uint8_t MediaOf(const Geometry& geometry) {
  // 2HD tracks hold 6,656 bytes and more; 2D and 2DD ones 4,608 at most.
  if (int64_t{geometry.sectors} * (int64_t{128} << geometry.sizeCode) > 5000) return 0x20;
  // Reached only by tracks of 5,000 bytes or less. The cylinder test comes before the head test:
  // 80x1x9x512 gives 0x10, while 35x1x16x256 gives 0x30.
  if (geometry.cylinders > 42) return 0x10;
  return geometry.heads == 1 ? 0x30 : 0x00;
}

// Checks only the first disk's size field and first track offset, so it is cheap but not proof. An
// offset of 0 is accepted, as a D88 image may leave its first track unformatted.
bool LooksLikeD88(sys::ByteSource& source) {
  unsigned char header[0x24];
  int error = 0;
  if (source.Size() < d88::kHeaderSize ||
      source.ReadAt(0, header, sizeof header, &error) != sizeof header) {
    return false;
  }
  const int64_t sizeField = d88::ReadLE32(header + d88::kDiskSizeOffset);
  const int64_t firstTrack = d88::ReadLE32(header + d88::kTrackTableOffset);
  return sizeField >= d88::kHeaderSize && sizeField <= source.Size() &&
         (firstTrack == 0 || (firstTrack >= 0x2A0 && firstTrack <= sizeField));
}

// Follows the size fields from one disk image to the next and succeeds only if the last ends
// exactly at the source's end. Trailing bytes, or more than kMaxDisks images, make it false.
bool FilledByD88(sys::ByteSource& source) {
  int64_t at = 0;
  for (int32_t disk = 0; disk < d88::kMaxDisks && at < source.Size(); ++disk) {
    unsigned char field[4];
    int error = 0;
    if (source.Size() - at < d88::kHeaderSize ||
        source.ReadAt(at + d88::kDiskSizeOffset, field, sizeof field, &error) != sizeof field) {
      return false;
    }
    const int64_t size = d88::ReadLE32(field);
    // The lower bound also makes each step move forward; the upper one keeps the next header
    // position within the source.
    if (size < d88::kHeaderSize || size > source.Size() - at) return false;
    at += size;
  }
  return at == source.Size();
}

// A matching size is weak evidence, hence a score of 2 where formats with a signature give 100.
// The path is not known here, but it would not matter: the .img sizes are all in the common table.
int RecogniseRaw(sys::ByteSource& source) {
  Geometry geometry;
  if (!GeometryOfSize(source.Size(), nullptr, &geometry)) return 0;
  // A D88 file of a dump's size is still a D88 file where its header says so.
  return LooksLikeD88(source) ? 0 : 2;
}

sys::Status ReadRaw(sys::ByteSource& source, const Geometry& geometry,
                    std::vector<disk::Disk>* disks) {
  // The length must match exactly, which also rules out an invalid geometry, for which DumpSize
  // gives 0. Past this point the arithmetic below stays in range.
  const int64_t size = DumpSize(geometry);
  if (size == 0 || size != source.Size()) {
    std::string why = Number(source.Size());
    why += " bytes are no dump of ";
    why += ToString(geometry);
    why += " (";
    why += Number(size);
    why += " bytes)";
    return sys::Refused(why);
  }
  disk::Disk read;
  read.mediaType = MediaOf(geometry);
  // Tracks are indexed as cylinder x 2 + head even on one-sided disks, so 35 cylinders with one
  // head need 34 x 2 + 1 = 69 entries, the odd ones staying empty.
  read.tracks.resize(static_cast<size_t>((geometry.cylinders - 1) * 2 + geometry.heads));
  int64_t position = 0;
  // A track a read: a read a sector made 1,232 calls of a 2HD dump.
  std::vector<uint8_t> trackBytes;
  for (int32_t c = 0; c < geometry.cylinders; ++c) {
    for (int32_t h = 0; h < geometry.heads; ++h) {
      const int32_t track = c * 2 + h;
      const int32_t n = TrackSizeCode(geometry, track);
      const int32_t length = 128 << n;
      const int32_t trackLength = length * geometry.sectors;
      // Resized for each track because track 0 may be shorter: 26 x 128 = 3,328 bytes in the mixed
      // dump, against 6,656 for the others.
      trackBytes.resize(static_cast<size_t>(trackLength));
      int error = 0;
      if (source.ReadAt(position, trackBytes.data(), trackLength, &error) != trackLength) {
        return Failed(error, "the dump could not be read");
      }
      std::vector<disk::Sector>& sectors = read.tracks[static_cast<size_t>(track)].sectors;
      for (int32_t r = 1; r <= geometry.sectors; ++r) {
        disk::Sector sector;
        sector.c = static_cast<uint8_t>(c);
        sector.h = static_cast<uint8_t>(h);
        sector.r = static_cast<uint8_t>(r);
        sector.n = static_cast<uint8_t>(n);
        sector.flags.density = TrackDensity(geometry, track);
        const auto from = trackBytes.begin() + static_cast<std::ptrdiff_t>(length) * (r - 1);
        sector.data.assign(from, from + length);
        // Records where in the source this sector lies. The position then moves on sector by
        // sector, so that it is at the next track's start when that track is read.
        sector.where = {position, length};
        position += length;
        sectors.push_back(std::move(sector));
      }
    }
  }
  // The disk is appended only once every track has been read; a failure leaves *disks as it was.
  disks->push_back(std::move(read));
  return {};
}

sys::Status ReadRaw(sys::ByteSource& source, std::vector<disk::Disk>* disks) {
  Geometry geometry;
  if (!GeometryOfSize(source.Size(), nullptr, &geometry)) {
    return sys::Refused(Number(source.Size()) + " bytes are the size of no raw dump");
  }
  return ReadRaw(source, geometry, disks);
}

// Only the first sector's size code stands for the track; sectors that differ from it turn up
// later in TrackLosses.
TrackShape ShapeOf(const std::vector<disk::Sector>& sectors) {
  TrackShape shape;
  shape.sectors = static_cast<int32_t>(sectors.size());
  shape.firstSizeCode = sectors.empty() ? 0 : sectors[0].n;
  // An empty track must be excluded by hand, since all_of is true for an empty range.
  shape.fm128 = !sectors.empty() && std::all_of(sectors.begin(), sectors.end(), [](const auto& s) {
    return s.n == 0 && disk::IsFm(s.flags.density);
  });
  return shape;
}

// Returns false, leaving *geometry alone, when no track has sectors. The last used track sets the
// cylinders, any used odd track means two heads, and the shape most tracks share sets the sectors
// and size.
bool GeometryOfShapes(const std::vector<TrackShape>& shapes, bool fmTrack0Allowed,
                      Geometry* geometry) {
  // (sectors, size code) -> how many tracks have it, and which came first.
  std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> counted;
  int32_t last = -1;
  bool twoHeads = false;
  const auto tracks = static_cast<int32_t>(std::min<size_t>(shapes.size(), disk::kMaxTracks));
  for (int32_t track = 0; track < tracks; ++track) {
    const TrackShape& shape = shapes[static_cast<size_t>(track)];
    if (shape.sectors == 0) continue;
    last = track;
    twoHeads = twoHeads || track % 2 == 1;
    // The first track is stored only when a shape is new; later tracks of that shape raise just
    // the count.
    auto [it, added] =
        counted.try_emplace(std::make_pair(shape.sectors, shape.firstSizeCode), 0, track);
    ++it->second.first;
  }
  if (last < 0) return false;
  auto best = counted.begin();
  for (auto it = counted.begin(); it != counted.end(); ++it) {
    // On equal counts the shape seen on the earlier track wins, so the result does not depend on
    // the map's key order.
    if (it->second.first > best->second.first ||
        (it->second.first == best->second.first && it->second.second < best->second.second)) {
      best = it;
    }
  }
  Geometry found;
  found.cylinders = last / 2 + 1;
  found.heads = twoHeads ? 2 : 1;
  // Both caps are the limits DumpSize accepts. Sectors beyond them are reported by TrackLosses.
  found.sectors = std::min<int32_t>(best->first.first, 255);
  found.sizeCode = std::min<int32_t>(best->first.second, 7);
  // In a full mixed disk track 0 counts once as (26, 0) and the other 153 tracks as (26, 1), so
  // the second shape wins and fmTrack0 is tried on it. Unless the result is exactly kMixed, track
  // 0 is treated like the rest. Indexing shapes[0] is valid because a used track was found.
  if (fmTrack0Allowed && shapes[0].fm128) {
    Geometry mixed = found;
    mixed.fmTrack0 = true;
    if (mixed == kMixed) found = mixed;
  }
  *geometry = found;
  return true;
}

bool GeometryOfDisk(const disk::Disk& disk, bool fmTrack0Allowed, Geometry* geometry) {
  std::vector<TrackShape> shapes;
  for (const disk::Track& track : disk.tracks) shapes.push_back(ShapeOf(track.sectors));
  return GeometryOfShapes(shapes, fmTrack0Allowed, geometry);
}

// Compares one track with what AppendTrack would write for it. An empty track outside the geometry
// loses nothing; an empty one inside it is reported once, not sector by sector.
void TrackLosses(const std::vector<disk::Sector>& sectors, int32_t track, const Geometry& geometry,
                 std::vector<Loss>* losses) {
  const int32_t c = track / 2, h = track % 2;
  const bool inside = c < geometry.cylinders && h < geometry.heads;
  if (!inside) {
    if (!sectors.empty()) {
      std::string what = "track outside the dump's ";
      what += ToString(geometry);
      losses->push_back({TrackPlace(c, h), what});
    }
    return;
  }
  if (sectors.empty()) {
    std::string what = "missing track (";
    what += Number(geometry.sectors);
    what += " sectors of zeros)";
    losses->push_back({TrackPlace(c, h), what});
    return;
  }
  const int32_t n = TrackSizeCode(geometry, track);
  const uint8_t density = TrackDensity(geometry, track);
  // One entry more than there are sectors, so that R, which starts at 1, is the index.
  std::vector<bool> seen(static_cast<size_t>(geometry.sectors) + 1, false);
  int32_t previous = 0;
  bool ordered = true;
  // Held back because the order of the sectors is known only after the walk, and that loss is to
  // come before theirs.
  std::vector<Loss> sectorLosses;
  for (const disk::Sector& sector : sectors) {
    const std::string place = SectorPlace(c, h, sector.r);
    if (sector.r < 1 || sector.r > geometry.sectors) {
      std::string what = "extra sector (outside R 1-";
      what += Number(geometry.sectors);
      what += ")";
      sectorLosses.push_back({place, what});
      continue;
    }
    // The first record of an R is the one kept, as AppendTrack also takes the first match. Extra
    // records skip the remaining checks and do not count towards the order.
    if (seen[sector.r]) {
      sectorLosses.push_back({place, "extra sector (a second record of its R)"});
      continue;
    }
    seen[sector.r] = true;
    // Gaps do not break the order: R 1, 3, 5 is ordered with two sectors missing, while 1, 3, 2 is
    // interleaved.
    ordered = ordered && sector.r > previous;
    previous = sector.r;
    if (sector.c != c || sector.h != h) {
      std::string what = "identifier C ";
      what += Number(sector.c);
      what += " H ";
      what += Number(sector.h);
      what += " (the dump holds C ";
      what += Number(c);
      what += " H ";
      what += Number(h);
      what += ")";
      sectorLosses.push_back({place, what});
    }
    if (sector.n != n) {
      std::string what = "size code ";
      what += Number(sector.n);
      what += " (the dump holds ";
      what += Number(int64_t{128} << n);
      what += " bytes)";
      sectorLosses.push_back({place, what});
    } else if (sector.data.size() != (size_t{128} << n)) {
      std::string what = Number(static_cast<int64_t>(sector.data.size()));
      what += " bytes stored (the dump holds ";
      what += Number(int64_t{128} << n);
      what += ")";
      sectorLosses.push_back({place, what});
    }
    if (disk::IsFm(sector.flags.density) != disk::IsFm(density)) {
      sectorLosses.push_back({place, disk::IsFm(sector.flags.density) ? "FM (single density)"
                                                                      : "MFM (double density)"});
    }
    if (sector.flags.deleted != 0 || sector.flags.status == disk::kStatusDeleted) {
      sectorLosses.push_back({place, "deleted data mark"});
    }
    // The deleted status was reported just above and is left out here. A sector with the deleted
    // flag and a CRC error gets both losses.
    if (sector.flags.status != disk::kStatusNormal && sector.flags.status != disk::kStatusDeleted) {
      sectorLosses.push_back({place, StatusWords(sector.flags.status)});
    }
  }
  if (!ordered) losses->push_back({TrackPlace(c, h), "sectors out of R order (interleave)"});
  losses->insert(losses->end(), sectorLosses.begin(), sectorLosses.end());
  for (int32_t r = 1; r <= geometry.sectors; ++r) {
    if (!seen[r]) losses->push_back({SectorPlace(c, h, r), "missing sector (zeros)"});
  }
}

std::vector<Loss> DumpLosses(const disk::Disk& disk, const Geometry& geometry) {
  std::vector<Loss> losses;
  const std::vector<disk::Sector> none;
  const auto tracks = static_cast<int32_t>(disk.tracks.size());
  // Runs to the larger of the two counts, so that tracks beyond the geometry and tracks the disk
  // lacks are both reported.
  for (int32_t track = 0; track < std::max(tracks, geometry.cylinders * 2); ++track) {
    TrackLosses(track < tracks ? disk.tracks[static_cast<size_t>(track)].sectors : none, track,
                geometry, &losses);
  }
  return losses;
}

// Appends exactly one track's worth in R order, whatever order the sectors are stored in. The dump
// has no track markers, so calls must come in track order; a track outside the geometry adds
// nothing.
void AppendTrack(const std::vector<disk::Sector>& sectors, int32_t track, const Geometry& geometry,
                 std::vector<uint8_t>* bytes) {
  if (track / 2 >= geometry.cylinders || track % 2 >= geometry.heads) return;
  const size_t length = size_t{128} << TrackSizeCode(geometry, track);
  for (int32_t r = 1; r <= geometry.sectors; ++r) {
    const size_t at = bytes->size();
    // The space is zeroed first, so a missing sector stays zeros and a short one is padded; a
    // longer one is cut by the copy below.
    bytes->resize(at + length, 0);
    const auto found = std::find_if(sectors.begin(), sectors.end(),
                                    [r](const disk::Sector& s) { return s.r == r; });
    // An empty record's data() may be null, which memcpy may not be given.
    if (found == sectors.end() || found->data.empty()) continue;
    std::memcpy(bytes->data() + at, found->data.data(), std::min(length, found->data.size()));
  }
}

void AppendDump(const disk::Disk& disk, const Geometry& geometry, std::vector<uint8_t>* bytes) {
  const std::vector<disk::Sector> none;
  for (int32_t track = 0; track < geometry.cylinders * 2; ++track) {
    AppendTrack(static_cast<size_t>(track) < disk.tracks.size()
                    ? disk.tracks[static_cast<size_t>(track)].sectors
                    : none,
                track, geometry, bytes);
  }
}

// Must infer the geometry with the same arguments as WriteRaw, or the losses would describe
// another dump.
std::vector<Loss> LossesRaw(const disk::Disk& disk) {
  Geometry geometry;
  if (!GeometryOfDisk(disk, true, &geometry)) return {{"the disk", "no sectors at all"}};
  return DumpLosses(disk, geometry);
}

// Does not check for losses itself: whatever does not fit the inferred geometry is dropped or
// filled with zeros, and the write still succeeds.
sys::Status WriteRaw(const std::vector<disk::Disk>& disks, std::vector<uint8_t>* bytes) {
  if (disks.size() != 1) return sys::Refused("a raw dump holds one disk");
  Geometry geometry;
  if (!GeometryOfDisk(disks[0], true, &geometry)) {
    return sys::Refused("a disk without sectors has no raw dump");
  }
  // Its size is known: one allocation, no copy of what grew so far.
  bytes->reserve(bytes->size() + static_cast<size_t>(DumpSize(geometry)));
  AppendDump(disks[0], geometry, bytes);
  return {};
}

}  // namespace formats

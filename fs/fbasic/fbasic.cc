#include "fs/fbasic/fbasic.h"

#include <algorithm>
#include <map>

#include "fs/filled_read.h"
#include "fs/host_names.h"

namespace fbasic {
namespace {

// "sector C1 H0 R1 (the FAT)": how notes name a metadata sector.
std::string SectorWords(const disk::SectorPlace& place, const char* what) {
  return "sector " + PlaceWords(place) + " (" + what + ")";
}

// Reads the one sector at `place`: the bytes read (256 where it is whole),
// where it lies, and its flags where the image flags it.
int32_t ReadOne(disk::View& view, const disk::SectorPlace& place, uint8_t* bytes,
                disk::Extent* where, std::vector<disk::FlaggedPiece>* flagged) {
  view.SetSectorRange(1, kSectors);
  disk::RunRead read = view.ReadRun(place, 1, bytes, kSectorSize);
  *where = read.pieces.empty() ? disk::Extent{-1, 0} : read.pieces.front();
  *flagged = std::move(read.flagged);
  return read.error != 0 ? 0 : read.read;
}

// Whether `value` ends a chain: kFatLast + n, or a form an independent
// reader describes.
bool LastCode(uint8_t value) {
  return (value >= kFatLast && value <= kFatLastWhole) || value == kFatLastWholeOther ||
         value == kFatLastNone;
}

// Whether `value` can stand in an F-BASIC FAT: a next cluster (one past the
// disk is a chain's damage, said on its file), an end, reserved or free.
// 0xC8 to 0xFC are none of these: detection refuses a FAT that holds one.
bool FatCode(uint8_t value) {
  return value < kFatLast || LastCode(value) || value == kFatReserved || value == kFatFree;
}

}  // namespace

std::string PlaceWords(const disk::SectorPlace& place) {
  std::string words = "C";
  words += std::to_string(place.c);
  words += " H";
  words += std::to_string(place.h);
  words += " R";
  words += std::to_string(place.r);
  return words;
}

int32_t Attribute(const std::vector<uint8_t>& raw) {
  return raw[kTypeAt] << 16 | raw[kAsciiAt] << 8 | raw[kRandomAt];
}

std::string AttributeWords(int32_t attribute) {
  const auto type = static_cast<uint8_t>(attribute >> 16);
  const auto ascii = static_cast<uint8_t>(attribute >> 8);
  const auto random = static_cast<uint8_t>(attribute);
  std::string words = type == kTypeBasic     ? "basic"
                      : type == kTypeData    ? "data"
                      : type == kTypeMachine ? "machine"
                                             : "type " + fs::ClusterText(type);
  // Flags of values the machines do not write are kept as stored, and shown so.
  if (ascii == kFlagSet) {
    words += ", ascii";
  } else if (ascii != 0) {
    words += ", ascii flag " + fs::ClusterText(ascii);
  }
  if (random == kFlagSet) {
    words += ", random";
  } else if (random != 0) {
    words += ", random flag " + fs::ClusterText(random);
  }
  return words;
}

disk::SectorPlace ClusterStart(int32_t cluster) {
  const int32_t c = kFirstCylinder + cluster / 4;
  const int32_t h = (cluster / 2) % 2;
  return {c * kHeads + h, c, h, 1 + kSectorsPerCluster * (cluster % 2)};
}

disk::SectorPlace DirectorySector(int32_t index) {
  const int32_t onFirst = kSectors - kFirstDirectorySector + 1;
  if (index < onFirst) return {kHeads, 1, 0, kFirstDirectorySector + index};
  return {kHeads + 1, 1, 1, 1 + index - onFirst};
}

int32_t Volume::FreeClusters() const {
  int32_t free = 0;
  for (int32_t k = 0; k < kClusters; ++k) free += Fat(k) == kFatFree ? 1 : 0;
  return free;
}

std::string HostName(const fs::StoredName& stored) {
  std::string name = fs::HostPart(reinterpret_cast<const uint8_t*>(stored.data()),
                                  static_cast<int32_t>(stored.size()), "");
  if (name.empty()) return fs::PercentOf(' ');  // a name of blanks
  // Windows drops a name's last dot, and takes CON.X for a device.
  if (name.back() == '.') name = name.substr(0, name.size() - 1) + fs::PercentOf('.');
  if (fs::IsDeviceName(name.substr(0, name.find('.')))) {
    name = fs::PercentOf(static_cast<uint8_t>(stored[0])) + name.substr(1);
  }
  return name;
}

sys::Status StoredName(const std::string& host, fs::StoredName* stored) {
  std::vector<uint8_t> bytes;
  bool tooLong = false;
  if (sys::Status why = fs::DecodeHostPart(host, kNameSize, &bytes, &tooLong); !why.ok()) {
    return why;
  }
  if (tooLong) return sys::Refused("longer than the disk's eight characters");
  if (bytes.empty()) return sys::Refused("no name");
  if (bytes[0] == kEntryDeleted || bytes[0] == kEntryUnused) {
    return sys::Refused("a first byte that marks a directory entry deleted or unused");
  }
  bytes.resize(kNameSize, ' ');
  stored->assign(bytes.begin(), bytes.end());
  return {};
}

sys::Status ReadVolume(disk::View& view, Volume* volume) {
  *volume = Volume();
  // The public notes describe F-BASIC's 2D disks alone: a 2DD or 2HD disk
  // is not read as one, whatever its cylinder 1 holds. A 2DD media type
  // over no track past cylinder 39 is a 2D disk all the same, as formats
  // that have no 2D media code (DCP's 0x19) give it back.
  const int32_t media = view.GetMediaType();
  bool past2d = false;
  for (int32_t track = 2 * kCylinders; track < disk::kMaxTracks && !past2d; ++track) {
    past2d = view.HasTrack(track);
  }
  if ((media == 0x10 && past2d) || media == 0x20) {
    return sys::Refused(std::string("its media type is ") + (media == 0x10 ? "2DD" : "2HD") +
                        ", and F-BASIC disks are read as 2D only");
  }
  // The ID sector first: what tells an F-BASIC disk from others whose
  // cylinder 1 holds bytes that could pass for a FAT.
  uint8_t id[kSectorSize];
  disk::Extent where{};
  std::vector<disk::FlaggedPiece> flagged;
  if (!view.HasTrack(0) || ReadOne(view, {0, 0, 0, 3}, id, &where, &flagged) < 1) {
    return sys::Refused("it has no ID sector (C0 H0 R3) where F-BASIC keeps one");
  }
  if (id[0] != kIdMark) {
    return sys::Refused("its ID sector (C0 H0 R3) does not begin with \"S\" (it begins with " +
                        fs::ClusterText(id[0]) + ")");
  }
  const disk::SectorPlace fatPlace{kHeads, 1, 0, 1};
  volume->fatSector.assign(kSectorSize, 0);
  if (!view.HasTrack(kHeads) || ReadOne(view, fatPlace, volume->fatSector.data(), &volume->fatWhere,
                                        &flagged) < kSectorSize) {
    return sys::Refused("its FAT sector (C1 H0 R1) is missing or short");
  }
  for (int32_t k = 0; k < kClusters; ++k) {
    if (!FatCode(volume->Fat(k))) {
      return sys::Refused("its FAT holds " + fs::ClusterText(volume->Fat(k)) + " at cluster " +
                          fs::ClusterText(k) + ", a value F-BASIC never writes");
    }
  }
  if (!flagged.empty()) {
    volume->flagged.push_back(
        {"FAT", flagged.front().place, flagged.front().flags, volume->fatWhere});
  }

  // The directory ends at its first entry never used, as the machines read
  // it: what lies after is no entry. Its sectors are read on to the first
  // that cannot be, so that a new entry at the end can end it anew; one
  // missing before the end ends it too, with a note, and a missing first
  // one is no directory at all.
  bool ended = false;
  for (int32_t index = 0; index < kDirectorySectors; ++index) {
    const disk::SectorPlace place = DirectorySector(index);
    uint8_t bytes[kSectorSize];
    if (!view.HasTrack(place.track) ||
        ReadOne(view, place, bytes, &where, &flagged) < kSectorSize) {
      if (index == 0) return sys::Refused("its first directory sector (C1 H0 R4) is missing");
      if (!ended) {
        volume->notes.push_back(SectorWords(place, "the directory") +
                                " is missing or short: the entries from it on are not read");
      }
      break;
    }
    if (!flagged.empty()) {
      volume->flagged.push_back({"directory", flagged.front().place, flagged.front().flags, where});
    }
    volume->directory.insert(volume->directory.end(), bytes, bytes + kSectorSize);
    volume->directoryWhere.push_back(where);
    for (int32_t e = 0; e < kSectorSize / kEntrySize && !ended; ++e) {
      const uint8_t* raw = bytes + e * kEntrySize;
      if (raw[0] == kEntryUnused) {
        ended = true;
        break;
      }
      fs::Entry entry;
      entry.slot = index * (kSectorSize / kEntrySize) + e;
      entry.raw.assign(raw, raw + kEntrySize);
      entry.name.assign(raw, raw + kNameSize);
      entry.deleted = raw[0] == kEntryDeleted;
      entry.attribute = Attribute(entry.raw);
      entry.kind = AttributeWords(entry.attribute);
      entry.firstCluster = raw[kFirstClusterAt];
      volume->entries.push_back(std::move(entry));
    }
  }
  WalkChains(*volume, &volume->entries);
  return {};
}

void WalkChains(const Volume& volume, std::vector<fs::Entry>* entries) {
  for (fs::Entry& entry : *entries) {
    entry.chain.clear();
    entry.problem.clear();
    entry.shared.clear();
    entry.firstFree = entry.firstCluster < kClusters && volume.Fat(entry.firstCluster) == kFatFree;
    int32_t sectors = 0;
    std::vector<bool> seen(kClusters, false);
    // Every step takes a cluster not seen before: at most kClusters steps.
    for (int32_t k = entry.firstCluster;;) {
      if (k >= kClusters) {
        entry.problem = "its chain leads to cluster " + fs::ClusterText(k) + ", outside the disk";
        break;
      }
      if (seen[static_cast<size_t>(k)]) {
        entry.problem = "its chain loops back to cluster " + fs::ClusterText(k);
        break;
      }
      const uint8_t value = volume.Fat(k);
      if (value == kFatFree || value == kFatReserved) {
        entry.problem = "its chain leads to cluster " + fs::ClusterText(k) +
                        ", which the FAT marks " + (value == kFatFree ? "free" : "reserved");
        break;
      }
      seen[static_cast<size_t>(k)] = true;
      entry.chain.push_back(k);
      if (!LastCode(value)) {
        sectors += kSectorsPerCluster;
        k = value;
        continue;
      }
      if (value == kFatLastWholeOther) {
        sectors += kSectorsPerCluster;
      } else if (value != kFatLastNone) {
        sectors += value - kFatLast + 1;
      }
      break;
    }
    entry.size = static_cast<int64_t>(sectors) * kSectorSize;
  }

  // Every cluster that two chains in use reach is neither file's for sure:
  // marked on both, whatever else is wrong with them. Each chain is gone
  // through twice, however many share.
  std::vector<std::vector<size_t>> users(kClusters);
  for (size_t i = 0; i < entries->size(); ++i) {
    if ((*entries)[i].deleted) continue;
    for (const int32_t k : (*entries)[i].chain) users[static_cast<size_t>(k)].push_back(i);
  }
  for (size_t i = 0; i < entries->size(); ++i) {
    fs::Entry& entry = (*entries)[i];
    if (entry.deleted) continue;
    std::map<size_t, std::vector<int32_t>> byOther;
    for (const int32_t k : entry.chain) {
      const std::vector<size_t>& its = users[static_cast<size_t>(k)];
      if (its.size() < 2) continue;
      entry.shared.push_back(k);
      byOther[its[0] != i ? its[0] : its[1]].push_back(k);
    }
    for (const auto& [other, clusters] : byOther) {
      std::string words;
      for (const int32_t k : clusters) {
        if (!words.empty()) words += ", ";
        words += fs::ClusterText(k);
      }
      if (!entry.problem.empty()) entry.problem += "; ";
      entry.problem += clusters.size() == 1 ? "it shares cluster " : "it shares clusters ";
      entry.problem += words;
      entry.problem += " with ";
      entry.problem += HostName((*entries)[other].name);
    }
  }
}

bool ClusterSectors(disk::View& view, int32_t cluster, std::vector<disk::Extent>* sectors) {
  uint8_t bytes[kSectorsPerCluster * kSectorSize];
  view.SetSectorRange(1, kSectors);
  const disk::RunRead read = view.ReadRun(ClusterStart(cluster), 1, bytes, sizeof bytes);
  *sectors = read.pieces;
  return read.read == static_cast<int32_t>(sizeof bytes) && read.flagged.empty() && read.error == 0;
}

fs::FileRead ReadFile(disk::View& view, const fs::Entry& entry, uint8_t fill) {
  view.SetSectorRange(1, kSectors);
  fs::FilledRead read(view, 1, fill);
  int64_t sectorsLeft = entry.size / kSectorSize;
  for (size_t i = 0; i < entry.chain.size() && sectorsLeft > 0; ++i) {
    const auto count = static_cast<int32_t>(std::min<int64_t>(kSectorsPerCluster, sectorsLeft));
    read.Append(ClusterStart(entry.chain[i]), count);
    sectorsLeft -= count;
  }
  fs::FileRead result = read.Take();
  result.whole = result.whole && entry.problem.empty();
  return result;
}

}  // namespace fbasic

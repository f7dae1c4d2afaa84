/*
 * Builds an F-BASIC disk in the same steps as a file is saved: clusters are chosen, data is
 * written into the tracks, links are set and an entry is filled in. The FAT and the directory are
 * kept in buffers until the last file is stored, then copied to their sectors. Where clusters and
 * directory sectors lie is asked of the fbasic functions, so the placing here follows the same
 * rules.
 */
#include "sample/fbasic_builder.h"

#include <algorithm>
#include <stdexcept>

#include "fs/fbasic/fbasic.h"

namespace d88sample {

int FbasicTrackOf(int cluster) { return fbasic::ClusterStart(cluster).track; }
// R counts from 1 and positions from 0; the two match because FbasicDisk adds each track's sectors
// in order of R.
int FbasicSectorOf(int cluster) { return fbasic::ClusterStart(cluster).r - 1; }

Disk FbasicDisk(const std::vector<FbasicFile>& files, uint8_t fill, uint8_t pad) {
  Disk disk;
  disk.name = "FM-7 2D";
  disk.mediaType = 0x00;
  for (int c = 0; c < fbasic::kCylinders; ++c) {
    for (int h = 0; h < fbasic::kHeads; ++h) {
      auto& track = disk.tracks[c * 2 + h];
      for (int r = 1; r <= fbasic::kSectors; ++r) {
        track.push_back(MakeSector(static_cast<uint8_t>(c), static_cast<uint8_t>(h),
                                   static_cast<uint8_t>(r), Bytes(256, fill)));
      }
    }
  }
  // The ID sector: "S" and blanks, as a formatted disk holds it.
  Bytes id(256, 0);
  id[0] = 'S';
  id[1] = ' ';
  id[2] = ' ';
  disk.tracks[0][2].data = id;
  Bytes fat(256, fbasic::kFatFree);
  fat[0] = 0x00;
  Bytes directory(static_cast<size_t>(fbasic::kDirectorySectors * 256), fbasic::kEntryUnused);
  // Clusters' entries start at kFatOffset in the sector, so links are reached through this and not
  // by the bare cluster number.
  auto at = [](int k) { return static_cast<size_t>(fbasic::kFatOffset + k); };

  for (size_t f = 0; f < files.size(); ++f) {
    const FbasicFile& file = files[f];
    const int per = fbasic::kSectorsPerCluster;
    const int sectors = static_cast<int>((file.data.size() + 255) / 256);
    const int needed = std::max(1, (sectors + per - 1) / per);
    std::vector<int> chain = file.chain;
    for (int k = 0; static_cast<int>(chain.size()) < needed && k < fbasic::kClusters; ++k) {
      // The chain is searched as well as the FAT, which does not show the file's clusters until
      // they are all chosen.
      if (fat[at(k)] == fbasic::kFatFree &&
          std::find(chain.begin(), chain.end(), k) == chain.end()) {
        chain.push_back(k);
      }
    }
    if (static_cast<int>(chain.size()) < needed) throw std::runtime_error("the disk is full");
    for (int s = 0; s < sectors; ++s) {
      const int k = chain[static_cast<size_t>(s / per)];
      Bytes& sector =
          disk.tracks[FbasicTrackOf(k)][static_cast<size_t>(FbasicSectorOf(k) + s % per)].data;
      std::fill(sector.begin(), sector.end(), 0);
      const size_t from = static_cast<size_t>(s) * 256;
      std::copy_n(file.data.begin() + static_cast<long>(from),
                  std::min<size_t>(256, file.data.size() - from), sector.begin());
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i)
      fat[at(chain[i])] = static_cast<uint8_t>(chain[i + 1]);
    // The last link holds the sectors used less one: 8 sectors at 8 to a cluster give kFatLast +
    // 7, and 9 give a second cluster with kFatLast + 0. An empty file uses none of its one cluster
    // and needs a value of its own, kFatLastNone. A `last` that is given overrides both.
    const int used = sectors - (needed - 1) * per;
    fat[at(chain.back())] = file.last != 0 ? file.last
                            : used == 0    ? fbasic::kFatLastNone
                                           : static_cast<uint8_t>(fbasic::kFatLast + used - 1);
    uint8_t* entry = &directory[f * 32];
    // The padding must go first, as the fields are then written over it.
    std::fill(entry, entry + 32, pad);
    std::string name = file.name;
    name.resize(8, ' ');
    std::copy(name.begin(), name.end(), entry);
    entry[fbasic::kTypeAt] = file.type;
    entry[fbasic::kAsciiAt] = file.ascii;
    entry[fbasic::kRandomAt] = file.random;
    entry[fbasic::kFirstClusterAt] = static_cast<uint8_t>(chain.front());
    // Done last, so that the mark replaces the name's first byte; the other fields and the data
    // stay.
    if (file.deleted) {
      entry[0] = fbasic::kEntryDeleted;
      for (const int k : chain) fat[at(k)] = fbasic::kFatFree;
    }
  }

  disk.tracks[kFbasicMetaTrack][kFbasicFatSector].data = fat;
  for (int index = 0; index < fbasic::kDirectorySectors; ++index) {
    // Asked for one at a time, as the place gives both track and R. At 32 bytes an entry, a sector
    // holds 8, so slot 9 is in directory sector 1 at byte 32.
    const disk::SectorPlace place = fbasic::DirectorySector(index);
    std::copy_n(directory.begin() + index * 256, 256,
                disk.tracks[place.track][static_cast<size_t>(place.r - 1)].data.begin());
  }
  return disk;
}

Bytes FbasicSample() {
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  Bytes program = text("\r\n10 PRINT \"HELLO, FM-7\"\r\n20 END\r\n");
  program.push_back(0x1A);
  Bytes tokens = {0xFF, 0xFF, 0xFF, 0x0C, 0x11, 0x00, 0x0A,
                  0x81, 0x20, 0x49, 0x00, 0x00, 0x00, 0x1A};
  Bytes machine(8 * 256);
  for (size_t i = 0; i < machine.size(); ++i) machine[i] = static_cast<uint8_t>(i * 37 + 11);
  Bytes table;
  for (int i = 0; i < 40; ++i) {
    const std::string row = std::to_string(i) + "," + std::to_string(i * i) + "\r\n";
    table.insert(table.end(), row.begin(), row.end());
  }
  table.push_back(0x1A);
  // "ﾃｽﾄ" in the machine's half-width katakana.
  const std::string kana = {'\xC3', '\xBD', '\xC4'};
  // The katakana file follows OLD and takes its freed cluster, 3. Its 305 bytes use 2 sectors, so
  // its last link is kFatLast + 1.
  const std::vector<FbasicFile> files = {
      {"HELLO", fbasic::kTypeBasic, fbasic::kFlagSet, 0, program, {}, false, 0},
      {"TOKENS", fbasic::kTypeBasic, 0, 0, tokens, {}, false, 0},
      {"GAME", fbasic::kTypeMachine, 0, 0, machine, {}, false, 0},
      {"OLD", fbasic::kTypeBasic, fbasic::kFlagSet, 0, text("10 REM GONE\r\n"), {}, true, 0},
      {kana, fbasic::kTypeData, fbasic::kFlagSet, 0, table, {}, false, 0},
  };
  return FbasicDisk(files).Build();
}

}  // namespace d88sample

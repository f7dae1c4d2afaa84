#include "sample/fat8_builder.h"

#include <algorithm>
#include <stdexcept>

namespace d88sample {
int Fat8TrackOf(const fat8::Layout& layout, int cluster) {
  const int side = cluster / layout.clustersPerTrack;
  return side / layout.heads * 2 + side % layout.heads;
}

int Fat8MetaTrack(const fat8::Layout& layout) { return layout.metaCylinder * 2 + layout.metaHead; }

Disk Fat8Disk(const fat8::Layout& layout, const std::vector<Fat8File>& files, uint8_t fill) {
  Disk disk;
  disk.name = layout.name;
  disk.mediaType = layout.mediaType;
  for (int c = 0; c < layout.cylinders; ++c) {
    for (int h = 0; h < layout.heads; ++h) {
      auto& track = disk.tracks[c * 2 + h];
      // The PC-9801's boot area: cylinder 0 head 0 in 128-byte sectors.
      const bool boot = layout.sectors == 26 && c == 0 && h == 0;
      for (int r = 1; r <= layout.sectors; ++r) {
        track.push_back(MakeSector(static_cast<uint8_t>(c), static_cast<uint8_t>(h),
                                   static_cast<uint8_t>(r), Bytes(boot ? 128 : 256, fill),
                                   boot ? 0 : 1));
      }
    }
  }
  const int clusters = layout.Clusters();
  Bytes fat(256, fat8::kFatFree);
  const int metaSide = layout.metaCylinder * layout.heads + layout.metaHead;
  for (int part = 0; part < layout.clustersPerTrack; ++part) {
    fat[metaSide * layout.clustersPerTrack + part] = fat8::kFatReserved;
  }
  fat[0] = fat8::kFatReserved;  // the boot sector's cluster
  Bytes directory(static_cast<size_t>(layout.DirectorySectors() * 256), fat8::kEntryUnused);
  auto sectorAt = [&](int cluster, int index) -> Bytes& {
    const int perCluster = layout.SectorsPerCluster();
    const int r = cluster % layout.clustersPerTrack * perCluster + index + 1;
    return disk.tracks[Fat8TrackOf(layout, cluster)][static_cast<size_t>(r - 1)].data;
  };

  for (size_t f = 0; f < files.size(); ++f) {
    const Fat8File& file = files[f];
    const int perCluster = layout.SectorsPerCluster();
    const int sectors = static_cast<int>((file.data.size() + 255) / 256);
    const int needed = std::max(1, (sectors + perCluster - 1) / perCluster);
    std::vector<int> chain = file.chain;
    for (int k = 0; static_cast<int>(chain.size()) < needed && k < clusters; ++k) {
      if (fat[k] == fat8::kFatFree && std::find(chain.begin(), chain.end(), k) == chain.end()) {
        chain.push_back(k);
      }
    }
    if (static_cast<int>(chain.size()) < needed) throw std::runtime_error("the disk is full");
    for (int s = 0; s < sectors; ++s) {
      Bytes& sector = sectorAt(chain[s / perCluster], s % perCluster);
      std::fill(sector.begin(), sector.end(), 0);
      const size_t from = static_cast<size_t>(s) * 256;
      std::copy_n(file.data.begin() + static_cast<long>(from),
                  std::min<size_t>(256, file.data.size() - from), sector.begin());
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i)
      fat[chain[i]] = static_cast<uint8_t>(chain[i + 1]);
    fat[chain.back()] = static_cast<uint8_t>(fat8::kFatLast + sectors - (needed - 1) * perCluster);
    uint8_t* entry = &directory[f * 16];
    std::string name = file.name;
    name.resize(9, ' ');
    std::copy(name.begin(), name.end(), entry);
    entry[9] = file.attribute;
    entry[10] = static_cast<uint8_t>(chain.front());
    if (file.deleted) {
      entry[0] = fat8::kEntryDeleted;
      for (const int k : chain) fat[k] = fat8::kFatFree;
    }
  }

  auto& meta = disk.tracks[Fat8MetaTrack(layout)];
  for (int r = 1; r <= layout.DirectorySectors(); ++r) {
    std::copy_n(directory.begin() + (r - 1) * 256, 256,
                meta[static_cast<size_t>(r - 1)].data.begin());
  }
  std::fill(meta[static_cast<size_t>(layout.sectors - 4)].data.begin(),
            meta[static_cast<size_t>(layout.sectors - 4)].data.end(), 0);  // the ID sector
  for (int copy = 0; copy < 3; ++copy) {
    meta[static_cast<size_t>(layout.sectors - 3 + copy)].data = fat;
  }
  return disk;
}

Bytes Fat8SharedChain(int records, int clusters) {
  const fat8::Layout& layout = fat8::kLayouts[2];
  const int metaCluster = (layout.metaCylinder * layout.heads + layout.metaHead) * 2;
  std::vector<int> chain;
  for (int k = 2; static_cast<int>(chain.size()) < clusters && k < layout.Clusters(); ++k) {
    if (k != metaCluster && k != metaCluster + 1) chain.push_back(k);
  }
  Disk disk = Fat8Disk(
      layout, {{"F000  DAT", 0, Bytes(static_cast<size_t>(clusters) * 2048, 'f'), chain, false}});
  auto& meta = disk.tracks[Fat8MetaTrack(layout)];
  for (int slot = 1; slot < layout.Entries(); ++slot) {
    Bytes& sector = meta[static_cast<size_t>(slot / 16)].data;
    std::copy_n(meta[0].data.begin(), 16, sector.begin() + slot % 16 * 16);
    const std::string digits = std::to_string(1000 + slot).substr(1);
    std::copy(digits.begin(), digits.end(), sector.begin() + slot % 16 * 16 + 1);
  }
  std::vector<Sector> all;
  Sector empty = MakeSector(0xFF, 0xFF, 0xFF, {});
  int sectors = 0;
  for (const auto& track : disk.tracks) sectors += static_cast<int>(track.size());
  all.assign(static_cast<size_t>(std::max(0, records - sectors)), empty);
  for (auto& track : disk.tracks) {
    all.insert(all.end(), track.begin(), track.end());
    track.clear();
  }
  // A count that ends no walk before its bound.
  for (Sector& sector : all) sector.count = 0xFFFF;
  disk.tracks[0] = std::move(all);
  for (int t = 1; t < layout.cylinders * 2; ++t) disk.trackOffset[t] = 0x2B0;
  return disk.Build();
}

Bytes Fat8Sample() {
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  Bytes program = text("10 PRINT \"HELLO, WORLD\"\r\n20 END\r\n");
  program.push_back(0x1A);
  Bytes machine(700);
  for (size_t i = 0; i < machine.size(); ++i) machine[i] = static_cast<uint8_t>(i * 37 + 11);
  Bytes table;
  for (int i = 0; i < 40; ++i) {
    const std::string row = std::to_string(i) + "," + std::to_string(i * i) + "\r\n";
    table.insert(table.end(), row.begin(), row.end());
  }
  table.push_back(0x1A);
  // "ﾃｽﾄ" in the machines' half-width katakana.
  const std::string kana = {'\xC3', '\xBD', '\xC4', ' ', ' ', ' ', 'D', 'A', 'T'};
  const std::vector<Fat8File> files = {
      {"HELLO BAS", 0x00, program, {}, false},
      {"GAME  BIN", fat8::kAttrMachine, machine, {}, false},
      {kana, 0x00, table, {}, false},
      {"OLD   BAS", 0x00, text("10 REM GONE\r\n"), {}, true},
      {"README   ",
       fat8::kAttrReadOnly,
       text("A synthetic disk made by d88cut's tests.\r\n"),
       {},
       false},
  };
  return Fat8Disk(fat8::kLayouts[2], files).Build();
}

}  // namespace d88sample

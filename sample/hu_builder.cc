#include "sample/hu_builder.h"

#include <algorithm>
#include <stdexcept>

namespace d88sample {

Bytes& HuSector(const hu::Layout& layout, Disk& disk, int logical) {
  const disk::SectorPlace place = hu::PlaceOf(layout, logical);
  return disk.tracks[place.track][static_cast<size_t>(place.r - 1)].data;
}

Disk HuDisk(const hu::Layout& layout, const std::vector<HuFile>& files, uint8_t fill) {
  Disk disk;
  disk.name = layout.name;
  disk.mediaType = layout.mediaType;
  for (int c = 0; c < layout.cylinders; ++c) {
    for (int h = 0; h < layout.heads; ++h) {
      for (int r = 1; r <= layout.sectors; ++r) {
        disk.tracks[c * 2 + h].push_back(MakeSector(static_cast<uint8_t>(c),
                                                    static_cast<uint8_t>(h),
                                                    static_cast<uint8_t>(r), Bytes(256, fill)));
      }
    }
  }
  // The FAT as the machines format it: the reserved clusters a chain of
  // their own, the values past the disk's clusters marked last.
  std::vector<uint8_t> low(static_cast<size_t>(layout.fatSectors * 128), 0x8F);
  std::vector<uint8_t> high(low.size(), 0);
  std::fill(low.begin(), low.begin() + layout.clusters, 0);
  low[0] = 0x01;
  for (int k = 1; k < layout.reserved; ++k) low[static_cast<size_t>(k)] = 0x8F;
  // Directory bytes by folder: the root's, then each subdirectory's.
  std::vector<Bytes> directories(files.size() + 1, Bytes(16 * 256, hu::kEntryEnd));
  std::vector<int> used(files.size() + 1, 0);
  std::vector<int> clusterOf(files.size(), -1);

  for (size_t f = 0; f < files.size(); ++f) {
    const HuFile& file = files[f];
    const bool directory = (file.mode & hu::kModeDirectory) != 0;
    const int sectors =
        directory ? 16 : std::max(1, static_cast<int>((file.data.size() + 255) / 256));
    const int needed = (sectors + 15) / 16;
    std::vector<int> chain = file.chain;
    for (int k = layout.reserved; static_cast<int>(chain.size()) < needed && k < layout.clusters;
         ++k) {
      if (low[static_cast<size_t>(k)] == 0 && high[static_cast<size_t>(k)] == 0 &&
          std::find(chain.begin(), chain.end(), k) == chain.end()) {
        chain.push_back(k);
      }
    }
    if (static_cast<int>(chain.size()) < needed) throw std::runtime_error("the disk is full");
    clusterOf[f] = chain.front();
    if (directory) {
      for (int s = 0; s < 16; ++s) {
        Bytes& sector = HuSector(layout, disk, chain.front() * 16 + s);
        std::fill(sector.begin(), sector.end(), hu::kEntryEnd);
      }
    }
    for (int s = 0; !directory && s * 256 < static_cast<int>(file.data.size()); ++s) {
      if (s / 16 >= static_cast<int>(chain.size())) break;
      Bytes& sector = HuSector(layout, disk, chain[static_cast<size_t>(s / 16)] * 16 + s % 16);
      const size_t from = static_cast<size_t>(s) * 256;
      std::copy_n(file.data.begin() + static_cast<long>(from),
                  std::min<size_t>(256, file.data.size() - from), sector.begin());
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      low[static_cast<size_t>(chain[i])] = static_cast<uint8_t>(chain[i + 1] & 0x7F);
      high[static_cast<size_t>(chain[i])] = static_cast<uint8_t>(chain[i + 1] >> 7);
    }
    const int last = sectors - (static_cast<int>(chain.size()) - 1) * 16;
    low[static_cast<size_t>(chain.back())] =
        static_cast<uint8_t>(0x80 + std::clamp(last, 1, 16) - 1);

    const size_t folder = static_cast<size_t>(file.folder + 1);
    if (used[folder] >= 128) throw std::runtime_error("the directory is full");
    uint8_t* entry = &directories[folder][static_cast<size_t>(used[folder]++) * 32];
    std::string name = file.name;
    name.resize(16, ' ');
    entry[0] = file.mode;
    std::copy(name.begin(), name.end(), entry + 1);
    entry[0x11] = ' ';
    const uint16_t size = file.size.value_or(static_cast<uint16_t>(file.data.size()));
    entry[0x12] = static_cast<uint8_t>(size);
    entry[0x13] = static_cast<uint8_t>(size >> 8);
    entry[0x14] = static_cast<uint8_t>(file.load);
    entry[0x15] = static_cast<uint8_t>(file.load >> 8);
    entry[0x16] = static_cast<uint8_t>(file.exec);
    entry[0x17] = static_cast<uint8_t>(file.exec >> 8);
    std::copy(file.date.begin(), file.date.end(), entry + 0x18);
    const int k = chain.front();
    entry[0x1D] = static_cast<uint8_t>(k >> 14 & 0x7F);
    entry[0x1E] = static_cast<uint8_t>(k & 0x7F);
    entry[0x1F] = static_cast<uint8_t>(k >> 7 & 0x7F);
    if (file.deleted) {
      entry[0] = hu::kEntryDeleted;
      for (const int c : chain) {
        low[static_cast<size_t>(c)] = 0;
        high[static_cast<size_t>(c)] = 0;
      }
    }
  }

  for (int s = 0; s < 16; ++s) {
    std::copy_n(directories[0].begin() + s * 256, 256,
                HuSector(layout, disk, layout.directorySector + s).begin());
  }
  for (size_t f = 0; f < files.size(); ++f) {
    if ((files[f].mode & hu::kModeDirectory) == 0 || used[f + 1] == 0) continue;
    for (int s = 0; s < 16; ++s) {
      std::copy_n(directories[f + 1].begin() + s * 256, 256,
                  HuSector(layout, disk, clusterOf[f] * 16 + s).begin());
    }
  }
  for (int s = 0; s < layout.fatSectors; ++s) {
    Bytes& sector = HuSector(layout, disk, layout.fatSector + s);
    std::copy_n(low.begin() + s * 128, 128, sector.begin());
    std::copy_n(high.begin() + s * 128, 128, sector.begin() + 128);
  }
  return disk;
}

Disk HuSampleDisk() {
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  // Text as the machine's BASIC saves it: CR alone, then the end mark.
  Bytes letter = text("10 PRINT \"HELLO, X1\"\r20 GOTO 10\r");
  letter.push_back(0x1A);
  Bytes program(700);
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 37 + 11);
  Bytes big(5000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::array<uint8_t, 5> date = {0x86, 0x43, 0x21, 0x12, 0x34};  // 1986-04-21 12:34
  // "ﾃｽﾄ" in half-width katakana, and "漢字" in Shift-JIS.
  const std::string kana = "\xC3\xBD\xC4          DAT";
  const std::string kanji = "\x8A\xBF\x8E\x9A         TXT";
  std::vector<HuFile> files = {
      {"HELLO        BAS", hu::kModeAscii, letter, 0, 0, 0, date, {}, false, -1},
      {"GAME         BIN", hu::kModeBinary, program, {}, 0x3000, 0x3000, date, {}, false, -1},
      {kana, hu::kModeBinary, big, {}, 0, 0, {}, {}, false, -1},
      {"OLD          BAS", hu::kModeBasic, text("GONE"), {}, 0, 0, {}, {}, true, -1},
      {kanji,
       hu::kModeAscii | hu::kModeReadOnly,
       text("A synthetic disk.\r\x1A"),
       {},
       0,
       0,
       date,
       {},
       false,
       -1},
      {"GAMES", hu::kModeDirectory, {}, {}, 0, 0, date, {}, false, -1},
      {"INNER        BIN", hu::kModeBinary, text("INSIDE"), {}, 0x8000, 0x8000, {}, {}, false, 5},
  };
  return HuDisk(hu::kLayouts[2], files);
}

}  // namespace d88sample

// The FAT8 file system: names each way, volumes read in every layout, what a
// damaged chain or FAT comes to, and the edits' round trips on generated
// and mutated disks.
#include "fs/fat8/fat8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "d88fs/fs.h"
#include "fs/fat8/fat8_edit.h"
#include "fs/fat8/fat8_names.h"
#include "sample/fat8_builder.h"
#include "testing/capture.h"
#include "testing/run_tool.h"
#include "text/digest.h"
#include "text/printer.h"

namespace {

namespace fs = std::filesystem;
using d88sample::Bytes;

fat8::Name Stored(const std::string& nine) {
  fat8::Name name;
  std::copy_n(nine.begin(), 9, name.begin());
  return name;
}

const fat8::Layout& Layout(const char* name) {
  for (const fat8::Layout& layout : fat8::kLayouts) {
    if (std::strcmp(layout.name, name) == 0) return layout;
  }
  throw std::runtime_error(name);
}

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed * 17 + (i >> 8));
  return bytes;
}

Bytes Padded(Bytes bytes) {
  bytes.resize((bytes.size() + 255) / 256 * 256);
  return bytes;
}

// A container held in memory, read as the commands read it.
struct Reading {
  explicit Reading(const Bytes& bytes) : source(bytes.data(), bytes.size()) {
    image.Open(source);
    image.SelectDisk(0);
    why = fat8::ReadVolume(image, &volume).message;
  }
  Bytes FileBytes(const std::string& nine) {
    const fat8::Entry* entry = volume.Find(Stored(nine));
    if (entry == nullptr) return {};
    return fat8::ReadFile(image, volume, *entry).bytes;
  }
  d88::MemorySource source;
  // A reader's memo is megabytes: it lives on the heap.
  std::unique_ptr<d88::D88Image> owned = std::make_unique<d88::D88Image>();
  d88::D88Image& image = *owned;
  fat8::Volume volume;
  std::string why;
};

// The editor's writes into `container`, whose reads in memory never fail.
std::vector<fat8::SectorWrite> WritesInto(const fat8::Editor& editor, const Bytes& container) {
  d88::MemorySource source(container.data(), container.size());
  std::vector<fat8::SectorWrite> writes;
  EXPECT_TRUE(editor.Writes(source, &writes).ok());
  return writes;
}

void Apply(Bytes* container, const std::vector<fat8::SectorWrite>& writes) {
  for (const fat8::SectorWrite& write : writes) {
    std::copy(write.bytes.begin(), write.bytes.end(),
              container->begin() + static_cast<long>(write.where.position));
  }
}

// Every FAT copy of a disk that Fat8Disk built, by cluster.
void SetFat(d88sample::Disk* disk, const fat8::Layout& layout, int cluster, uint8_t value,
            std::initializer_list<int> copies = {0, 1, 2}) {
  auto& meta = disk->tracks[d88sample::Fat8MetaTrack(layout)];
  for (const int copy : copies) {
    meta[static_cast<size_t>(layout.sectors - 3 + copy)].data[static_cast<size_t>(cluster)] = value;
  }
}

TEST(Fat8Names, EachStoredNameHasOneHostNameThatReadsBackAsIt) {
  const std::string kana = {'\xC3', '\xBD', '\xC4', ' ', ' ', ' ', 'D', 'A', 'T'};
  const struct {
    std::string stored, host;
  } cases[] = {
      {"HELLO BAS", "HELLO.BAS"},
      {"README   ", "README"},
      {kana, "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84.DAT"},  // ﾃｽﾄ.DAT
      {"CON   BAS", "%43ON.BAS"},                          // Windows' device names
      {"com1     ", "%63om1"},
      {"A.B   TXT", "A%2EB.TXT"},  // the dot is the separator's alone
      {"A/B:  * ?", "A%2FB%3A.%2A %3F"},
      {" AB   X  ", "%20AB.X"},  // a leading blank, which hosts drop
      {"      BAS", "%20.BAS"},  // a name of blanks
      {std::string("AB\x01   \x80  ", 9), "AB%01.%80"},
      {"50%   TXT", "50%25.TXT"},
      {"A B   C D", "A B.C D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(fat8::HostName(Stored(c.stored)), c.host);
    fat8::Name back;
    EXPECT_EQ(fat8::StoredName(c.host, &back).message, "");
    EXPECT_EQ(back, Stored(c.stored));
  }
  // Every stored name a directory entry can hold, drawn at random.
  std::mt19937 random(8);
  for (int i = 0; i < 20000; ++i) {
    fat8::Name stored;
    for (uint8_t& byte : stored) byte = static_cast<uint8_t>(random());
    if (stored[0] == 0x00 || stored[0] == 0xFF) continue;
    const std::string host = fat8::HostName(stored);
    ASSERT_EQ(host.find_first_of("/\\:*?\"<>|"), std::string::npos) << host;
    ASSERT_NE(host.back(), '.');
    ASSERT_NE(host.back(), ' ');
    fat8::Name back;
    ASSERT_EQ(fat8::StoredName(host, &back).message, "") << host;
    ASSERT_EQ(back, stored) << host;
  }
}

TEST(Fat8Names, NamesTheDiskCannotHoldAreRefusedWithWhy) {
  const struct {
    const char* host;
    const char* why;
  } cases[] = {
      {"TOOLONG.BAS", "longer than the disk's six characters of name"},
      {"A.BASI", "longer than the disk's three characters of extension"},
      {"A.B.C", "more than one dot"},
      {".BAS", "no name before the dot"},
      {"A%ZZ", "a % that no two hex digits follow"},
      {"A%4", "a % that no two hex digits follow"},
      {"\xC3\xA9.BAS", "a character that the disk's character set lacks"},  // é
      {"%00AB", "a first byte that marks a directory entry deleted or unused"},
      {"%FFAB", "a first byte that marks a directory entry deleted or unused"},
  };
  for (const auto& c : cases) {
    fat8::Name stored;
    EXPECT_EQ(fat8::StoredName(c.host, &stored).message, c.why) << c.host;
  }
}

TEST(Fat8Volume, EveryLayoutReadsWithItsFilesWhole) {
  for (const fat8::Layout& layout : fat8::kLayouts) {
    SCOPED_TRACE(layout.name);
    const Bytes big = Pattern(static_cast<size_t>(layout.SectorsPerCluster()) * 256 * 2 + 300, 1);
    const std::vector<d88sample::Fat8File> files = {
        {"BIG   DAT", 0x00, big, {}, false},
        {"PROG  BAS", fat8::kAttrBasic, Pattern(256, 2), {}, false},
        {"EMPTY    ", 0x00, {}, {}, false},
    };
    const Bytes container = d88sample::Fat8Disk(layout, files).Build();
    Reading read(container);
    ASSERT_EQ(read.why, "");
    EXPECT_STREQ(read.volume.layout->name, layout.name);
    EXPECT_TRUE(read.volume.notes.empty());
    EXPECT_EQ(read.FileBytes("BIG   DAT"), Padded(big));
    EXPECT_EQ(read.FileBytes("PROG  BAS"), Pattern(256, 2));
    EXPECT_EQ(read.volume.SizeOf(*read.volume.Find(Stored("EMPTY    "))), 0);
    EXPECT_EQ(read.volume.Find(Stored("BIG   DAT"))->chain.size(), 3u);
  }
  // A one-sided image may keep its cylinders one track apart.
  const fat8::Layout& oneSided = Layout("PC-8801 1D");
  d88sample::Disk disk =
      d88sample::Fat8Disk(oneSided, {{"ONE   DAT", 0x00, Pattern(5000, 3), {}, false}});
  for (int c = 1; c < oneSided.cylinders; ++c) disk.tracks[c] = std::move(disk.tracks[c * 2]);
  const Bytes packed = disk.Build();
  Reading read(packed);
  ASSERT_EQ(read.why, "");
  EXPECT_EQ(read.volume.trackStride, 1);
  EXPECT_EQ(read.FileBytes("ONE   DAT"), Padded(Pattern(5000, 3)));
}

TEST(Fat8Volume, WhatIsNoFat8DiskSaysWhyAndOneOddCopyIsOutvoted) {
  const fat8::Layout& layout = Layout("PC-8801 2D");
  const std::vector<d88sample::Fat8File> files = {{"A     DAT", 0x00, Pattern(300, 1), {}, false}};
  const struct {
    const char* what;
    void (*mutate)(d88sample::Disk*, const fat8::Layout&);
    const char* why;  // "" for a volume
    const char* note;
  } cases[] = {
      {"one copy differs",
       [](d88sample::Disk* d, const fat8::Layout& l) { SetFat(d, l, 5, 0x07, {1}); }, "",
       "FAT copy 2 (sector R 15) differs from the other two at cluster 0x05; the two that agree "
       "are taken"},
      {"no two agree",
       [](d88sample::Disk* d, const fat8::Layout& l) {
         SetFat(d, l, 0x2A, 0x01, {0});
         SetFat(d, l, 0x2A, 0x02, {1});
       },
       "no FAT copy agrees with another at cluster 0x2A", ""},
      {"its own track free",
       [](d88sample::Disk* d, const fat8::Layout& l) { SetFat(d, l, 0x4A, 0xFF); },
       "the FAT does not reserve its own track (cluster 0x4A holds 0xFF)", ""},

      {"no metadata track",
       [](d88sample::Disk* d, const fat8::Layout& l) {
         d->tracks[d88sample::Fat8MetaTrack(l)].clear();
       },
       "no track holds its directory and FAT where a PC-8801 2D disk keeps them", ""},
      {"a FAT sector missing",
       [](d88sample::Disk* d, const fat8::Layout& l) {
         d->tracks[d88sample::Fat8MetaTrack(l)].pop_back();
       },
       "its directory and FAT track lacks sector track 37 (C 18 H 1 R 16)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88sample::Disk disk = d88sample::Fat8Disk(layout, files);
    c.mutate(&disk, layout);
    const Bytes container = disk.Build();
    Reading read(container);
    EXPECT_EQ(read.why, c.why);
    if (read.why.empty()) {
      ASSERT_EQ(read.volume.notes.size(), 1u);
      EXPECT_EQ(read.volume.notes[0], c.note);
    }
  }
}

// A stale entry is its own damage, not the disk's: what an interrupted
// KILL leaves (a first cluster the FAT marks free), a reserved or an
// out-of-disk first cluster. The directory ends at its first entry never
// used; a put that takes that end moves it on, so nothing beyond becomes an
// entry, and takes no cluster a stale entry names.
TEST(Fat8Volume, AStaleEntryIsItsOwnDamageAndTheDirectoryEndsAtItsEnd) {
  const fat8::Layout& layout = Layout("PC-8801 2D");
  d88sample::Disk disk =
      d88sample::Fat8Disk(layout, {{"FREED DAT", 0, Pattern(300, 1), {10}, false},
                                   {"RESVD DAT", 0, Pattern(300, 2), {11}, false},
                                   {"OUT   DAT", 0, Pattern(300, 3), {12}, false},
                                   {"GOOD  DAT", 0, Pattern(300, 4), {13}, false},
                                   {"GONE  DAT", 0, Pattern(300, 5), {14}, false}});
  SetFat(&disk, layout, 10, 0xFF);
  SetFat(&disk, layout, 11, 0xFE);
  Bytes& directory = disk.tracks[d88sample::Fat8MetaTrack(layout)][0].data;
  directory[2 * 16 + 10] = 0xA5;  // OUT's first cluster
  directory[4 * 16] = 0xFF;       // the directory ends before GONE
  directory[5 * 16] = 'X';        // and bytes after it are no entry
  const Bytes container = disk.Build();
  Reading read(container);
  ASSERT_EQ(read.why, "");
  ASSERT_EQ(read.volume.entries.size(), 4u);
  EXPECT_EQ(read.volume.entries[0].problem,
            "its chain leads to cluster 0x0A, which the FAT marks free");
  EXPECT_EQ(read.volume.entries[1].problem,
            "its chain leads to cluster 0x0B, which the FAT marks reserved");
  EXPECT_EQ(read.volume.entries[2].problem, "its chain leads to cluster 0xA5, outside the disk");
  EXPECT_EQ(read.volume.entries[3].problem, "");
  EXPECT_EQ(read.FileBytes("GOOD  DAT"), Padded(Pattern(300, 4)));

  fat8::Editor editor(read.image, read.volume, false);
  fat8::Done done;
  // Eleven clusters: the free ones below FREED's, then past it, as FREED's
  // cluster may still hold its bytes.
  ASSERT_EQ(editor.Put(Stored("NEW   DAT"), Pattern(11 * 2048, 6), -1, &done).message, "");
  Bytes made = container;
  Apply(&made, WritesInto(editor, made));
  Reading after(made);
  ASSERT_EQ(after.why, "");
  ASSERT_EQ(after.volume.entries.size(), 5u);
  EXPECT_EQ(after.volume.entries[0].problem, read.volume.entries[0].problem);
  EXPECT_EQ(after.volume.entries[4].slot, 4);
  EXPECT_EQ(after.FileBytes("NEW   DAT"), Padded(Pattern(11 * 2048, 6)));
}

TEST(Fat8Volume, ABrokenChainGivesWhatCanBeReadAndSaysWhy) {
  const fat8::Layout& layout = Layout("PC-8801 2D");  // 8 sectors a cluster
  const std::vector<d88sample::Fat8File> files = {
      {"A     DAT", 0x00, Pattern(8 * 256 * 2, 1), {10, 11}, false},
      {"B     DAT", 0x00, Pattern(256, 2), {20}, false},
  };
  const struct {
    const char* what;
    void (*mutate)(d88sample::Disk*, const fat8::Layout&);
    const char* problem;  // A's
    size_t bytes;         // read of A
    bool bShared;         // B's chain is A's too
  } cases[] = {
      {"a loop", [](d88sample::Disk* d, const fat8::Layout& l) { SetFat(d, l, 11, 10); },
       "its chain loops back to cluster 0x0A", 4096, false},
      {"a free cluster", [](d88sample::Disk* d, const fat8::Layout& l) { SetFat(d, l, 10, 30); },
       "its chain leads to cluster 0x1E, which the FAT marks free", 2048, false},
      {"outside the disk",
       [](d88sample::Disk* d, const fat8::Layout& l) { SetFat(d, l, 10, 0xA5); },
       "its chain leads to cluster 0xA5, outside the disk", 2048, false},
      {"too many sectors",
       [](d88sample::Disk* d, const fat8::Layout& l) { SetFat(d, l, 11, 0xC9); },
       "its last cluster 0x0B claims 9 sectors, more than a cluster's 8", 4096, false},
      {"a shared cluster", [](d88sample::Disk* d, const fat8::Layout& l) { SetFat(d, l, 20, 11); },
       "it shares cluster 0x0B with B.DAT", 4096, true},
      // A cluster two chains reach is a fact whatever else is wrong.
      {"a shared cluster that leads out",
       [](d88sample::Disk* d, const fat8::Layout& l) {
         SetFat(d, l, 20, 11);
         SetFat(d, l, 11, 0xA5);
       },
       "its chain leads to cluster 0xA5, outside the disk; it shares cluster 0x0B with B.DAT", 4096,
       true},
      {"a shared cluster that loops",
       [](d88sample::Disk* d, const fat8::Layout& l) {
         SetFat(d, l, 20, 11);
         SetFat(d, l, 11, 10);
       },
       "its chain loops back to cluster 0x0A; it shares clusters 0x0A, 0x0B with B.DAT", 4096,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88sample::Disk disk = d88sample::Fat8Disk(layout, files);
    c.mutate(&disk, layout);
    const Bytes container = disk.Build();
    Reading read(container);
    ASSERT_EQ(read.why, "");
    const fat8::Entry& a = *read.volume.Find(Stored("A     DAT"));
    EXPECT_EQ(a.problem, c.problem);
    const fat8::FileRead got = fat8::ReadFile(read.image, read.volume, a);
    EXPECT_FALSE(got.whole);
    EXPECT_EQ(got.bytes.size(), c.bytes);
    const fat8::Entry& b = *read.volume.Find(Stored("B     DAT"));
    EXPECT_EQ(!b.problem.empty(), c.bShared);
    EXPECT_EQ(!a.shared.empty(), c.bShared);
    EXPECT_EQ(!b.shared.empty(), c.bShared);
    // Neither file of a shared cluster may be removed: that would free it
    // under the other.
    fat8::Editor editor(read.image, read.volume, true);
    fat8::Done done;
    EXPECT_EQ(editor.Remove(Stored("A     DAT"), &done).ok(), !c.bShared);
    EXPECT_EQ(editor.Remove(Stored("B     DAT"), &done).ok(), !c.bShared);
  }
  // A flagged sector and a missing one.
  d88sample::Disk disk = d88sample::Fat8Disk(layout, files);
  disk.tracks[d88sample::Fat8TrackOf(layout, 10)][2].status = 0xB0;
  disk.tracks[d88sample::Fat8TrackOf(layout, 20)].erase(
      disk.tracks[d88sample::Fat8TrackOf(layout, 20)].begin());
  const Bytes container = disk.Build();
  Reading read(container);
  const fat8::FileRead a =
      fat8::ReadFile(read.image, read.volume, *read.volume.Find(Stored("A     DAT")));
  EXPECT_FALSE(a.whole);
  ASSERT_EQ(a.flagged.size(), 1u);
  EXPECT_EQ(a.flagged[0].piece, 2);
  EXPECT_EQ(a.bytes, Pattern(8 * 256 * 2, 1));
  const fat8::FileRead b =
      fat8::ReadFile(read.image, read.volume, *read.volume.Find(Stored("B     DAT")));
  EXPECT_EQ(b.missing, "sector track 10 (C 5 H 0 R 1) is missing");
  EXPECT_EQ(b.bytes, Bytes(256, 0));  // the sector it lacks, filled
}

// Random files in scattered chains, and deleted entries, on `layout`.
std::vector<d88sample::Fat8File> RandomFiles(const fat8::Layout& layout, std::mt19937& random) {
  std::vector<int> free;
  const int metaSide = layout.metaCylinder * layout.heads + layout.metaHead;
  for (int k = 1; k < layout.Clusters(); ++k) {
    if (k / layout.clustersPerTrack != metaSide) free.push_back(k);
  }
  std::shuffle(free.begin(), free.end(), random);
  std::vector<d88sample::Fat8File> files;
  const int count = 1 + static_cast<int>(random() % 8);
  const size_t perCluster = static_cast<size_t>(layout.SectorsPerCluster()) * 256;
  for (int f = 0; f < count; ++f) {
    d88sample::Fat8File file;
    file.name = "F";
    file.name += std::to_string(f);
    file.name.resize(6, ' ');
    file.name += f % 2 == 0 ? "DAT" : "BAS";
    file.attribute = f % 2 == 0 ? 0x00 : fat8::kAttrBasic;
    file.data = Pattern(random() % (perCluster * 3), static_cast<uint8_t>(random()));
    const size_t clusters = std::max<size_t>(1, (file.data.size() + perCluster - 1) / perCluster);
    file.chain.assign(free.end() - static_cast<long>(clusters), free.end());
    free.resize(free.size() - clusters);
    file.deleted = random() % 4 == 0;
    files.push_back(file);
  }
  return files;
}

// Every track of the disk starts at one chain of 61,000 records and all 192
// entries share one chain of clusters: reading the volume and every file,
// as ls does, walks that chain once, not once for each cluster of each file.
TEST(Fat8Volume, TracksSharingOneLongChainAreWalkedOnce) {
  const Bytes container = d88sample::Fat8SharedChain(61000, 150);
  Reading disk(container);
  ASSERT_EQ(disk.why, "");
  ASSERT_EQ(disk.volume.Files(), 192);
  for (const fat8::Entry& entry : disk.volume.entries) {
    const fat8::FileRead read = fat8::ReadFile(disk.image, disk.volume, entry);
    ASSERT_EQ(read.bytes, Bytes(150 * 2048, 'f')) << entry.slot;
    EXPECT_TRUE(read.filled.empty());
  }
  EXPECT_EQ(disk.image.WalkCount(), 1);
}

TEST(Fat8Edit, PutsRoundTripExactlyOnEveryLayout) {
  std::mt19937 random(37);
  for (const fat8::Layout& layout : fat8::kLayouts) {
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(std::string(layout.name) + " round " + std::to_string(round));
      const std::vector<d88sample::Fat8File> files = RandomFiles(layout, random);
      const Bytes original = d88sample::Fat8Disk(layout, files).Build();
      Reading before(original);
      ASSERT_EQ(before.why, "");
      std::vector<std::pair<std::string, Bytes>> live;
      for (const d88sample::Fat8File& file : files) {
        if (!file.deleted) live.emplace_back(file.name, before.FileBytes(file.name));
      }
      if (live.empty()) continue;

      // Every file put back as get gives it changes nothing.
      {
        fat8::Editor editor(before.image, before.volume, false);
        fat8::Done done;
        for (const auto& [name, bytes] : live)
          ASSERT_EQ(editor.Put(Stored(name), bytes, -1, &done).message, "");
        EXPECT_TRUE(WritesInto(editor, original).empty());
      }
      // A file changed in place, and put back as it was.
      const auto& [name, bytes] = live[random() % live.size()];
      Bytes changed = bytes;
      for (uint8_t& byte : changed) byte ^= 0x5A;
      Bytes made = original;
      {
        fat8::Editor editor(before.image, before.volume, false);
        fat8::Done done;
        ASSERT_EQ(editor.Put(Stored(name), changed, -1, &done).message, "");
        Apply(&made, WritesInto(editor, original));
      }
      Reading after(made);
      ASSERT_EQ(after.why, "");
      for (const auto& [other, was] : live) {
        EXPECT_EQ(after.FileBytes(other), other == name ? Padded(changed) : was) << other;
      }
      fat8::Editor back(after.image, after.volume, false);
      fat8::Done done;
      ASSERT_EQ(back.Put(Stored(name), bytes, -1, &done).message, "");
      Bytes restored = made;
      Apply(&restored, WritesInto(back, made));
      EXPECT_EQ(restored, original);

      // A file of another size reads back as it was put, padded to its sectors.
      const Bytes resized = Pattern(random() % 5000, 9);
      Bytes grown = original;
      fat8::Editor resize(before.image, before.volume, false);
      const std::string why = resize.Put(Stored(name), resized, -1, &done).message;
      if (!why.empty()) {
        EXPECT_NE(why.find("does not fit"), std::string::npos) << why;
        continue;
      }
      Apply(&grown, WritesInto(resize, original));
      Reading regrown(grown);
      ASSERT_EQ(regrown.why, "");
      EXPECT_EQ(regrown.FileBytes(name), Padded(resized));
    }
  }
}

TEST(Fat8Edit, RefusalsComeBeforeAnythingIsPlanned) {
  const fat8::Layout& layout = Layout("PC-8801 1D");  // 70 clusters of 8 sectors
  const std::vector<d88sample::Fat8File> files = {
      {"LOCKEDBAS", fat8::kAttrReadOnly, Pattern(100, 1), {}, false},
      {"TWIN  DAT", 0x00, Pattern(100, 2), {}, false},
      {"TWIN  DAT", 0x00, Pattern(100, 3), {}, false},
  };
  const Bytes container = d88sample::Fat8Disk(layout, files).Build();
  Reading read(container);
  ASSERT_EQ(read.why, "");
  fat8::Done done;
  fat8::Editor editor(read.image, read.volume, false);
  EXPECT_EQ(editor.Put(Stored("LOCKEDBAS"), Pattern(10, 1), -1, &done).message,
            "it is read-only on the disk (--force lifts that)");
  EXPECT_EQ(editor.Remove(Stored("LOCKEDBAS"), &done).message,
            "it is read-only on the disk (--force lifts that)");
  EXPECT_EQ(editor.Put(Stored("TWIN  DAT"), Pattern(10, 1), -1, &done).message,
            "the image holds 2 files of this name");
  EXPECT_EQ(editor.Remove(Stored("NONE  DAT"), &done).message, "no such file on the disk");
  EXPECT_EQ(editor.Put(Stored("HUGE  DAT"), Bytes(70 * 8 * 256), -1, &done).message,
            "it does not fit: it needs 70 clusters, and the disk has 64 clusters for it");
  EXPECT_TRUE(WritesInto(editor, container).empty());
  fat8::Editor forced(read.image, read.volume, true);
  EXPECT_EQ(forced.Put(Stored("LOCKEDBAS"), Pattern(10, 1), -1, &done).message, "");

  // A directory with no slot left.
  std::vector<d88sample::Fat8File> many;
  for (int i = 0; i < layout.Entries(); ++i) {
    std::string name = "N";
    name += std::to_string(i);
    name.resize(9, ' ');
    many.push_back({name, 0x00, {}, {}, i % 3 != 0});
  }
  const Bytes full = d88sample::Fat8Disk(layout, many).Build();
  Reading fullRead(full);
  ASSERT_EQ(fullRead.why, "");
  fat8::Editor last(fullRead.image, fullRead.volume, false);
  // The deleted entries' slots are taken once no slot was ever unused.
  EXPECT_EQ(last.Put(Stored("NEW   DAT"), Pattern(10, 1), -1, &done).message, "");
  EXPECT_EQ(done.kind, fat8::Done::Kind::kAdded);
}

TEST(Digests, KnownVectors) {
  const struct {
    std::string text, crc32, sha1;
  } cases[] = {
      {"", "00000000", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "352441c2", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"123456789", "cbf43926", "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "171a3f5f",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "dc25bfbc", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    text::Digests digests, sha1Only(text::Digests::Want::kSha1);
    // Fed in uneven pieces, as a span read in parts is: every CRC step of
    // eight bytes and every SHA-1 block meets a piece's end somewhere.
    for (size_t at = 0; at < c.text.size(); at += 1 + at % 97) {
      const size_t piece = std::min<size_t>(1 + at % 97, c.text.size() - at);
      digests.Add(reinterpret_cast<const uint8_t*>(c.text.data() + at), piece);
      sha1Only.Add(reinterpret_cast<const uint8_t*>(c.text.data() + at), piece);
      // An empty sector's data between the pieces, as a null pointer.
      digests.Add(nullptr, 0);
    }
    EXPECT_EQ(digests.Crc32(), c.crc32) << c.text.substr(0, 10);
    EXPECT_EQ(digests.Sha1(), c.sha1) << c.text.substr(0, 10);
    EXPECT_EQ(sha1Only.Crc32(), "") << c.text.substr(0, 10);
    EXPECT_EQ(sha1Only.Sha1(), c.sha1) << c.text.substr(0, 10);
  }
}

// On mutated disks a put either is refused or leaves every other file that
// read whole as it was.
TEST(Fat8Edit, OnMutatedDisksAPutChangesNoOtherFileOrIsRefused) {
  d88test::ScratchDir scratch;
  const fs::path dir = scratch.path();
  std::mt19937 random(11);
  int written = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fat8::Layout& layout = fat8::kLayouts[round % 4];
    const std::vector<d88sample::Fat8File> files = RandomFiles(layout, random);
    d88sample::Disk disk = d88sample::Fat8Disk(layout, files);
    // Bytes of the metadata track and of the files' sectors changed at random.
    auto& meta = disk.tracks[d88sample::Fat8MetaTrack(layout)];
    for (int m = 0; m < 1 + static_cast<int>(random() % 6); ++m) {
      auto& sector = meta[random() % meta.size()];
      sector.data[random() % sector.data.size()] = static_cast<uint8_t>(random());
    }
    const Bytes original = disk.Build();
    d88sample::WriteFile(dir / "in.d88", original);
    const d88sample::Fat8File& chosen = files[random() % files.size()];
    std::string host = fat8::HostName(Stored(chosen.name));
    d88sample::WriteFile(dir / host, Pattern(random() % 3000, 5));

    Reading before(original);
    int status;
    {
      d88test::CapturedOutput captured(dir / "out", dir / "err");
      text::Printer printer(text::PipeForm::kUtf8);
      d88fs::Fs fs(printer);
      d88fs::FsOptions options;
      const std::string in = (dir / "in.d88").string(), out = (dir / "new.d88").string(),
                        file = (dir / host).string();
      status = static_cast<int>(fs.Put(in.c_str(), out.c_str(), {file.c_str()}, options).kind);
      printer.Finish();
    }
    if (status != 0 || !before.why.empty()) continue;
    ++written;
    const Bytes made = d88sample::ReadFile(dir / "new.d88");
    Reading after(made);
    ASSERT_EQ(after.why, "");
    for (const fat8::Entry& entry : before.volume.entries) {
      if (entry.Deleted() || entry.Name() == Stored(chosen.name)) continue;
      const fat8::FileRead was = fat8::ReadFile(before.image, before.volume, entry);
      if (!was.whole) continue;
      const fat8::Entry* now = after.volume.Find(entry.Name());
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(fat8::ReadFile(after.image, after.volume, *now).bytes, was.bytes);
    }
    fs::remove(dir / "new.d88");
    fs::remove(dir / host);
  }
  EXPECT_GT(written, 0);
}

}  // namespace

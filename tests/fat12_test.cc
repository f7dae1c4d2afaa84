// The FAT12 volumes of MS-DOS disks: geometry from the BPB or, without one,
// from the tracks and the media byte; the directory walked with its
// folders, every field of the disk untrusted; names both ways; edits read
// back through the row; and mtools reading what d88fs writes.
#include "fs/fat12/fat12.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "fs/fat12/fat12_file_system.h"
#include "fs/fat12/fat12_names.h"
#include "fs/file_systems.h"
#include "sample/fat12_builder.h"
#include "sample/fat8_builder.h"
#include "sample/image_builder.h"
#include "sys/file_time.h"
#include "testing/run_tool.h"

namespace {

using d88sample::Bytes;
using d88sample::Fat12File;

const fat12::KnownGeometry& kPc98 = fat12::kKnownGeometries[0];
const fat12::KnownGeometry& k2dd = fat12::kKnownGeometries[2];

struct Opened {
  explicit Opened(const Bytes& container) : bytes(container), source(bytes.data(), bytes.size()) {
    image->Open(source);
    image->SelectDisk(0);
  }
  Bytes bytes;
  d88::MemorySource source;
  std::unique_ptr<d88::D88Image> image = std::make_unique<d88::D88Image>();
};

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13 + i / 251);
  return bytes;
}

// A disk of a text, a file in a folder, an empty file and a deleted one.
std::vector<Fat12File> SomeFiles() {
  return {
      {"README  TXT", "", fat12::kAttrArchive, Pattern(1500, 1), {}, false, 0x6000, 0x1A21},
      {"GAMES      ", "", fat12::kAttrDirectory, {}, {}, false, 0x6000, 0x1A21},
      {"PLAY    COM",
       "GAMES",
       fat12::kAttrArchive | fat12::kAttrReadOnly,
       Pattern(3000, 2),
       {},
       false,
       0x0000,
       0x1A21},
      {"EMPTY   DAT", "", fat12::kAttrArchive, {}, {}, false, 0, 0},
      {"OLD     BAK", "", fat12::kAttrArchive, Pattern(700, 3), {}, true, 0, 0},
      {"\x05"
       "B      TXT",
       "",
       fat12::kAttrArchive,
       Pattern(10, 4),
       {},
       false,
       0x6000,
       0x1A21},
  };
}

sys::Status Open(const Bytes& container, std::unique_ptr<fs::Volume>* volume,
                 std::unique_ptr<Opened>* opened) {
  *opened = std::make_unique<Opened>(container);
  return fat12::FileSystem().open(*(*opened)->image, volume);
}

std::vector<std::string> HostNames(const fs::Volume& volume, bool deleted = false) {
  std::vector<std::string> names;
  for (const fs::Entry& entry : volume.Entries()) {
    if (entry.deleted && !deleted) continue;
    names.push_back(volume.System().hostName(entry.name));
  }
  return names;
}

TEST(Fat12Test, ReadsFilesFoldersAndDatesWithOrWithoutABpb) {
  for (const bool bpb : {true, false}) {
    for (const fat12::KnownGeometry* shape : {&kPc98, &k2dd}) {
      SCOPED_TRACE(std::string(shape->layout) + (bpb ? " with a BPB" : " without one"));
      std::unique_ptr<Opened> opened;
      std::unique_ptr<fs::Volume> volume;
      ASSERT_TRUE(
          Open(d88sample::Fat12Disk(*shape, SomeFiles(), bpb).Build(), &volume, &opened).ok());
      EXPECT_STREQ(volume->Layout(), shape->layout);
      EXPECT_EQ(volume->SectorSize(), shape->sectorSize);
      EXPECT_EQ(HostNames(*volume),
                (std::vector<std::string>{"README.TXT", "GAMES", "GAMES/PLAY.COM", "EMPTY.DAT",
                                          "\xE8\x95\x8B.TXT"}))
          << "0x05 stands for a leading 0xE5";
      EXPECT_EQ(HostNames(*volume, true)[4], "%E5LD.BAK") << "a deleted entry's mark";
      const fs::Entry* play = volume->Find(volume->Entries()[2].name);
      ASSERT_NE(play, nullptr);
      EXPECT_EQ(play->folder, "GAMES");
      EXPECT_EQ(play->kind, "file, read-only, archive");
      EXPECT_EQ(play->size, 3000);
      EXPECT_EQ(fs::DateTimeText(play->stamp), "1993-01-01 00:00:00");
      EXPECT_TRUE(play->stamp.possible);
      const fs::FileRead read = volume->Read(*opened->image, *play, 0);
      EXPECT_TRUE(read.whole);
      EXPECT_EQ(read.bytes, Pattern(3000, 2));
      EXPECT_TRUE(volume->Entries()[1].directory);
      EXPECT_EQ(volume->Read(*opened->image, volume->Entries()[3], 0).bytes.size(), 0u);
      EXPECT_FALSE(volume->Entries()[3].stamp.present);
      EXPECT_EQ(volume->Notes().empty(), bpb);
    }
  }
}

// Every field of the BPB that cannot describe the disk is refused, with
// what it gives.
TEST(Fat12Test, ABpbThatCannotBeTheDisksIsRefusedWithTheField) {
  const struct {
    size_t offset;
    std::vector<uint8_t> value;
    std::string why;
  } cases[] = {
      {0x0B, {0x00, 0x03}, "its BPB gives 768 bytes a sector"},
      {0x0D, {0}, "its BPB gives 0 sectors a cluster"},
      {0x0D, {3}, "its BPB gives 3 sectors a cluster"},
      {0x0E, {0, 0}, "its BPB gives no sector to the boot sector"},
      {0x10, {0}, "its BPB gives 0 copies of the FAT"},
      {0x10, {200}, "its BPB gives 200 copies of the FAT"},
      {0x11, {0, 0}, "its BPB gives the root directory no entries"},
      {0x11,
       {0xFF, 0xFF},
       "its BPB gives a root directory that ends at sector 2053, beyond the "
       "disk's 1232 and no sector for files"},
      {0x13, {0, 0}, "its BPB gives the disk no sectors"},
      {0x13,
       {0xFF, 0xFF},
       "its BPB gives 65535 sectors, 4096 cylinders: more than a disk image "
       "holds"},
      {0x16, {0, 0}, "its BPB gives the FAT no sectors"},
      {0x16, {0x00, 0x04}, "its BPB gives FATs that end at sector 2049, beyond the disk's 1232"},
      {0x16,
       {1, 0},
       "its BPB gives a FAT of 1 sector, which holds 682 entries, fewer than its "
       "1225"},
      {0x18, {0, 0}, "its BPB gives 0 sectors a track"},
      {0x1A, {3, 0}, "its BPB gives 3 heads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    d88sample::Disk disk = d88sample::Fat12Disk(kPc98, SomeFiles());
    std::copy(c.value.begin(), c.value.end(), disk.tracks[0][0].data.begin() + c.offset);
    std::unique_ptr<Opened> opened;
    std::unique_ptr<fs::Volume> volume;
    const sys::Status why = Open(disk.Build(), &volume, &opened);
    EXPECT_EQ(why.kind, sys::Status::Kind::kRefused);
    EXPECT_EQ(why.message, c.why);
  }
  // A boot sector record of no data is no BPB (and is read into no buffer):
  // the tracks and the media byte give the shape.
  d88sample::Disk empty = d88sample::Fat12Disk(kPc98, SomeFiles());
  empty.tracks[0][0].data.clear();
  std::unique_ptr<Opened> opened;
  std::unique_ptr<fs::Volume> volume;
  EXPECT_TRUE(Open(empty.Build(), &volume, &opened).ok());
}

// What is wrong with an entry is that entry's: the others read as ever.
TEST(Fat12Test, DamageIsTheEntrysOwnAndNeverTrusted) {
  const struct {
    const char* what;
    std::vector<Fat12File> files;
    // Changes to the FAT of both copies: cluster and value.
    std::vector<std::pair<int, int>> fat;
    std::string name;
    std::string problem;
  } cases[] = {
      {"a chain into a free cluster",
       {{"A       TXT", "", 0x20, Pattern(3000, 1), {2, 3, 4}}},
       {{3, 0x000}},
       "A.TXT",
       "its chain leads to cluster 0x03, which the FAT marks free"},
      {"a loop",
       {{"A       TXT", "", 0x20, Pattern(3000, 1), {2, 3, 4}}},
       {{4, 0x002}},
       "A.TXT",
       "its chain loops back to cluster 0x02"},
      {"out of the disk",
       {{"A       TXT", "", 0x20, Pattern(3000, 1), {2, 3, 4}}},
       {{3, 0xF00}},
       "A.TXT",
       "its chain leads to cluster 0xF00, outside the disk"},
      {"a stale first cluster",
       {{"A       TXT", "", 0x20, Pattern(100, 1), {5}}},
       {{5, 0x000}},
       "A.TXT",
       "its chain leads to cluster 0x05, which the FAT marks free"},
      {"a size its chain cannot hold",
       {{"A       TXT", "", 0x20, Pattern(2100, 1), {2, 3, 4}}},
       {{3, 0xFFF}},
       "A.TXT",
       "its 2100 bytes need 3 clusters, its chain has 2"},
      {"two chains that meet",
       {{"A       TXT", "", 0x20, Pattern(3000, 1), {2, 3, 4}},
        {"B       TXT", "", 0x20, Pattern(2000, 1), {6, 4}}},
       {},
       "B.TXT",
       "it shares cluster 0x04 with A.TXT"},
      {"a folder that holds itself",
       {{"D          ", "", fat12::kAttrDirectory, {}, {8}},
        {"E          ", "D", fat12::kAttrDirectory, {}, {9}}},
       {{9, 0x008}},
       "D/E",
       "it shares cluster 0x08 with D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88sample::Disk disk = d88sample::Fat12Disk(kPc98, c.files);
    for (const auto& [k, value] : c.fat) {
      for (int copy = 0; copy < 2; ++copy) {
        Bytes& fat = disk.tracks[0][static_cast<size_t>(1 + copy * 2)].data;
        const size_t at = static_cast<size_t>(k) * 3 / 2;
        if ((k & 1) != 0) {
          fat[at] = static_cast<uint8_t>((fat[at] & 0x0F) | (value & 0x0F) << 4);
          fat[at + 1] = static_cast<uint8_t>(value >> 4);
        } else {
          fat[at] = static_cast<uint8_t>(value);
          fat[at + 1] = static_cast<uint8_t>((fat[at + 1] & 0xF0) | (value >> 8));
        }
      }
    }
    std::unique_ptr<Opened> opened;
    std::unique_ptr<fs::Volume> volume;
    ASSERT_TRUE(Open(disk.Build(), &volume, &opened).ok());
    fs::StoredName stored;
    ASSERT_TRUE(volume->System().storedName(c.name, &stored).ok());
    const fs::Entry* entry = volume->Find(stored);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->problem.find(c.problem), std::string::npos) << entry->problem;
    EXPECT_FALSE(volume->Read(*opened->image, *entry, 0).whole);
    // A write that would free or reuse what another file holds is refused.
    std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
    fs::Done done;
    EXPECT_FALSE(editor->Put(stored, Bytes(10, 1), "", &done).ok());
    if (!entry->shared.empty()) {
      EXPECT_FALSE(editor->Remove(stored, &done).ok());
    }
  }
}

TEST(Fat12Test, NamesGoBothWaysAndWhatAHostCannotHoldIsEscaped) {
  const struct {
    std::string stored;
    std::string host;
  } cases[] = {
      {"README  TXT", "README.TXT"},
      {"MAKEFILE   ", "MAKEFILE"},
      {"\x93\xfa\x96\x7b\x8c\xea  TXT", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.TXT"},  // 日本語
      {"\xB1\xB2      DAT", "\xEF\xBD\xB1\xEF\xBD\xB2.DAT"},                          // ｱｲ
      {"\x05"
       "A      COM",
       "\xE8\x98\x82.COM"},  // 0x05 stands for 0xE5: 0xE5 0x41
      {"abc     TXT", "%61%62%63.TXT"},
      {"A%B     TXT", "A%25B.TXT"},
      {"A+B;C   TXT", "A%2BB%3BC.TXT"},
      {"CON     SYS", "%43ON.SYS"},
      {" A      TXT", "%20A.TXT"},
      {"A\x01      TXT", "A%01.TXT"},
      {"\x81\x01      TXT", "%81%01.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(fat12::HostName(c.stored), c.host);
    std::string back;
    ASSERT_TRUE(fat12::StoredName(c.host, &back).ok());
    EXPECT_EQ(back, c.stored);
  }
  const struct {
    const char* host;
    const char* why;
  } refused[] = {
      {"TOOLONGNAME.TXT", "longer than the disk's eight bytes of name"},
      {"A.TEXT", "longer than the disk's three bytes of extension"},
      {"A.B.C", "more than one dot"},
      {".PROFILE", "no name before the dot"},
      {"A+B", "a character that DOS keeps out of names: +"},
      {"\xF0\x9F\x98\x80", "a character that Shift-JIS lacks"},
  };
  for (const auto& c : refused) {
    std::string stored;
    const sys::Status why = fat12::StoredName(c.host, &stored);
    EXPECT_EQ(why.message, c.why) << c.host;
  }
  std::string stored;
  ASSERT_TRUE(fat12::StoredName("readme.txt", &stored).ok());
  EXPECT_EQ(stored, "README  TXT") << "names are taken as capitals";
}

// Writes the editor's sectors into the container.
Bytes Written(const Bytes& container, const fs::Editor& editor) {
  Bytes made = container;
  d88::MemorySource source(container.data(), container.size());
  std::vector<fs::SectorWrite> writes;
  EXPECT_TRUE(editor.Writes(source, &writes).ok());
  for (const fs::SectorWrite& write : writes) {
    std::copy(write.bytes.begin(), write.bytes.end(),
              made.begin() + static_cast<std::ptrdiff_t>(write.where.position));
  }
  return made;
}

fs::StoredName Stored(const std::string& host) {
  fs::StoredName stored;
  EXPECT_TRUE(fat12::StoredPath(host, &stored).ok()) << host;
  return stored;
}

TEST(Fat12Test, APutReadsBackAndTheOriginalPutBackGivesTheSameBytes) {
  const Bytes container = d88sample::Fat12Disk(k2dd, SomeFiles()).Build();
  std::unique_ptr<Opened> opened;
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(Open(container, &volume, &opened).ok());
  const Bytes original = volume->Read(*opened->image, *volume->Find(Stored("README.TXT")), 0).bytes;
  // The changed file keeps its last sector's old bytes past its end.
  Bytes changed = original;
  changed[700] ^= 0xFF;
  std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
  fs::Done done;
  ASSERT_TRUE(editor->Put(Stored("README.TXT"), changed, "", &done).ok());
  ASSERT_TRUE(editor->Put(Stored("GAMES/NEW.BIN"), Pattern(5000, 9), "", &done).ok());
  EXPECT_EQ(done.kind, fs::Done::Kind::kAdded);
  const Bytes once = Written(container, *editor);
  std::unique_ptr<Opened> reopened;
  std::unique_ptr<fs::Volume> now;
  ASSERT_TRUE(Open(once, &now, &reopened).ok());
  EXPECT_EQ(now->Read(*reopened->image, *now->Find(Stored("README.TXT")), 0).bytes, changed);
  const fs::Entry* added = now->Find(Stored("GAMES/NEW.BIN"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(now->Read(*reopened->image, *added, 0).bytes, Pattern(5000, 9));
  EXPECT_EQ(added->folder, "GAMES");
  EXPECT_EQ(now->FreeClusters(), volume->FreeClusters() - 5);  // 5,000 bytes in 1 KB clusters

  // The original put back, and the new file removed: the disk as it was,
  // but for the entry the new file took, which is deleted now.
  std::unique_ptr<fs::Editor> back = now->Edit(*reopened->image, false);
  ASSERT_TRUE(back->Put(Stored("README.TXT"), original, "", &done).ok());
  ASSERT_TRUE(back->Remove(Stored("GAMES/NEW.BIN"), &done).ok());
  const Bytes twice = Written(once, *back);
  std::unique_ptr<Opened> third;
  std::unique_ptr<fs::Volume> last;
  ASSERT_TRUE(Open(twice, &last, &third).ok());
  EXPECT_EQ(last->Read(*third->image, *last->Find(Stored("README.TXT")), 0).bytes, original);
  EXPECT_EQ(last->FreeClusters(), volume->FreeClusters());

  // Every file put as it reads changes nothing.
  std::unique_ptr<fs::Editor> same = volume->Edit(*opened->image, true);
  for (const fs::Entry& entry : volume->Entries()) {
    if (entry.deleted || entry.directory) continue;
    ASSERT_TRUE(
        same->Put(entry.name, volume->Read(*opened->image, entry, 0).bytes, "", &done).ok());
  }
  EXPECT_EQ(Written(container, *same), container);
}

// A folder whose chain is damaged is walked all the same: the file in it
// stays in sight, so a root file that shares its cluster is seen to, and
// neither its removal nor its replacement frees or rewrites that cluster;
// a new file takes a cluster that no chain names.
TEST(Fat12Test, TheFilesOfADamagedFolderKeepTheirClusters) {
  const struct {
    const char* what;
    std::vector<int> chain;  // DIR's
    int cut;                 // the cluster of DIR's chain the FAT marks free
    std::string problem;
  } cases[] = {
      {"first cluster free", {10}, 10, "its chain leads to cluster 0x0A, which the FAT marks free"},
      {"chain into a free cluster",
       {10, 13},
       13,
       "its chain leads to cluster 0x0D, which the FAT marks free"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88sample::Disk disk =
        d88sample::Fat12Disk(kPc98, {{"DIR        ", "", fat12::kAttrDirectory, {}, c.chain},
                                     {"X       TXT", "DIR", 0x20, Pattern(400, 1), {11}},
                                     {"Y       TXT", "", 0x20, Pattern(400, 2), {11}}});
    for (int copy = 0; copy < 2; ++copy) {
      Bytes& fat = disk.tracks[0][static_cast<size_t>(1 + copy * 2)].data;
      const size_t at = static_cast<size_t>(c.cut) * 3 / 2;
      if ((c.cut & 1) != 0) {
        fat[at] &= 0x0F;
        fat[at + 1] = 0;
      } else {
        fat[at] = 0;
        fat[at + 1] &= 0xF0;
      }
    }
    std::unique_ptr<Opened> opened;
    std::unique_ptr<fs::Volume> volume;
    ASSERT_TRUE(Open(disk.Build(), &volume, &opened).ok());
    ASSERT_NE(volume->Find(Stored("DIR")), nullptr);
    EXPECT_EQ(volume->Find(Stored("DIR"))->problem, c.problem);
    ASSERT_NE(volume->Find(Stored("DIR/X.TXT")), nullptr);
    ASSERT_NE(volume->Find(Stored("Y.TXT")), nullptr);
    EXPECT_EQ(volume->Find(Stored("Y.TXT"))->problem, "it shares cluster 0x0B with DIR/X.TXT");
    std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
    fs::Done done;
    const std::string damaged = "it is damaged on the disk (it shares cluster 0x0B with DIR/X.TXT)";
    EXPECT_EQ(editor->Remove(Stored("Y.TXT"), &done).message, damaged);
    EXPECT_EQ(editor->Put(Stored("Y.TXT"), Bytes(10, 1), "", &done).message, damaged);
    EXPECT_EQ(editor->Remove(Stored("DIR/X.TXT"), &done).message.rfind("its folder is damaged", 0),
              0u);
    ASSERT_TRUE(editor->Put(Stored("NEW.TXT"), Bytes(10, 1), "", &done).ok());
    EXPECT_EQ(done.chain, std::vector<int32_t>{2});
    // A file of 14 clusters takes none that DIR's chain leads to: it may
    // still hold DIR's entries.
    std::unique_ptr<fs::Editor> adding = volume->Edit(*opened->image, false);
    ASSERT_TRUE(adding->Put(Stored("BIG.TXT"), Bytes(14 * 1024, 1), "", &done).ok());
    EXPECT_EQ(std::count(done.chain.begin(), done.chain.end(), c.cut), 0);
  }
}

// A folder that shares a cluster with a file holds its entries in that
// file's bytes: no edit writes an entry there, as no put adds one.
TEST(Fat12Test, NoEditWritesIntoADamagedFolder) {
  const Bytes container =
      d88sample::Fat12Disk(kPc98, {{"X       TXT", "", 0x20, Pattern(100, 1), {8}},
                                   {"D          ", "", fat12::kAttrDirectory, {}, {8}},
                                   {"F       TXT", "D", 0x20, Pattern(100, 2), {9}}})
          .Build();
  std::unique_ptr<Opened> opened;
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(Open(container, &volume, &opened).ok());
  const std::string why = "its folder is damaged on the disk (it shares cluster 0x08 with X.TXT)";
  const struct {
    const char* what;
    std::function<sys::Status(fs::Editor&, fs::Done*)> edit;
    std::string why;
  } cases[] = {
      {"put",
       [](fs::Editor& e, fs::Done* d) { return e.Put(Stored("D/F.TXT"), Bytes(5, 1), "", d); },
       why},
      {"put of a new file",
       [](fs::Editor& e, fs::Done* d) { return e.Put(Stored("D/NEW.TXT"), Bytes(5, 1), "", d); },
       why},
      {"rm", [](fs::Editor& e, fs::Done* d) { return e.Remove(Stored("D/F.TXT"), d); }, why},
      {"mv",
       [](fs::Editor& e, fs::Done* d) { return e.Rename(Stored("D/F.TXT"), Stored("D/G.TXT"), d); },
       why},
      {"attr",
       [](fs::Editor& e, fs::Done* d) { return e.SetAttribute(Stored("D/F.TXT"), "", 1, d); }, why},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
    fs::Done done;
    EXPECT_EQ(c.edit(*editor, &done).message, c.why);
    std::vector<fs::SectorWrite> writes;
    d88::MemorySource source(container.data(), container.size());
    ASSERT_TRUE(editor->Writes(source, &writes).ok());
    EXPECT_TRUE(writes.empty());
  }
}

TEST(Fat12Test, APutIsRefusedBeforeAnythingIsPlanned) {
  const Bytes container = d88sample::Fat12Disk(kPc98, SomeFiles()).Build();
  std::unique_ptr<Opened> opened;
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(Open(container, &volume, &opened).ok());
  const struct {
    std::string name;
    Bytes bytes;
    std::string why;
  } cases[] = {
      {"GAMES/PLAY.COM", Bytes(5, 1), "it is read-only on the disk (--force lifts that)"},
      {"NONE/A.TXT", Bytes(5, 1), "the disk has no folder NONE"},
      {"GAMES", Bytes(5, 1), "a folder of this name is there"},
      {"HUGE.BIN", Bytes(1300000, 1), "it does not fit: it needs 1270 clusters, and the disk has"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
    fs::Done done;
    const sys::Status why = editor->Put(Stored(c.name), c.bytes, "", &done);
    EXPECT_EQ(why.message.substr(0, c.why.size()), c.why);
    std::vector<fs::SectorWrite> writes;
    d88::MemorySource source(container.data(), container.size());
    ASSERT_TRUE(editor->Writes(source, &writes).ok());
    EXPECT_TRUE(writes.empty());
  }
  std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
  fs::Done done;
  EXPECT_EQ(editor->Remove(Stored("GAMES"), &done).message, "it is a folder that holds files");

  // A root directory of no free entry.
  std::vector<Fat12File> many;
  for (int i = 0; i < kPc98.rootEntries; ++i) {
    std::string name = "E";
    name += std::to_string(i);
    name.resize(11, ' ');
    many.push_back({name, "", fat12::kAttrArchive, {}, {}, false});
  }
  std::unique_ptr<Opened> full;
  ASSERT_TRUE(Open(d88sample::Fat12Disk(kPc98, many).Build(), &volume, &full).ok());
  EXPECT_EQ(
      volume->Edit(*full->image, false)->Put(Stored("ONE.MOR"), Bytes(5, 1), "", &done).message,
      "the root directory is full (192 entries)");
}

}  // namespace

namespace {

namespace stdfs = std::filesystem;

// The disk of `container`'s first image as a raw image, its logical
// sectors in order, as mtools reads a disk. Unused where mtools' test is
// skipped (Windows).
[[maybe_unused]] Bytes RawOf(const Bytes& container, const fat12::KnownGeometry& shape) {
  Opened opened(container);
  fat12::Volume volume;
  EXPECT_TRUE(fat12::ReadVolume(*opened.image, &volume).ok());
  const int32_t total = shape.cylinders * shape.heads * shape.sectorsPerTrack;
  Bytes raw(static_cast<size_t>(total) * static_cast<size_t>(shape.sectorSize));
  for (int32_t s = 0; s < total; ++s) {
    const disk::RunRead read =
        fat12::ReadLogical(*opened.image, volume, s, raw.data() + s * shape.sectorSize);
    EXPECT_EQ(read.read, shape.sectorSize);
  }
  return raw;
}

// Every regular file under `root`, by its path from there, with its bytes.
[[maybe_unused]] std::vector<std::pair<std::string, Bytes>> Tree(const stdfs::path& root) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& item : stdfs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    files.emplace_back(stdfs::relative(item.path(), root).generic_string(),
                       d88sample::ReadFile(item.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// d88fs puts and removes on FAT12 disks; mtools, reading a raw copy of what
// it wrote, sees the same files with the same bytes as d88fs gets.
TEST(Fat12Test, MtoolsReadsWhatD88fsWrites) {
#ifdef _WIN32
  GTEST_SKIP() << "mtools runs on Linux, not under wine";
#else
  const std::string mcopy = D88CUT_MCOPY;
  if (mcopy.empty()) GTEST_SKIP() << "mtools (mcopy) not found";
  // mtools reads a raw image whatever its size says of the geometry.
  setenv("MTOOLS_SKIP_CHECK", "1", 1);
  const struct {
    const fat12::KnownGeometry* shape;
    bool bpb;
    // Not the PC-9801 2HD without a BPB: to mtools its media byte 0xFE is
    // IBM's 160 KB disk, and no drive of mtoolsrc gives 1,024-byte sectors.
  } disks[] = {{&kPc98, true}, {&k2dd, true}, {&k2dd, false}};
  for (const auto& [shape, bpb] : disks) {
    SCOPED_TRACE(std::string(shape->layout) + (bpb ? "" : ", no BPB"));
    d88test::ScratchDir dir;
    const stdfs::path at = dir.path();
    // GAMES full, so that the put into it grows it by a cluster.
    std::vector<Fat12File> files = SomeFiles();
    for (int i = 0; i < 29; ++i) {
      std::string name = "FILL" + std::to_string(i);
      name.resize(11, ' ');
      files.push_back(
          {name, "GAMES", fat12::kAttrArchive, Pattern(100, static_cast<uint8_t>(i)), {}, false});
    }
    d88sample::WriteFile(at / "dos.d88", d88sample::Fat12Disk(*shape, files, bpb).Build());
    d88sample::WriteFile(at / "NEW.BIN", Pattern(5000, 7));
    // A time of even seconds, which DOS can hold, as the host's local time.
    sys::Folder folder;
    ASSERT_EQ(folder.Open(at.string().c_str()), 0);
    ASSERT_EQ(sys::SetModifiedTime(folder, "NEW.BIN", {2001, 2, 3, 4, 5, 6}), 0);

    d88sample::WriteFile(at / "notes.txt", Pattern(3, 8));
    const auto fs = [&](std::vector<std::string> args) {
      args.insert(args.begin(), "d88fs");
      return d88test::RunProgram(d88test::FsPath(), args, at);
    };
    d88test::ToolResult put = fs({"put", "--as", "GAMES/NEW.BIN", "dos.d88", "one.d88", "NEW.BIN"});
    ASSERT_EQ(put.status, 0) << put.err;
    put = fs({"put", "one.d88", "two.d88", "notes.txt"});
    ASSERT_EQ(put.status, 0) << put.err;
    // mtools gives a Shift-JIS name a host form of its own: that one goes.
    const d88test::ToolResult rm =
        fs({"rm", "two.d88", "three.d88", "EMPTY.DAT", "README.TXT", "\xE8\x95\x8B.TXT"});
    ASSERT_EQ(rm.status, 0) << rm.err;
    stdfs::create_directory(at / "ours");
    const d88test::ToolResult get = fs({"get", "-C", "ours", "three.d88"});
    ASSERT_EQ(get.status, 0) << get.err;

    d88sample::WriteFile(at / "three.img", RawOf(d88sample::ReadFile(at / "three.d88"), *shape));
    stdfs::create_directory(at / "theirs");
    // Where the disk has no BPB, a drive of mtoolsrc gives the geometry.
    std::string rc = "drive z: file=\"" + (at / "three.img").string() +
                     "\" cylinders=" + std::to_string(shape->cylinders) +
                     " heads=" + std::to_string(shape->heads) +
                     " sectors=" + std::to_string(shape->sectorsPerTrack) + " mformat_only\n";
    d88sample::WriteFile(at / "mtoolsrc", Bytes(rc.begin(), rc.end()));
    setenv("MTOOLSRC", (at / "mtoolsrc").string().c_str(), 1);
    const d88test::ToolResult copied =
        bpb ? d88test::RunProgram(
                  mcopy, {"mcopy", "-s", "-n", "-m", "-i", "three.img", "::*", "theirs"}, at)
            : d88test::RunProgram(mcopy, {"mcopy", "-s", "-n", "-m", "z:*", "theirs"}, at);
    ASSERT_EQ(copied.status, 0) << copied.err;

    const auto ours = Tree(at / "ours");
    EXPECT_EQ(Tree(at / "theirs"), ours);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : ours) {
      if (name.rfind("GAMES/FILL", 0) != 0) names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"GAMES/NEW.BIN", "GAMES/PLAY.COM", "NOTES.TXT"}));
    EXPECT_EQ(ours.size(), 32u);
    EXPECT_EQ(d88sample::ReadFile(at / "ours" / "GAMES" / "NEW.BIN"), Pattern(5000, 7));
    // The new file has the host file's time, and get gives it back.
    EXPECT_EQ(stdfs::last_write_time(at / "ours" / "GAMES" / "NEW.BIN"),
              stdfs::last_write_time(at / "NEW.BIN"));
    const d88test::ToolResult ls = fs({"ls", "three.d88"});
    EXPECT_NE(ls.out.find("  GAMES/NEW.BIN  file, archive "), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find(" 5000  2001-02-03 04:05:06  0x"), std::string::npos) << ls.out;
  }
#endif
}

}  // namespace

namespace {

// A disk of random files in fragmented chains, some in folders, some
// deleted, from `seed`.
std::vector<Fat12File> RandomFiles(const fat12::KnownGeometry& shape, uint32_t seed) {
  std::mt19937 random(seed);
  const int total = shape.cylinders * shape.heads * shape.sectorsPerTrack;
  const int dataStart = 1 + 2 * shape.fatSectors + shape.rootEntries * 32 / shape.sectorSize;
  const int clusters = (total - dataStart) / shape.sectorsPerCluster;
  std::vector<int> free;
  for (int k = 2; k < clusters + 2; ++k) free.push_back(k);
  std::shuffle(free.begin(), free.end(), random);
  const int clusterBytes = shape.sectorSize * shape.sectorsPerCluster;
  std::vector<Fat12File> files;
  std::vector<std::string> folders = {""};
  const int count = 3 + static_cast<int>(random() % 12);
  for (int f = 0; f < count; ++f) {
    Fat12File file;
    const std::string number = std::to_string(f);
    std::string name(1, 'F');
    name += number;
    name.append(10 - number.size(), ' ');
    file.name = std::move(name);
    file.folder = folders[random() % folders.size()];
    if (random() % 5 == 0 && file.folder.empty()) {
      file.name[0] = 'D';
      file.name.replace(8, 3, "   ");
      file.attribute = fat12::kAttrDirectory;
      file.chain = {free.back()};
      free.pop_back();
      folders.push_back(file.name);
    } else {
      const size_t size = random() % (static_cast<size_t>(clusterBytes) * 6);
      file.data = Pattern(size, static_cast<uint8_t>(random()));
      for (size_t c = 0; c * static_cast<size_t>(clusterBytes) < size; ++c) {
        file.chain.push_back(free.back());
        free.pop_back();
      }
      file.deleted = random() % 6 == 0;
    }
    file.date = static_cast<uint16_t>(0x1000 + random() % 0x4000);
    file.time = static_cast<uint16_t>(random() % 0xBF7F);
    files.push_back(file);
  }
  return files;
}

// On generated disks: a changed file put and the original put back gives
// the image's bytes exactly; a put of every file as get gives it changes
// nothing; a changed file put reads back as put.
TEST(Fat12Test, TheRoundTripHoldsOnGeneratedDisks) {
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    const fat12::KnownGeometry& shape =
        fat12::kKnownGeometries[seed % std::size(fat12::kKnownGeometries)];
    SCOPED_TRACE(std::string(shape.layout) + ", seed " + std::to_string(seed));
    const Bytes container =
        d88sample::Fat12Disk(shape, RandomFiles(shape, seed), seed % 3 != 0).Build();
    std::unique_ptr<Opened> opened;
    std::unique_ptr<fs::Volume> volume;
    ASSERT_TRUE(Open(container, &volume, &opened).ok());
    fs::Done done;
    std::unique_ptr<fs::Editor> all = volume->Edit(*opened->image, false);
    for (const fs::Entry& entry : volume->Entries()) {
      if (entry.deleted || entry.directory) continue;
      const Bytes original = volume->Read(*opened->image, entry, 0).bytes;
      ASSERT_TRUE(all->Put(entry.name, original, "", &done).ok());
      if (original.empty()) continue;
      Bytes changed = original;
      changed[changed.size() / 2] ^= 0x5A;
      std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
      ASSERT_TRUE(editor->Put(entry.name, changed, "", &done).ok());
      const Bytes once = Written(container, *editor);
      ASSERT_NE(once, container);
      std::unique_ptr<Opened> reopened;
      std::unique_ptr<fs::Volume> now;
      ASSERT_TRUE(Open(once, &now, &reopened).ok());
      EXPECT_EQ(now->Read(*reopened->image, *now->Find(entry.name), 0).bytes, changed);
      std::unique_ptr<fs::Editor> back = now->Edit(*reopened->image, false);
      ASSERT_TRUE(back->Put(entry.name, original, "", &done).ok());
      EXPECT_EQ(Written(once, *back), container) << volume->System().hostName(entry.name);
    }
    EXPECT_EQ(Written(container, *all), container);
  }
}

// An image that two file systems read is no one's until --fs says which.
TEST(Fat12Test, AnImageThatTwoFileSystemsReadWaitsForFs) {
  d88sample::Disk disk = d88sample::Fat12Disk(kPc98, SomeFiles());
  const d88sample::Disk fat8 = d88sample::Fat8Disk(fat8::kLayouts[0], {});
  disk.tracks[70] = fat8.tracks[70];  // the FAT8 2HD disk's metadata track
  d88test::ScratchDir dir;
  d88sample::WriteFile(dir.path() / "both.d88", disk.Build());
  const auto fs = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "d88fs");
    d88test::ToolResult result = d88test::RunProgram(d88test::FsPath(), args, dir.path());
    std::erase(result.out, '\r');
    std::erase(result.err, '\r');
    return result;
  };
  const d88test::ToolResult both = fs({"ls", "both.d88"});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err,
            "d88fs: both.d88 image 0 reads as fat8 and fat12 alike: choose one with --fs NAME\n");
  const d88test::ToolResult chosen = fs({"ls", "--fs", "fat12", "both.d88"});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_EQ(chosen.out.rfind("image 0: PC-9801 2HD, 4 files, ", 0), 0u) << chosen.out;
  const d88test::ToolResult other = fs({"ls", "--fs", "fat8", "both.d88"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out.rfind("image 0: PC-9801 2HD, 0 files, ", 0), 0u) << other.out;
}

}  // namespace

namespace {

// Some X1 and MSX-style system disks keep another machine's boot record in
// short sectors of track 0 and no BPB: the other tracks give the shape.
TEST(Fat12Test, ADiskWhoseFirstTrackIsAnotherMachinesReadsByItsOtherTracks) {
  const fat12::KnownGeometry& shape = fat12::kKnownGeometries[3];  // 640 KB 2DD
  d88sample::Disk disk = d88sample::Fat12Disk(shape, SomeFiles(), false);
  disk.tracks[0][0] = d88sample::MakeSector(0, 0, 1, Bytes(256, 0xC3), 1);
  disk.tracks[0].push_back(d88sample::MakeSector(0, 0, 10, Bytes(256, 0), 1));
  std::unique_ptr<Opened> opened;
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(Open(disk.Build(), &volume, &opened).ok());
  EXPECT_STREQ(volume->Layout(), "640 KB 2DD");
  EXPECT_EQ(volume->Files(), 4);
  EXPECT_EQ(volume->Notes(), (std::vector<std::string>{
                                 "no BPB: the shape of a 640 KB 2DD disk, as its tracks and its "
                                 "FAT's media byte give it"}));
  // A media byte that is not the tracks' shape's is no such disk.
  disk.tracks[0][1].data[0] = 0xF9;
  std::unique_ptr<Opened> other;
  EXPECT_EQ(Open(disk.Build(), &volume, &other).message,
            "its FAT's media byte 0xF9 is not the 0xFB of its tracks' shape");
}

// A flagged FAT or directory sector is said by ls, and an edit that would
// rewrite it is refused unless --rewrite-flagged, which clears its flag in
// the record it writes.
TEST(Fat12Test, FlaggedMetadataIsSaidAndRewrittenOnlyWhenAsked) {
  const struct {
    size_t index;  // in track 0: R 2 is FAT copy 1, R 6 the root directory
    const char* name;
  } cases[] = {{1, "FAT copy 1 sector track 0 (C 0 H 0 R 2)"},
               {5, "directory sector track 0 (C 0 H 0 R 6)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d88sample::Disk disk = d88sample::Fat12Disk(kPc98, SomeFiles());
    disk.tracks[0][c.index].status = disk::kStatusDataCrcError;
    d88test::ScratchDir dir;
    d88sample::WriteFile(dir.path() / "dos.d88", disk.Build());
    d88sample::WriteFile(dir.path() / "NEW.TXT", Bytes(10, 'n'));
    const auto fs = [&](std::vector<std::string> args) {
      args.insert(args.begin(), "d88fs");
      d88test::ToolResult result = d88test::RunProgram(d88test::FsPath(), args, dir.path());
      std::erase(result.out, '\r');
      std::erase(result.err, '\r');
      return result;
    };
    const std::string name = c.name;
    const d88test::ToolResult ls = fs({"ls", "dos.d88"});
    EXPECT_NE(ls.out.find("  note: " + name +
                          " is flagged (data CRC error); read as the image holds it\n"),
              std::string::npos)
        << ls.out;
    const d88test::ToolResult refused = fs({"put", "dos.d88", "new.d88", "NEW.TXT"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "d88fs: " + name +
                               " is flagged (data CRC error): the put would rewrite it, keeping "
                               "the flag; nothing was written (--rewrite-flagged writes it with "
                               "its flag cleared)\n");
    EXPECT_FALSE(stdfs::exists(dir.path() / "new.d88"));

    const d88test::ToolResult put =
        fs({"put", "--rewrite-flagged", "dos.d88", "new.d88", "NEW.TXT"});
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_NE(put.out.find("rewrote " + name + " with its flag (data CRC error) cleared\n"),
              std::string::npos)
        << put.out;
    const Bytes made = d88sample::ReadFile(dir.path() / "new.d88");
    d88::MemorySource source(made.data(), made.size());
    const auto reader = std::make_unique<d88::D88Image>();
    ASSERT_TRUE(reader->Open(source) && reader->SelectDisk(0));
    disk::SectorRecord records[8];
    ASSERT_EQ(reader->ReadSectorRecords(0, records, 8), 8);
    const disk::SectorFlags normal = {0, 0, disk::kStatusNormal};
    EXPECT_EQ(records[c.index].flags, normal);
    EXPECT_EQ(fs({"cat", "new.d88", "NEW.TXT"}).out, std::string(10, 'n'));
  }
}

// get gives each file its entry's date, and says of an impossible one
// that it is left alone.
TEST(Fat12Test, GetSaysOfAnImpossibleDateThatItIsLeftAlone) {
  std::vector<Fat12File> files = SomeFiles();
  files[0].date = static_cast<uint16_t>((13 << 9) | (13 << 5) | 1);  // 1993-13-01
  d88test::ScratchDir dir;
  d88sample::WriteFile(dir.path() / "dos.d88", d88sample::Fat12Disk(kPc98, files).Build());
  const d88test::ToolResult get =
      d88test::RunProgram(d88test::FsPath(), {"d88fs", "get", "dos.d88", "README.TXT"}, dir.path());
  EXPECT_EQ(get.status, 0);
  std::string err = get.err;
  std::erase(err, '\r');
  EXPECT_EQ(err,
            "d88fs: README.TXT: its date 1993-13-01 12:00:00 is no possible date; its time is "
            "left as the host gave it\n");
  EXPECT_EQ(d88sample::ReadFile(dir.path() / "README.TXT"), Pattern(1500, 1));
}

}  // namespace

namespace {

// Copies of the FAT that differ are said; a put writes every copy as the
// first, and they agree again.
TEST(Fat12Test, APutWritesEveryCopyOfTheFatAlike) {
  d88sample::Disk disk = d88sample::Fat12Disk(kPc98, SomeFiles());
  disk.tracks[0][3].data[600] = 0x12;  // the low byte of copy 2's entry of cluster 400
  const Bytes container = disk.Build();
  std::unique_ptr<Opened> opened;
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(Open(container, &volume, &opened).ok());
  EXPECT_EQ(volume->Notes(),
            (std::vector<std::string>{"FAT copy 2 differs from copy 1 at cluster 0x190; "
                                      "copy 1 is taken, and a put writes every copy as it"}));
  std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
  fs::Done done;
  ASSERT_TRUE(editor->Put(Stored("NEW.TXT"), Pattern(3000, 5), "", &done).ok());
  std::unique_ptr<Opened> reopened;
  std::unique_ptr<fs::Volume> now;
  ASSERT_TRUE(Open(Written(container, *editor), &now, &reopened).ok());
  EXPECT_TRUE(now->Notes().empty());
  EXPECT_EQ(now->Read(*reopened->image, *now->Find(Stored("NEW.TXT")), 0).bytes, Pattern(3000, 5));
}

}  // namespace

namespace {

// A long-name piece is no file: it is kept as it is, and goes with the
// file it names when that is removed or renamed.
TEST(Fat12Test, LongNamePiecesAreKeptAndGoWithTheirFile) {
  std::vector<Fat12File> files = SomeFiles();
  files.insert(files.begin(), {"PIECE   XXX", "", 0, {}, {}, false, 0, 0});
  files.insert(files.begin() + 3, {"PIECE   YYY", "", 0, {}, {}, false, 0, 0});
  d88sample::Disk disk = d88sample::Fat12Disk(kPc98, files);
  Bytes& root = disk.tracks[0][5].data;  // logical sector 5: the root's first
  const auto piece = [&](size_t slot, const std::string& named) {
    uint8_t sum = 0;
    for (const char c : named) {
      sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(c));
    }
    uint8_t* raw = root.data() + slot * 32;
    std::fill_n(raw, 32, 0xFF);
    raw[0] = 0x41;  // the first and last piece
    raw[11] = fat12::kAttrLongName;
    raw[12] = 0;
    raw[13] = sum;
    raw[26] = raw[27] = 0;
  };
  piece(0, "README  TXT");  // README.TXT's own, just before it
  piece(3, "SOMEONE ELS");  // before EMPTY.DAT, but another name's
  const Bytes container = disk.Build();
  std::unique_ptr<Opened> opened;
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(Open(container, &volume, &opened).ok());
  EXPECT_EQ(HostNames(*volume), (std::vector<std::string>{"README.TXT", "GAMES", "GAMES/PLAY.COM",
                                                          "EMPTY.DAT", "\xE8\x95\x8B.TXT"}));
  std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
  fs::Done done;
  ASSERT_TRUE(editor->Remove(Stored("README.TXT"), &done).ok());
  ASSERT_TRUE(editor->Remove(Stored("EMPTY.DAT"), &done).ok());
  std::unique_ptr<Opened> reopened(new Opened(Written(container, *editor)));
  uint8_t after[1024];
  ASSERT_EQ(reopened->image->ReadSector(0, 0, 0, 6, 3, after, 1024), 1024);
  EXPECT_EQ(after[0 * 32], fat12::kEntryDeleted);
  EXPECT_EQ(after[1 * 32], fat12::kEntryDeleted);
  EXPECT_EQ(after[3 * 32], 0x41) << "another name's piece is kept";
  EXPECT_EQ(after[4 * 32], fat12::kEntryDeleted);
  EXPECT_TRUE(std::equal(after + 3 * 32, after + 4 * 32, root.begin() + 3 * 32));

  // A renamed file's long name named its old short name: it goes too.
  std::unique_ptr<fs::Editor> renaming = volume->Edit(*opened->image, false);
  ASSERT_TRUE(renaming->Rename(Stored("README.TXT"), Stored("READ.ME"), &done).ok());
  std::unique_ptr<Opened> renamed(new Opened(Written(container, *renaming)));
  ASSERT_EQ(renamed->image->ReadSector(0, 0, 0, 6, 3, after, 1024), 1024);
  EXPECT_EQ(after[0 * 32], fat12::kEntryDeleted);
  EXPECT_EQ(std::string(after + 1 * 32, after + 1 * 32 + 11), "READ    ME ");
  EXPECT_TRUE(std::equal(after + 3 * 32, after + 4 * 32, root.begin() + 3 * 32));
}

}  // namespace

namespace {

// d88fs on a FAT12 disk: ls --json gives the common fields, then the
// folder, the date and the file system's own object; what get writes, put
// back, changes nothing.
TEST(Fat12Test, D88fsListsAndPutsBackWhatItGets) {
  d88test::ScratchDir dir;
  const stdfs::path at = dir.path();
  d88sample::WriteFile(at / "dos.d88", d88sample::Fat12Disk(kPc98, SomeFiles()).Build());
  const auto fs = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "d88fs");
    d88test::ToolResult result = d88test::RunProgram(d88test::FsPath(), args, at);
    std::erase(result.out, '\r');
    std::erase(result.err, '\r');
    return result;
  };
  const d88test::ToolResult json = fs({"ls", "--json", "dos.d88"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"file_system\":\"fat12\",\"layout\":\"PC-9801 2HD\",\"cylinders\":77,"
                          "\"heads\":2,\"sectors\":8,"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"name\":\"GAMES/PLAY.COM\",\"name_hex\":\"47414d4553202020202020"
                          "2f504c415920202020434f4d\","),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(",\"folder\":\"GAMES\",\"directory\":false,\"date\":\"1993-01-01 "
                          "00:00:00\",\"date_possible\":true,\"fat12\":{}}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(",\"folder\":\"\",\"directory\":true,"), std::string::npos);

  stdfs::create_directory(at / "out");
  const d88test::ToolResult get = fs({"get", "-C", "out", "dos.d88"});
  ASSERT_EQ(get.status, 0) << get.err;
  const d88test::ToolResult put =
      fs({"put", "dos.d88", "new.d88", "out/README.TXT", "out/EMPTY.DAT", "out/\xE8\x95\x8B.TXT"});
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.err, "d88fs: nothing to put: every file reads as dos.d88 holds it\n");
  const d88test::ToolResult inner =
      fs({"put", "--as", "GAMES/PLAY.COM", "dos.d88", "new.d88", "out/GAMES/PLAY.COM"});
  EXPECT_EQ(inner.status, 1) << inner.err;
  EXPECT_FALSE(stdfs::exists(at / "new.d88"));
}

// A text got with --text and put back as it was is the file again, to its
// size in bytes: what follows its end mark (zeros or old bytes) stays.
TEST(Fat12Test, ATextPutBackAsGotIsTheFileAgain) {
  d88test::ScratchDir dir;
  const stdfs::path at = dir.path();
  const Bytes text = {'A', '\r', '\n', 0x1A};
  Bytes zeros(100, 0);
  std::copy(text.begin(), text.end(), zeros.begin());
  Bytes old(3000, 'x');
  std::copy(text.begin(), text.end(), old.begin());
  old[0] = 'B';
  d88sample::WriteFile(at / "dos.d88",
                       d88sample::Fat12Disk(kPc98, {{"ZEROS   TXT", "", 0x20, zeros, {}},
                                                    {"OLD     TXT", "", 0x20, old, {}}})
                           .Build());
  const auto fs = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "d88fs");
    d88test::ToolResult result = d88test::RunProgram(d88test::FsPath(), args, at);
    std::erase(result.err, '\r');
    return result;
  };
  stdfs::create_directory(at / "out");
  ASSERT_EQ(fs({"get", "--text", "-C", "out", "dos.d88"}).status, 0);
  const d88test::ToolResult back =
      fs({"put", "--text", "dos.d88", "new.d88", "out/ZEROS.TXT", "out/OLD.TXT"});
  EXPECT_EQ(back.status, 1);
  EXPECT_EQ(back.err, "d88fs: nothing to put: every file reads as dos.d88 holds it\n");
}

}  // namespace

namespace {

// A full folder grows by a cluster, as DOS grows it.
TEST(Fat12Test, AFullFolderGrowsByACluster) {
  std::vector<Fat12File> files = {{"DIR        ", "", fat12::kAttrDirectory, {}, {}, false}};
  for (int i = 0; i < 30; ++i) {  // with "." and "..", the 32 entries of one 1 KB cluster
    std::string name = "E";
    name += std::to_string(i);
    name.resize(11, ' ');
    files.push_back(
        {name, "DIR", fat12::kAttrArchive, Pattern(10, static_cast<uint8_t>(i)), {}, false});
  }
  const Bytes container = d88sample::Fat12Disk(kPc98, files).Build();
  std::unique_ptr<Opened> opened;
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(Open(container, &volume, &opened).ok());
  std::unique_ptr<fs::Editor> editor = volume->Edit(*opened->image, false);
  fs::Done done;
  ASSERT_TRUE(editor->Put(Stored("DIR/LAST.TXT"), Pattern(2000, 9), "", &done).ok());
  std::unique_ptr<Opened> reopened;
  std::unique_ptr<fs::Volume> now;
  ASSERT_TRUE(Open(Written(container, *editor), &now, &reopened).ok());
  EXPECT_EQ(now->Find(Stored("DIR"))->chain.size(), 2u);
  EXPECT_EQ(now->Read(*reopened->image, *now->Find(Stored("DIR/LAST.TXT")), 0).bytes,
            Pattern(2000, 9));
  EXPECT_EQ(now->Files(), 31);
  EXPECT_EQ(now->FreeClusters(), volume->FreeClusters() - 3);  // the folder's one, the file's two
}

}  // namespace

// Hu-BASIC disks made by the builder, in each layout: read through the
// volume, named both ways, edited in memory and written back, damaged on
// purpose, and run through d88fs as a user runs it.
#include "fs/hu/hu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "fs/file_systems.h"
#include "fs/hu/hu_edit.h"
#include "fs/hu/hu_names.h"
#include "sample/fat8_builder.h"
#include "sample/hu_builder.h"
#include "sample/image_builder.h"
#include "testing/run_tool.h"

namespace {

using d88sample::Bytes;
using d88sample::HuFile;

// These references are picked by position, so they depend on the order of hu::kLayouts. Index 2
// must stay the layout named "Sharp X1 2D", because the tests below write its name, its 80
// clusters and its sector places into the text they expect.
const hu::Layout& k2HD = hu::kLayouts[0];
const hu::Layout& k2D = hu::kLayouts[2];

// Copies the characters one for one and adds no terminator, so a trailing 0x1A end mark stays the
// last byte.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Byte i is i * 131 + seed, cut to 8 bits: seed 1 gives 1, 132, then 7 (263 - 256). Two seeds
// differ at each index, so a read that returns another file's bytes cannot pass for the right one.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + seed);
  return bytes;
}

// Pads with spaces to the full stored name and cuts what is longer. The extension starts at byte
// 13, so "HELLO        BAS" needs its eight inner spaces, while "NEW" alone becomes a name with a
// blank extension.
hu::Name NameOf(const std::string& stored) {
  hu::Name name;
  name.fill(' ');
  std::copy_n(stored.begin(), std::min(stored.size(), name.size()), name.begin());
  return name;
}

// A container in memory, its first disk current.
struct Opened {
  // The disk is selected here because hu::ReadVolume and hu::ReadFile are handed only the image.
  // The source points into this object's own copy of the container, so the caller's bytes may go
  // away afterwards.
  explicit Opened(const Bytes& container) : bytes(container), source(bytes.data(), bytes.size()) {
    image->Open(source);
    image->SelectDisk(0);
  }
  // Must stay declared before source: members are initialised in declaration order, and source
  // takes the address and size of this buffer.
  Bytes bytes;
  d88::MemorySource source;
  // Built by its default initialiser before the constructor's body runs, which is what lets the
  // body open it. The unique_ptr also makes the struct impossible to copy, so no copy can be left
  // with a source that points at another object's bytes.
  std::unique_ptr<d88::D88Image> image = std::make_unique<d88::D88Image>();
};

// The container that `editor`'s writes make of `opened`'s.
Bytes Applied(const hu::Editor& editor, Opened& opened) {
  std::vector<fs::SectorWrite> writes;
  // EXPECT rather than ASSERT, since a fatal assertion can only return from a function that
  // returns void.
  EXPECT_TRUE(editor.Writes(opened.source, &writes).ok());
  // The writes go onto a copy, so the opened image stays as it was and a test can compare against
  // it or start another editor from it.
  Bytes made = opened.bytes;
  for (const fs::SectorWrite& write : writes) {
    // The position is a byte offset into the whole container, not into a sector or track, so the
    // bytes go straight over the old ones and the length does not change.
    std::copy(write.bytes.begin(), write.bytes.end(), made.begin() + write.where.position);
  }
  return made;
}

// Reads the image's current disk and expects it to be accepted. A refusal fails the test with its
// reason but still returns the volume, so callers go on and may fail again on what they look up.
hu::Volume Read(Opened& opened) {
  hu::Volume volume;
  const sys::Status why = hu::ReadVolume(*opened.image, &volume);
  EXPECT_TRUE(why.ok()) << why.message;
  return volume;
}

// Looks among the root's files only, since no folder is passed to Find. The result is nullptr
// where no such entry is found, so a test that can't be sure of the file asserts on it before
// following the pointer.
const hu::Entry* Named(const hu::Volume& volume, const std::string& stored) {
  return volume.Find(NameOf(stored));
}

TEST(HuTest, TheSampleReadsAsItsEntriesRecordIt) {
  Opened opened(d88sample::HuSampleDisk().Build());
  const hu::Volume volume = Read(opened);
  EXPECT_STREQ(volume.layout->name, "Sharp X1 2D");
  // Four files in the root and INNER in the subdirectory. Neither the GAMES directory itself nor
  // the deleted OLD.BAS is counted.
  EXPECT_EQ(volume.Files(), 5);
  EXPECT_TRUE(volume.notes.empty());

  const hu::Entry* hello = Named(volume, "HELLO        BAS");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->Size(), 0);
  // Recorded as 0 bytes long: read to its end mark, which it keeps.
  const std::string letter = "10 PRINT \"HELLO, X1\"\r20 GOTO 10\r\x1A";
  EXPECT_EQ(hu::ReadFile(*opened.image, volume, *hello).bytes, Text(letter));
  // Size() is what the entry records, 0 here, while bytes is the length found by reading: 21 for
  // the first line, 11 for the second and 1 for the mark make 33.
  EXPECT_EQ(hello->bytes, static_cast<int64_t>(letter.size()));
  // Two decimal digits to a byte for year, day, hour and minute, and the month in the high digit
  // of the second byte: 0x86, 4, 0x21, 0x12, 0x34 is 1986-04-21 12:34.
  EXPECT_EQ(hello->Date().bytes, (std::array<uint8_t, 5>{0x86, 0x43, 0x21, 0x12, 0x34}));

  const hu::Entry* game = Named(volume, "GAME         BIN");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->Load(), 0x3000);
  EXPECT_EQ(game->Exec(), 0x3000);
  const hu::FileRead read = hu::ReadFile(*opened.image, volume, *game);
  EXPECT_TRUE(read.whole);
  EXPECT_EQ(read.bytes.size(), 700u);
  // 700 bytes fill two sectors of 256 and 188 bytes of a third. The read lists just the sectors it
  // needed, not all 16 of the cluster.
  EXPECT_EQ(read.sectors.size(), 3u);

  const hu::Entry* big = Named(volume, "\xC3\xBD\xC4          DAT");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->chain, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(big->lastSectors, 4);  // 5,000 bytes: 16 sectors, then 4
  EXPECT_EQ(hu::ReadFile(*opened.image, volume, *big).bytes.size(), 5000u);

  // The subdirectory's file, after the entry that holds it.
  const auto inner = std::find_if(volume.entries.begin(), volume.entries.end(),
                                  [](const hu::Entry& e) { return e.folder == "GAMES"; });
  ASSERT_NE(inner, volume.entries.end());
  EXPECT_EQ(hu::HostName(inner->Name()), "INNER.BIN");
  EXPECT_EQ(hu::ReadFile(*opened.image, volume, *inner).bytes, Text("INSIDE"));
  EXPECT_EQ(inner->Load(), 0x8000);
  EXPECT_EQ(volume.Find(inner->Name()), nullptr);  // not a root file
}

// Runs each layout through fs::OpenVolume, which has to find both the file system and the layout
// by itself, and so covers the generic view of the volume as well as the Hu-BASIC one.
TEST(HuTest, EachLayoutIsFoundByTheTableAndReadsItsFiles) {
  for (const hu::Layout& layout : hu::kLayouts) {
    SCOPED_TRACE(layout.name);
    const Bytes data = Pattern(40000, 7);
    // Its last cluster, past 127 where the FAT's second sector holds it.
    const int last = layout.clusters - 1;
    // A HuFile is filled by position. After the bytes come the size to record ({} records the real
    // one), the load and execution addresses, a field left empty here, the chain ({} lets the
    // builder choose), whether it is deleted, and the index in this list of the directory that
    // holds it, -1 for the root.
    d88sample::Disk disk = d88sample::HuDisk(
        layout,
        {{"FAR          BIN", hu::kModeBinary, Pattern(300, 1), {}, 0, 0, {}, {last}, false, -1},
         {"LONG         BIN", hu::kModeBinary, data, {}, 0, 0, {}, {}, false, -1}});
    // The second pass puts 0x30 in the container's media byte whatever the layout is, and expects
    // the same result, so detection must not hang on that byte.
    for (const uint8_t media : {layout.mediaType, static_cast<uint8_t>(0x30)}) {
      disk.mediaType = media;
      Opened opened(disk.Build());
      std::unique_ptr<fs::Volume> volume;
      const sys::Status why = fs::OpenVolume(*opened.image, &volume);
      ASSERT_TRUE(why.ok()) << why.message;
      EXPECT_STREQ(volume->System().name, "hu");
      EXPECT_STREQ(volume->Layout(), layout.name);
      EXPECT_EQ(volume->Clusters(), layout.clusters);
      ASSERT_EQ(volume->Files(), 2);
      const fs::Entry& far = volume->Entries()[0];
      EXPECT_EQ(far.chain, std::vector<int32_t>{last});
      EXPECT_EQ(volume->Read(*opened.image, far, 0).bytes, Pattern(300, 1));
      const fs::Entry& longer = volume->Entries()[1];
      EXPECT_EQ(longer.size, 40000);
      // At 4,096 bytes to a cluster, nine clusters hold 36,864 bytes, so 40,000 need a tenth.
      EXPECT_EQ(longer.chain.size(), 10u);
      EXPECT_EQ(volume->Read(*opened.image, longer, 0).bytes, data);
      // The 11 are FAR's single cluster and LONG's ten. The reserved clusters are in use too, so
      // they come off the total as well.
      EXPECT_EQ(volume->FreeClusters(), layout.clusters - layout.reserved - 11);
    }
  }
}

// A host name has to work as a file name on the host and still lead back to the exact stored
// bytes. Bytes that would spoil either are written as % and two hex digits: the C of the device
// name CON, a dot inside the name part, a leading space, a control byte, and % itself.
TEST(HuTest, NamesGoToTheHostAndBack) {
  const struct {
    const char* stored;  // 16 bytes
    const char* host;
  } cases[] = {
      {"HELLO        BAS", "HELLO.BAS"},
      {"README          ", "README"},
      {"a long name  txt", "a long name.txt"},
      {"\xC3\xBD\xC4          DAT", "\uff83\uff7d\uff84.DAT"},
      {"\x8A\xBF\x8E\x9A         TXT", "\u6f22\u5b57.TXT"},
      {"CON             ", "%43ON"},
      {"A.B             ", "A%2EB"},
      {" LEAD           ", "%20LEAD"},
      {"                ", "%20"},
      {"\x8A             ", "%8A"},          // a lead byte with no trail
      {"\x01\x7F%          ", "%01%7F%25"},  // controls and the escape
      {"\xFD\xFE\xFF          ", "%FD%FE%FF"},
  };
  // Each name is checked in both directions. The way back compares all 16 bytes, so the padding
  // must be restored too, and a wholly blank name must survive as "%20".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const hu::Name stored = NameOf(c.stored);
    EXPECT_EQ(hu::HostName(stored), c.host);
    hu::Name back;
    ASSERT_TRUE(hu::StoredName(c.host, &back).ok());
    EXPECT_EQ(back, stored);
  }
  // The limits count stored bytes, not characters. Seven kanji are only seven characters but take
  // two bytes each in Shift-JIS, 14 in all, one more than the name part holds.
  const struct {
    const char* host;
    const char* why;
  } refused[] = {
      {"FOURTEENCHARSX", "longer than the disk's 13 bytes of name"},
      {"A.TEXT", "longer than the disk's 3 bytes of extension"},
      {"\u6f22\u5b57\u6f22\u5b57\u6f22\u5b57\u6f22", "longer than the disk's 13 bytes of name"},
      {"A.B.C", "more than one dot"},
      {".BAS", "no name before the dot"},
      {"%4", "a % that no two hex digits follow"},
      {"\u20ac", "a character that Shift-JIS lacks"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.host);
    hu::Name stored;
    const sys::Status why = hu::StoredName(c.host, &stored);
    EXPECT_EQ(why.kind, sys::Status::Kind::kRefused);
    EXPECT_EQ(why.message, c.why);
  }
}

TEST(HuTest, AStampIsADateWhereItsDigitsMakeOne) {
  // The month is one hex digit, so 0xC0 is December and 0xD0 is no month; the other fields are
  // pairs of decimal digits. The two-digit year covers two centuries: 86 is 1986, while 05 is 2005
  // and 79 is 2079. The last three rows go one past the largest day, hour and minute.
  const struct {
    std::array<uint8_t, 5> bytes;
    bool date;
    hu::Civil civil;
  } cases[] = {
      {{0x86, 0x43, 0x21, 0x12, 0x34}, true, {1986, 4, 21, 12, 34}},
      {{0x05, 0xC0, 0x31, 0x23, 0x59}, true, {2005, 12, 31, 23, 59}},
      {{0x79, 0x16, 0x01, 0x00, 0x00}, true, {2079, 1, 1, 0, 0}},
      {{0x00, 0x00, 0x00, 0x00, 0x00}, false, {}},  // none kept
      {{0x8A, 0x40, 0x01, 0x00, 0x00}, false, {}},  // a digit past 9
      {{0x86, 0xD0, 0x01, 0x00, 0x00}, false, {}},  // month 13
      {{0x86, 0x40, 0x32, 0x00, 0x00}, false, {}},
      {{0x86, 0x40, 0x01, 0x24, 0x00}, false, {}},
      {{0x86, 0x40, 0x01, 0x00, 0x60}, false, {}},
  };
  for (const auto& c : cases) {
    hu::Civil civil{};
    EXPECT_EQ(hu::CivilOf({c.bytes}, &civil), c.date);
    // The fields are compared only where the bytes make a date; for the other rows the return
    // value is all that is checked.
    if (!c.date) continue;
    EXPECT_EQ(civil.year, c.civil.year);
    EXPECT_EQ(civil.month, c.civil.month);
    EXPECT_EQ(civil.day, c.civil.day);
    EXPECT_EQ(civil.hour, c.civil.hour);
    EXPECT_EQ(civil.minute, c.civil.minute);
  }
}

// Through the row: a new file gets the time it is given, with its weekday;
// a replaced one keeps its own; none is given as zeros.
TEST(HuTest, ANewFileGetsTheTimeItIsGiven) {
  // Three puts go through one editor and are checked together after a single write: a new file
  // with a time, a replaced file that was offered the same time, and a new file offered none.
  Opened opened(d88sample::HuSampleDisk().Build());
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(fs::OpenVolume(*opened.image, &volume).ok());
  std::unique_ptr<fs::Editor> editor = volume->Edit(*opened.image, false);
  fs::Done done;
  fs::DateTime when;
  when.present = when.possible = true;
  when.year = 1999;
  when.month = 12;
  when.day = 31;
  when.hour = 23;
  when.minute = 59;
  editor->NextNewFileTime(when);
  ASSERT_TRUE(editor->Put(std::string("NEW             "), Text("x"), "binary", &done).ok());
  editor->NextNewFileTime(when);
  ASSERT_TRUE(editor->Put(std::string("GAME         BIN"), Text("y"), "", &done).ok());
  // A default DateTime stands for no time known. The new entry's five stamp bytes then stay zero,
  // which reads back as a stamp that is not present.
  editor->NextNewFileTime({});
  ASSERT_TRUE(editor->Put(std::string("UNDATED         "), Text("z"), "binary", &done).ok());
  // Only the bytes of this one are used, as a buffer to patch. Its image was opened before the
  // patch, so the result is opened afresh below as made.
  Opened after(Bytes(opened.bytes));
  {
    // Applied takes a hu::Editor, and this editor is the generic fs::Editor, so the same patching
    // is written out here.
    std::vector<fs::SectorWrite> writes;
    ASSERT_TRUE(editor->Writes(opened.source, &writes).ok());
    for (const fs::SectorWrite& write : writes) {
      std::copy(write.bytes.begin(), write.bytes.end(), after.bytes.begin() + write.where.position);
    }
  }
  Opened made(after.bytes);
  const hu::Volume now = Read(made);
  // 1999-12-31 was a Friday: weekday 5 beside month 12.
  EXPECT_EQ(Named(now, "NEW")->Date().bytes,
            (std::array<uint8_t, 5>{0x99, 0xC5, 0x31, 0x23, 0x59}));
  EXPECT_EQ(Named(now, "GAME         BIN")->Date().bytes,
            (std::array<uint8_t, 5>{0x86, 0x43, 0x21, 0x12, 0x34}));
  EXPECT_EQ(Named(now, "UNDATED")->Date().bytes, (std::array<uint8_t, 5>{}));
  std::unique_ptr<fs::Volume> reread;
  ASSERT_TRUE(fs::OpenVolume(*made.image, &reread).ok());
  const fs::Entry* dated = reread->Find(std::string("NEW             "));
  ASSERT_NE(dated, nullptr);
  // The stamp's five bytes end at the minute, so the seconds always print as 00 whatever time was
  // given.
  EXPECT_EQ(fs::DateTimeText(dated->stamp), "1999-12-31 23:59:00");
  EXPECT_FALSE(reread->Find(std::string("UNDATED         "))->stamp.present);
}

// Two files on a 2D disk: A.BIN in clusters 0x02-0x04, B.BIN in 0x05.
d88sample::Disk TwoFiles() {
  // 9,000 bytes take two full clusters (8,192) and 808 bytes of a third, which is four sectors
  // there. 100 bytes take one sector of one cluster. A.BIN is root slot 0 and B.BIN slot 1, which
  // the damage below relies on.
  return d88sample::HuDisk(
      k2D, {{"A            BIN", hu::kModeBinary, Pattern(9000, 1), {}, 0, 0, {}, {}, false, -1},
            {"B            BIN", hu::kModeBinary, Pattern(100, 2), {}, 0, 0, {}, {}, false, -1}});
}

// The FAT's low and high parts of cluster k, and the root entry of slot s.
uint8_t& Low(d88sample::Disk& disk, int k) {
  // Returns a reference into the disk description, so an assignment changes the FAT that Build
  // will write. It must therefore be used before Build.
  return d88sample::HuSector(k2D, disk, k2D.fatSector)[static_cast<size_t>(k)];
}
uint8_t& High(d88sample::Disk& disk, int k) {
  // The high part lies 128 bytes after the low one and counts in steps of 128. With a low part of
  // 4 and a high part of 1, cluster 3 leads to 4 + 128 = 132, the 0x84 that the damage table
  // expects.
  return d88sample::HuSector(k2D, disk, k2D.fatSector)[static_cast<size_t>(128 + k)];
}
uint8_t* RootEntry(d88sample::Disk& disk, int slot) {
  // A 256-byte sector holds eight entries of 32 bytes: slot 9 is in the directory's second sector
  // at byte 32. Within an entry the tests below write byte 0 (the mode, or 0xFF for the
  // directory's end), 0x12 and 0x13 (the size) and 0x1E (the first cluster).
  return d88sample::HuSector(k2D, disk, k2D.directorySector + slot / 8).data() + slot % 8 * 32;
}

// Two outcomes are told apart. Damage to a chain or an entry becomes that entry's problem and the
// disk still opens, while a reserved cluster not marked in use, or a missing FAT sector, directory
// sector or last track, means the disk is refused as a whole.
TEST(HuTest, DamageIsTheEntrysOrSaysWhyTheDiskIsNone) {
  // Each row changes one thing on the disk of TwoFiles, where A.BIN's chain is 2, 3, 4 and B.BIN's
  // is 5. In the loop row the chain runs 2, 3, 4 and back to 2. In the cross-link row B.BIN runs
  // 5, 3, 4, so both files are told of clusters 3 and 4.
  const struct Case {
    const char* what;
    void (*damage)(d88sample::Disk&);
    const char* refused;  // why the disk is none; nullptr where it opens
    const char* a;        // A.BIN's problem
    // An empty string means the entry is found and has no problem. In a row that opens, nullptr
    // means the entry must not be found at all, as when the directory now ends before it.
    const char* b;        // B.BIN's problem
    // Damaged files still count: the number drops to 1 only where the directory's end hides B.BIN.
    int files;
  } cases[] = {
      {"whole", [](d88sample::Disk&) {}, nullptr, "", "", 2},
      {"loop", [](d88sample::Disk& d) { Low(d, 4) = 0x02; }, nullptr,
       "its chain loops back to cluster 0x02", "", 2},
      {"cross-link", [](d88sample::Disk& d) { Low(d, 5) = 0x03; }, nullptr,
       "it shares clusters 0x03, 0x04 with B.BIN", "it shares clusters 0x03, 0x04 with A.BIN", 2},
      {"out of range", [](d88sample::Disk& d) { Low(d, 3) = 0x7F; }, nullptr,
       "its chain leads to cluster 0x7F, outside the disk", "", 2},
      {"high part out of range", [](d88sample::Disk& d) { High(d, 3) = 0x01; }, nullptr,
       "its chain leads to cluster 0x84, outside the disk", "", 2},
      {"no FAT value", [](d88sample::Disk& d) { Low(d, 3) = 0xE5; }, nullptr,
       "its chain leads to cluster 0x03, whose FAT value 0xE5 is none", "", 2},
      {"stale: first cluster free", [](d88sample::Disk& d) { Low(d, 5) = 0x00; }, nullptr, "",
       "its chain leads to cluster 0x05, which the FAT marks free", 2},
      {"first cluster reserved", [](d88sample::Disk& d) { RootEntry(d, 1)[0x1E] = 0x01; }, nullptr,
       "", "its chain leads to cluster 0x01, which holds the FAT and the directory", 2},
      {"first cluster no number", [](d88sample::Disk& d) { RootEntry(d, 1)[0x1E] = 0x85; }, nullptr,
       "", "its first cluster's bytes hold no cluster number", 2},
      {"size past the chain",
       [](d88sample::Disk& d) {
         // The size is stored low byte first: 0x88 and then 0x13 make 0x1388, which is 5,000,
         // against the 256 bytes that B.BIN's one sector holds.
         RootEntry(d, 1)[0x12] = 0x88;
         RootEntry(d, 1)[0x13] = 0x13;
       },
       nullptr, "", "it records 5000 bytes, and its chain holds 256", 2},
      {"entries after the end", [](d88sample::Disk& d) { RootEntry(d, 1)[0] = 0xFF; }, nullptr, "",
       nullptr, 1},
      {"reserved cluster free", [](d88sample::Disk& d) { Low(d, 1) = 0x00; },
       "its FAT does not mark reserved cluster 0x01 in use (it holds 0x00)", nullptr, nullptr, 0},
      {"a FAT of another system", [](d88sample::Disk& d) { Low(d, 0) = 0xFE; },
       "its FAT does not mark reserved cluster 0x00 in use (it holds 0xFE)", nullptr, nullptr, 0},
      {"no FAT sector", [](d88sample::Disk& d) { d.tracks[0][14].r = 40; },
       "its FAT lacks logical sector 14 (track 0 (C 0 H 0 R 15))", nullptr, nullptr, 0},
      {"no directory sector", [](d88sample::Disk& d) { d.tracks[1][3].r = 40; },
       "its directory lacks logical sector 19 (track 1 (C 0 H 1 R 4))", nullptr, nullptr, 0},
      {"no last track", [](d88sample::Disk& d) { d.tracks[79].clear(); },
       "it lacks track 79, where a Sharp X1 2D disk's last cluster lies", nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d88sample::Disk disk = TwoFiles();
    c.damage(disk);
    Opened opened(disk.Build());
    hu::Volume volume;
    const sys::Status why = hu::ReadVolume(*opened.image, &volume);
    if (c.refused != nullptr) {
      EXPECT_EQ(why.kind, sys::Status::Kind::kRefused);
      EXPECT_EQ(why.message, c.refused);
      // A refused disk has no entries to look at, so the rest of the loop applies only to rows
      // that open.
      continue;
    }
    ASSERT_TRUE(why.ok()) << why.message;
    EXPECT_EQ(volume.Files(), c.files);
    const hu::Entry* a = Named(volume, "A            BIN");
    const hu::Entry* b = Named(volume, "B            BIN");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->problem, c.a);
    if (c.b == nullptr) {
      EXPECT_EQ(b, nullptr);
    } else {
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->problem, c.b);
    }
    // Every read is bounded by its chain, whatever the damage.
    for (const hu::Entry& entry : volume.entries) {
      // In the row that records 5,000 bytes for B.BIN, for example, the read may return no more
      // than the 256 its chain holds.
      EXPECT_LE(static_cast<int64_t>(hu::ReadFile(*opened.image, volume, entry).bytes.size()),
                hu::ChainBytes(entry.chain.size(), entry.lastSectors));
    }
  }
}

// A directory whose chain is damaged is read all the same: the file in it
// stays in sight, so a root file that shares its cluster is seen to, and
// neither its removal nor its replacement frees or rewrites that cluster;
// a new file takes a cluster that no chain names.
TEST(HuTest, TheFilesOfADamagedDirectoryKeepTheirClusters) {
  // DIR lies in cluster 5 and holds X.BIN, whose cluster 6 is also named by Y.BIN in the root. The
  // first row marks cluster 5 itself free; the second makes the chain run on from 5 into the free
  // cluster 0x14.
  const struct {
    const char* what;
    uint8_t next;   // the FAT's low part of DIR's cluster
    int32_t stray;  // the cluster the FAT marks free that DIR's chain leads to
    std::string problem;
  } cases[] = {
      {"first cluster free", 0x00, 5, "its chain leads to cluster 0x05, which the FAT marks free"},
      {"chain into a free cluster", 0x14, 0x14,
       "its chain leads to cluster 0x14, which the FAT marks free"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88sample::Disk disk = d88sample::HuDisk(
        k2D,
        {{"DIR", hu::kModeDirectory, {}, {}, 0, 0, {}, {5}, false, -1},
         {"X            BIN", hu::kModeBinary, Pattern(400, 1), {}, 0, 0, {}, {6}, false, 0},
         {"Y            BIN", hu::kModeBinary, Pattern(400, 2), {}, 0, 0, {}, {6}, false, -1}});
    // Done after the builder has laid the directory's entries into cluster 5, so X.BIN's entry is
    // still there to be read through the damaged chain.
    Low(disk, 5) = c.next;
    Opened opened(disk.Build());
    std::unique_ptr<fs::Volume> volume;
    ASSERT_TRUE(fs::OpenVolume(*opened.image, &volume).ok());
    fs::StoredName x;
    fs::StoredName y;
    ASSERT_TRUE(volume->System().storedName("DIR/X.BIN", &x).ok());
    ASSERT_TRUE(volume->System().storedName("Y.BIN", &y).ok());
    ASSERT_NE(volume->Find(x), nullptr);
    ASSERT_NE(volume->Find(y), nullptr);
    EXPECT_EQ(volume->Find(y)->problem, "it shares cluster 0x06 with DIR/X.BIN");
    std::unique_ptr<fs::Editor> editor = volume->Edit(*opened.image, false);
    fs::Done done;
    const std::string damaged = "it is damaged on the disk (it shares cluster 0x06 with DIR/X.BIN)";
    // Removing Y.BIN would free cluster 6, and replacing it would rewrite it. Both would harm
    // X.BIN, so both are refused for the same reason.
    EXPECT_EQ(editor->Remove(y, &done).message, damaged);
    EXPECT_EQ(editor->Put(y, Pattern(300, 3), "", &done).message, damaged);
    // X.BIN is turned down for its folder rather than for the shared cluster: nothing may be put
    // into a directory whose own chain is damaged.
    EXPECT_EQ(editor->Put(x, Pattern(300, 3), "", &done).message,
              "no such folder on the disk, or one that cannot be read");
    fs::StoredName added;
    ASSERT_TRUE(volume->System().storedName("NEW.BIN", &added).ok());
    ASSERT_TRUE(editor->Put(added, Pattern(300, 3), "binary", &done).ok());
    // Clusters 0 and 1 are reserved, so 2 is the lowest one that no chain names.
    EXPECT_EQ(done.chain, std::vector<int32_t>{2});
    // A file of 15 clusters takes none that DIR's chain leads to: it may
    // still hold DIR's entries.
    std::unique_ptr<fs::Editor> adding = volume->Edit(*opened.image, false);
    // 15 clusters are 61,440 bytes; a 16th would pass the 65,535 that a binary entry can record.
    // Simply taking the lowest clusters the FAT calls free would run 2, 3, 4 and then 5 in the
    // first row, and overwrite DIR's entries.
    const sys::Status big = adding->Put(added, Pattern(15 * 4096, 3), "binary", &done);
    ASSERT_TRUE(big.ok()) << big.message;
    EXPECT_EQ(std::count(done.chain.begin(), done.chain.end(), c.stray), 0);
  }
}

// A sector missing from the middle of a file: every other one is read, the
// missing one filled, and the file is not whole; a flagged one is read as
// the image holds it, and said.
TEST(HuTest, AMissingOrFlaggedSectorIsFilledOrSaidAndTheRestRead) {
  d88sample::Disk disk = TwoFiles();
  // Cluster 2 holds the file's first 16 sectors, so the 18th is the second sector of cluster 3. It
  // is number 17 counted from 0, which is why the expected bytes are filled from 17 * 256.
  const disk::SectorPlace gone = hu::PlaceOf(k2D, 3 * 16 + 1);  // A.BIN's 18th sector
  // Renumbering the sector to 40 takes it away as far as a lookup by number goes, while the track
  // keeps its count of sectors. The index is r - 1 because sector numbers start at 1 and the
  // builder lays them in order.
  disk.tracks[gone.track][static_cast<size_t>(gone.r - 1)].r = 40;
  const disk::SectorPlace flagged = hu::PlaceOf(k2D, 5 * 16);  // B.BIN's only sector
  disk.tracks[flagged.track][static_cast<size_t>(flagged.r - 1)].deleted = 0x10;
  Opened opened(disk.Build());
  const hu::Volume volume = Read(opened);
  // The last argument is the byte that stands in for what cannot be read. 0xEE shows up in the
  // expected data, and the length stays 9,000, so the bytes after the gap keep their offsets.
  const hu::FileRead a =
      hu::ReadFile(*opened.image, volume, *Named(volume, "A            BIN"), 0xEE);
  EXPECT_FALSE(a.whole);
  Bytes expected = Pattern(9000, 1);
  std::fill_n(expected.begin() + 17 * 256, 256, 0xEE);
  EXPECT_EQ(a.bytes, expected);
  EXPECT_EQ(a.filled, std::vector<disk::SectorPlace>{gone});
  EXPECT_EQ(a.missing, "sector " + disk::ToString(gone) + " is missing");
  const hu::FileRead b = hu::ReadFile(*opened.image, volume, *Named(volume, "B            BIN"));
  // Not whole although all 100 bytes are there: one flagged sector is enough, so a caller can't
  // take the content as sound from its length alone.
  EXPECT_FALSE(b.whole);
  EXPECT_EQ(b.bytes, Pattern(100, 2));
  ASSERT_EQ(b.flagged.size(), 1u);
  EXPECT_EQ(b.flagged[0].place, flagged);
  // Neither is replaced from sectors the image lacks or flags.
  hu::Editor editor(*opened.image, volume, false);
  hu::Done done;
  EXPECT_EQ(editor.Put(NameOf("A            BIN"), Pattern(9000, 3), -1, &done).message,
            "cluster 0x03 lacks its sector 2 on the image, or it is flagged");
}

TEST(HuTest, ADirectoryThatHoldsItselfOrLiesOutsideIsItsEntrysProblem) {
  // The last number is the index of the holding directory in this list: X and SELF lie in D, which
  // is entry 0. D gets cluster 2, the first the builder hands out, and SELF takes the second slot
  // there.
  const std::vector<HuFile> files = {
      {"D", hu::kModeDirectory, {}, {}, 0, 0, {}, {}, false, -1},
      {"FAR", hu::kModeDirectory, {}, {}, 0, 0, {}, {}, false, -1},
      {"X            BIN", hu::kModeBinary, Text("X"), {}, 0, 0, {}, {}, false, 0},
      {"SELF", hu::kModeDirectory, {}, {}, 0, 0, {}, {}, false, 0},
  };
  d88sample::Disk disk = d88sample::HuDisk(k2D, files);
  // SELF points back at D's own cluster, FAR outside the disk.
  uint8_t* self = d88sample::HuSector(k2D, disk, 2 * 16).data() + 32;
  // Following this entry would lead into D again and from there to SELF without end. The reader
  // has to remember which clusters it has read as directories and stop at a repeat.
  self[0x1E] = 0x02;
  // 0x70 is 112, past the disk's 80 clusters, so there is nothing to descend into.
  RootEntry(disk, 1)[0x1E] = 0x70;
  Opened opened(disk.Build());
  const hu::Volume volume = Read(opened);
  // A directory's entries come directly after it and before the next entry of its parent: D, X,
  // SELF, then FAR. A total of four also shows that D was not read a second time through SELF.
  ASSERT_EQ(volume.entries.size(), 4u);
  // D itself has no problem; the loop is charged to the entry that points back.
  EXPECT_EQ(volume.entries[0].problem, "");
  EXPECT_EQ(volume.entries[1].folder, "D");
  EXPECT_EQ(volume.entries[2].folder, "D");
  EXPECT_EQ(volume.entries[2].problem,
            "its cluster 0x02 holds a directory already read (one that holds it, or itself)");
  EXPECT_EQ(volume.entries[3].problem, "its chain leads to cluster 0x70, outside the disk");
}

// A flagged FAT or directory sector is said by ls, and an edit that would
// rewrite it is refused unless --rewrite-flagged, which clears its flag in
// the record it writes.
TEST(HuTest, AFlaggedFatOrDirectorySectorIsRewrittenOnlyWhenAsked) {
  // The index is one less than the sector number, so index 14 on track 0 is R 15. Removing B.BIN
  // has to free its cluster in the FAT and change its directory entry, so a flag on either sector
  // stands in the way.
  const struct {
    int32_t track, index;
    const char* name;
  } cases[] = {{0, 14, "FAT sector track 0 (C 0 H 0 R 15)"},
               {1, 0, "directory sector track 1 (C 0 H 1 R 1)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d88sample::Disk disk = TwoFiles();
    disk.tracks[c.track][c.index].status = disk::kStatusDataCrcError;
    d88test::ScratchDir dir;
    d88sample::WriteFile(dir.path() / "hu.d88", disk.Build());
    // Puts the program's name in front as the first argument and runs in the scratch directory, so
    // the relative file names land there. Carriage returns are dropped so that the expected text
    // holds where lines end in CR LF.
    const auto fs = [&](std::vector<std::string> args) {
      args.insert(args.begin(), "d88fs");
      d88test::ToolResult result = d88test::RunProgram(d88test::FsPath(), args, dir.path());
      std::erase(result.out, '\r');
      std::erase(result.err, '\r');
      return result;
    };
    const std::string name = c.name;
    const d88test::ToolResult ls = fs({"ls", "hu.d88"});
    EXPECT_NE(ls.out.find("  note: " + name +
                          " is flagged (data CRC error); read as the image holds it\n"),
              std::string::npos)
        << ls.out;
    const d88test::ToolResult refused = fs({"rm", "hu.d88", "new.d88", "B.BIN"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "d88fs: " + name +
                               " is flagged (data CRC error): the change would rewrite it, "
                               "keeping the flag; nothing was written (--rewrite-flagged writes "
                               "it with its flag cleared)\n");
    // The refusal has to come before the output file is created, not leave a partial one behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.d88"));

    const d88test::ToolResult rm = fs({"rm", "--rewrite-flagged", "hu.d88", "new.d88", "B.BIN"});
    ASSERT_EQ(rm.status, 0) << rm.err;
    EXPECT_NE(rm.out.find("rewrote " + name + " with its flag (data CRC error) cleared\n"),
              std::string::npos)
        << rm.out;
    // Looks at the sector's record in the written container directly, because a listing without
    // the note would not prove that the flag is gone from the image.
    const Bytes made = d88sample::ReadFile(dir.path() / "new.d88");
    d88::MemorySource source(made.data(), made.size());
    const auto reader = std::make_unique<d88::D88Image>();
    ASSERT_TRUE(reader->Open(source) && reader->SelectDisk(0));
    disk::SectorRecord records[16];
    // A 2D track holds 16 sectors, the capacity passed in. Reading fewer would leave some records
    // unfilled, so the count is asserted before one is used.
    ASSERT_EQ(reader->ReadSectorRecords(c.track, records, 16), 16);
    const disk::SectorFlags normal = {0, 0, disk::kStatusNormal};
    EXPECT_EQ(records[c.index].flags, normal);
    EXPECT_EQ(fs({"ls", "new.d88"}).out.find("B.BIN"), std::string::npos);
  }
}

// --load and --exec give the files a put stores their addresses: a new
// file, and a replaced one whose bytes are the same (its entry alone
// changes); a disk that records none refuses them, and a bad one is a
// usage error.
TEST(HuTest, APutGivesTheAddressesAsked) {
  d88test::ScratchDir dir;
  d88sample::WriteFile(dir.path() / "hu.d88", d88sample::HuSampleDisk().Build());
  d88sample::WriteFile(dir.path() / "fat8.d88", d88sample::Fat8Sample());
  d88sample::WriteFile(dir.path() / "NEW.BIN", Bytes(3, 'n'));
  const auto fs = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "d88fs");
    d88test::ToolResult result = d88test::RunProgram(d88test::FsPath(), args, dir.path());
    std::erase(result.out, '\r');
    std::erase(result.err, '\r');
    return result;
  };
  // The address may be given with or without 0x, in upper or lower case; both forms are read as
  // hex.
  ASSERT_EQ(
      fs({"put", "--load", "8000", "--exec", "0x801a", "hu.d88", "one.d88", "NEW.BIN"}).status, 0);
  const std::string listed = fs({"ls", "one.d88"}).out;
  EXPECT_NE(listed.find("load 0x8000  exec 0x801A"), std::string::npos) << listed;
  // Each row starts from one.d88, where NEW.BIN has load 0x8000 and exec 0x801A, or from the FAT8
  // disk. The first changes only exec, so load must stay. The second asks for the address already
  // held, so there is nothing to write.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
    const char* shown;  // in ls of two.d88 where written
  } cases[] = {
      {{"put", "--exec", "9000", "one.d88", "two.d88", "NEW.BIN"},
       0,
       "",
       "load 0x8000  exec 0x9000"},
      {{"put", "--exec", "801A", "one.d88", "two.d88", "NEW.BIN"},
       1,
       "d88fs: nothing to put: every file reads as one.d88 holds it\n",
       nullptr},
      {{"put", "--load", "100", "fat8.d88", "two.d88", "NEW.BIN"},
       1,
       "d88fs: --load: FAT8 records no load or execution address\n",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const d88test::ToolResult put = fs(c.args);
    EXPECT_EQ(put.status, c.status);
    EXPECT_EQ(put.err, c.err);
    if (c.shown != nullptr) {
      EXPECT_NE(fs({"ls", "two.d88"}).out.find(c.shown), std::string::npos);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "two.d88"));
    }
    // Clears the output so that the next row's check for its absence is not met by this row's
    // file. Removing a file that does not exist is not an error.
    std::filesystem::remove(dir.path() / "two.d88");
  }
  // Five hex digits are more than 16 bits hold, "0x" has no digits after it, "zz" is not hex, and
  // "-1" has a sign.
  for (const char* bad : {"12345", "0x", "zz", "-1"}) {
    const d88test::ToolResult usage = fs({"put", "--load", bad, "hu.d88", "two.d88", "NEW.BIN"});
    EXPECT_EQ(usage.status, 1) << bad;
    // Searching backwards from position 0 can only match at the start, so this tests a prefix and
    // leaves the rest of the usage message free to change.
    EXPECT_EQ(usage.err.rfind("d88fs: --load: " + std::string(bad) + " is no address", 0), 0u)
        << usage.err;
  }
}

TEST(HuTest, APutKeepsWhatTheEntryAndTheLastSectorHold) {
  Opened opened(d88sample::HuSampleDisk().Build());
  const hu::Volume volume = Read(opened);
  // A copy of the entry, kept to compare the load address and the stamp with those found after the
  // edit.
  const hu::Entry game = *Named(volume, "GAME         BIN");
  hu::Editor editor(*opened.image, volume, false);
  hu::Done done;
  // Shorter, in the same sector: its bytes past 600 stay as they were.
  ASSERT_TRUE(editor.Put(NameOf("GAME         BIN"), Pattern(600, 9), -1, &done).ok());
  EXPECT_EQ(done.kind, hu::Done::Kind::kReplaced);
  EXPECT_EQ(done.chain, std::vector<int32_t>{3});
  // Text recorded as 0 bytes long goes on recording 0 while it ends at its mark.
  const std::string text = "10 PRINT \"BYE\"\r\x1A";
  ASSERT_TRUE(editor.Put(NameOf("HELLO        BAS"), Text(text), -1, &done).ok());
  // A new file takes the lowest free cluster (0x08 is the subdirectory's
  // file), the directory's end, and zeros past its end.
  ASSERT_TRUE(editor.Put(NameOf("NEW          BIN"), Pattern(10, 3), -1, &done).ok());
  EXPECT_EQ(done.kind, hu::Done::Kind::kAdded);
  // With -1 for the kind, a new file is recorded as ASCII at this level. The bytes are not looked
  // at, for they start 3, 134, 9, and neither is the BIN extension.
  EXPECT_EQ(done.mode, hu::kModeAscii);
  EXPECT_EQ(done.chain, std::vector<int32_t>{9});

  Opened after(Applied(editor, opened));
  const hu::Volume now = Read(after);
  const hu::Entry* put = Named(now, "GAME         BIN");
  ASSERT_NE(put, nullptr);
  EXPECT_EQ(hu::ReadFile(*after.image, now, *put).bytes, Pattern(600, 9));
  EXPECT_EQ(put->Size(), 600);
  EXPECT_EQ(put->Load(), game.Load());
  EXPECT_EQ(put->Date().bytes, game.Date().bytes);
  Bytes was(256);
  Bytes is(256);
  // 600 bytes are two full sectors and 88 bytes of a third, the one at index 2 of cluster 3. From
  // byte 88 on it must match the old image.
  const int32_t last = 3 * 16 + 2;
  hu::ReadLogical(*opened.image, k2D, last, was.data());
  hu::ReadLogical(*after.image, k2D, last, is.data());
  EXPECT_TRUE(std::equal(was.begin() + 88, was.end(), is.begin() + 88));
  const hu::Entry* hello = Named(now, "HELLO        BAS");
  EXPECT_EQ(hello->Size(), 0);
  EXPECT_EQ(hu::ReadFile(*after.image, now, *hello).bytes, Text(text));
  const hu::Entry* added = Named(now, "NEW          BIN");
  ASSERT_NE(added, nullptr);
  // Slots 0 to 5 hold HELLO, GAME, the kana file, the deleted OLD.BAS, the kanji file and GAMES.
  // The new entry goes to the end of the directory, not into the deleted file's slot.
  EXPECT_EQ(added->slot, 6);
  EXPECT_EQ(added->Size(), 10);
  EXPECT_EQ(added->Password(), ' ');
  hu::ReadLogical(*after.image, k2D, 9 * 16, is.data());
  EXPECT_TRUE(std::all_of(is.begin() + 10, is.end(), [](uint8_t b) { return b == 0; }));
}

TEST(HuTest, RefusalsComeBeforeAnythingIsPlanned) {
  const Bytes sample = d88sample::HuSampleDisk().Build();
  // The sample has 71 free clusters, so this fills the disk exactly and the next one is a cluster
  // too big. Being longer than an entry can record, the text is recorded as 0 bytes and reads back
  // only because its last byte is the end mark.
  Bytes text(71 * 4096, 'x');
  text.back() = 0x1A;
  Bytes full(72 * 4096, 'x');
  full.back() = 0x1A;
  // A kind of -1 gives none, and force lifts the read-only mark. It does not lift the refusal to
  // put a file over a directory, as the GAMES row shows.
  const struct Case {
    const char* stored;
    Bytes bytes;
    int kind;
    bool force;
    const char* why;  // nullptr where it is put
  } cases[] = {
      {"BIG          TXT", text, -1, false, nullptr},  // past 65,535 bytes: recorded as 0
      {"BIG          TXT", full, -1, false,
       "it does not fit: it needs 72 clusters, and the disk has 71 clusters for it"},
      {"BIG          BIN", Bytes(70000), hu::kModeBinary, false,
       "it is larger than the 65535 bytes an entry records"},
      {"\x8A\xBF\x8E\x9A         TXT", Text("X"), -1, false,
       "it is read-only on the disk (--force lifts that)"},
      {"\x8A\xBF\x8E\x9A         TXT", Text("X"), -1, true, nullptr},
      {"GAMES", Text("X"), -1, true, "it is a directory on the disk"},
      {"EMPTY        BIN", {}, hu::kModeBinary, false, nullptr},
      {"EMPTY        TXT",
       {},
       -1,
       false,
       "an ASCII file of no bytes would read as far as the end mark after it: give it the mark "
       "(0x1A) or another kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Opened afresh for each row, so that a file put in one does not use up clusters the next one
    // counts on.
    Opened opened(sample);
    const hu::Volume volume = Read(opened);
    hu::Editor editor(*opened.image, volume, c.force);
    hu::Done done;
    const sys::Status why = editor.Put(NameOf(c.stored), c.bytes, c.kind, &done);
    if (c.why == nullptr) {
      ASSERT_TRUE(why.ok()) << why.message;
      Opened after(Applied(editor, opened));
      const hu::Volume now = Read(after);
      const hu::Entry* put = Named(now, c.stored);
      ASSERT_NE(put, nullptr);
      const hu::FileRead read = hu::ReadFile(*after.image, now, *put);
      EXPECT_TRUE(read.whole);
      EXPECT_EQ(read.bytes, c.bytes);
      continue;
    }
    EXPECT_EQ(why.message, c.why);
    // After a refused put the editor is still usable and its list of writes is empty, so nothing
    // of the refused change has stuck.
    std::vector<fs::SectorWrite> writes;
    ASSERT_TRUE(editor.Writes(opened.source, &writes).ok());
    EXPECT_TRUE(writes.empty());
  }

  // A full directory: 128 entries.
  std::vector<HuFile> many;
  for (int i = 0; i < 128; ++i) {
    std::string name = "F";
    name += std::to_string(i);
    many.push_back({name, hu::kModeBinary, Text("x"), {}, 0, 0, {}, {}, false, -1});
  }
  // The 128 files need a cluster each, which the 80 clusters of the 2D layout could not give. The
  // 2HD layout is used so that the directory fills up before the disk does.
  Opened opened(d88sample::HuDisk(k2HD, many).Build());
  const hu::Volume volume = Read(opened);
  hu::Editor editor(*opened.image, volume, false);
  hu::Done done;
  EXPECT_EQ(editor.Put(NameOf("NEW"), Text("x"), -1, &done).message,
            "the directory is full (128 entries)");
}

TEST(HuTest, RemoveRenameAndModeChangeOneEntry) {
  Opened opened(d88sample::HuSampleDisk().Build());
  const hu::Volume volume = Read(opened);
  hu::Editor editor(*opened.image, volume, false);
  hu::Done done;
  ASSERT_TRUE(editor.Remove(NameOf("\xC3\xBD\xC4          DAT"), &done).ok());
  EXPECT_EQ(done.chain, (std::vector<int32_t>{4, 5}));
  ASSERT_TRUE(editor.Rename(NameOf("GAME         BIN"), NameOf("PLAY         BIN"), &done).ok());
  // The name PLAY.BIN exists only through the rename just made and not yet written, so the editor
  // checks against its pending state, not against the volume it started from.
  EXPECT_EQ(editor.Rename(NameOf("HELLO        BAS"), NameOf("PLAY         BIN"), &done).message,
            "the disk holds a file of the new name already");
  // The 1 adds the read-only mark to the new kind, and both show in the one mode byte.
  ASSERT_TRUE(editor.SetAttribute(NameOf("PLAY         BIN"), hu::kModeBasic, 1, &done).ok());
  EXPECT_EQ(done.mode, hu::kModeBasic | hu::kModeReadOnly);
  // HELLO.BAS records 0 bytes and relies on its end mark for its length. As a binary file it would
  // read as empty, so the change is refused.
  EXPECT_EQ(editor.SetAttribute(NameOf("HELLO        BAS"), hu::kModeBinary, -1, &done).message,
            "it records no size, which only an ASCII file's bytes read by");
  EXPECT_EQ(editor.Remove(NameOf("GAMES"), &done).message, "it is a directory on the disk");

  Opened after(Applied(editor, opened));
  const hu::Volume now = Read(after);
  EXPECT_EQ(Named(now, "\xC3\xBD\xC4          DAT"), nullptr);
  EXPECT_TRUE(now.Free(4) && now.Free(5));
  // The two clusters of the removed file are the whole difference: a rename and a change of
  // attributes touch no chain.
  EXPECT_EQ(now.FreeClusters(), volume.FreeClusters() + 2);
  const hu::Entry* play = Named(now, "PLAY         BIN");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->Mode(), hu::kModeBasic | hu::kModeReadOnly);
  EXPECT_EQ(play->Load(), 0x3000);

  // A file whose chain another's reaches is not removed.
  d88sample::Disk disk = TwoFiles();
  // B.BIN's chain now runs 5, 3, 4. Removing A.BIN would free 3 and 4 and cut B.BIN short.
  Low(disk, 5) = 0x03;
  Opened linked(disk.Build());
  const hu::Volume crossed = Read(linked);
  hu::Editor refusing(*linked.image, crossed, false);
  EXPECT_EQ(refusing.Remove(NameOf("A            BIN"), &done).message,
            "it is damaged on the disk (it shares clusters 0x03, 0x04 with B.BIN)");
}

// Every layout, fragmented chains and text recorded as 0 bytes long: each
// file put changed and then as it was gives the image's bytes again, and
// every file put as it reads writes nothing.
TEST(HuTest, PuttingFilesBackGivesTheImageAgain) {
  for (const hu::Layout& layout : hu::kLayouts) {
    SCOPED_TRACE(layout.name);
    Bytes text = Text(std::string(3000, 'T') + "\r");
    text.push_back(0x1A);
    // The chains are given so that they are not in order: SPLIT's three clusters run 9, 5, 7, and
    // TAIL's 4,097 bytes put a single byte in cluster 20. GONE is deleted, and its entry must come
    // through the edits untouched.
    const std::vector<HuFile> files = {
        {"SPLIT        BIN",
         hu::kModeBinary,
         Pattern(9000, 4),
         {},
         0x1234,
         0x5678,
         {},
         {9, 5, 7},
         false,
         -1},
        {"TEXT         ASC", hu::kModeAscii, text, 0, 0, 0, {}, {}, false, -1},
        {"GONE         BIN", hu::kModeBinary, Pattern(300, 5), {}, 0, 0, {}, {}, true, -1},
        {"TAIL         BIN", hu::kModeBasic, Pattern(4097, 6), {}, 0, 0, {}, {12, 20}, false, -1},
    };
    const Bytes original = d88sample::HuDisk(layout, files).Build();
    Opened opened(original);
    const hu::Volume volume = Read(opened);
    {
      // A put of bytes the file already has must leave no write at all, not even a rewrite of
      // equal bytes, and this must hold with all the files put through one editor.
      hu::Editor editor(*opened.image, volume, false);
      for (const hu::Entry& entry : volume.entries) {
        if (entry.Deleted()) continue;
        hu::Done done;
        const sys::Status put =
            editor.Put(entry.Name(), hu::ReadFile(*opened.image, volume, entry).bytes, -1, &done);
        ASSERT_TRUE(put.ok()) << hu::HostName(entry.Name()) << ": " << put.message;
      }
      std::vector<fs::SectorWrite> writes;
      ASSERT_TRUE(editor.Writes(opened.source, &writes).ok());
      EXPECT_TRUE(writes.empty());
    }
    for (const hu::Entry& entry : volume.entries) {
      if (entry.Deleted()) continue;
      SCOPED_TRACE(hu::HostName(entry.Name()));
      Bytes bytes = hu::ReadFile(*opened.image, volume, entry).bytes;
      Bytes changed = bytes;
      // The last byte is left alone so that the text keeps its end mark; the length stays the same
      // too. T (0x54) becomes t (0x74) and the carriage return becomes 0x2D, so no earlier byte of
      // the text turns into a mark that would end it sooner.
      for (size_t i = 0; i + 1 < changed.size(); ++i) changed[i] ^= 0x20;
      hu::Editor editor(*opened.image, volume, false);
      hu::Done done;
      ASSERT_TRUE(editor.Put(entry.Name(), changed, -1, &done).ok());
      Opened middle(Applied(editor, opened));
      // Guards the comparison below: if the first put had changed nothing, getting the original
      // back would prove nothing.
      EXPECT_NE(middle.bytes, original);
      const hu::Volume between = Read(middle);
      // The second editor must work from the changed image and the volume read from it. One made
      // from the original would find the file already as wanted and write nothing.
      hu::Editor back(*middle.image, between, false);
      ASSERT_TRUE(back.Put(entry.Name(), bytes, -1, &done).ok());
      EXPECT_EQ(Applied(back, middle), original);
    }
  }
}

// Each row takes its own disks and says why the other's are none, so that
// d88info names one file system of each.
TEST(HuTest, FatEightAndHuBasicDisksAreEachOnlyTheirOwn) {
  const fs::FileSystem* fat8 = nullptr;
  const fs::FileSystem* basic = nullptr;
  // The systems are found by name, so the test does not depend on their order in the table. Both
  // are asserted before use, since a missing one would leave a null pointer to follow.
  for (const fs::FileSystem* system : fs::FileSystems()) {
    if (std::string(system->name) == "fat8") fat8 = system;
    if (std::string(system->name) == "hu") basic = system;
  }
  ASSERT_NE(fat8, nullptr);
  ASSERT_NE(basic, nullptr);
  for (const fat8::Layout& layout : fat8::kLayouts) {
    SCOPED_TRACE(layout.name);
    Opened opened(
        d88sample::Fat8Disk(layout, {{"ONE   DAT", 0, Bytes(300, 1), {}, false}}).Build());
    fs::Detected found;
    EXPECT_TRUE(fs::Detect(*fat8, *opened.image, -1, &found).ok());
    // A disk of the other kind must be refused in so many words, not fail to be read, so the kind
    // of status is checked and not only that it is not ok.
    EXPECT_EQ(fs::Detect(*basic, *opened.image, -1, &found).kind, sys::Status::Kind::kRefused);
  }
  for (const hu::Layout& layout : hu::kLayouts) {
    SCOPED_TRACE(layout.name);
    Opened opened(
        d88sample::HuDisk(layout,
                          {{"ONE", hu::kModeBinary, Bytes(300, 1), {}, 0, 0, {}, {}, false, -1}})
            .Build());
    fs::Detected found;
    EXPECT_EQ(fs::Detect(*fat8, *opened.image, -1, &found).kind, sys::Status::Kind::kRefused);
    EXPECT_TRUE(fs::Detect(*basic, *opened.image, -1, &found).ok());
    EXPECT_STREQ(found.layout, layout.name);
  }
}

// A removal frees the chain but leaves the entry's size: what is left of a
// deleted file is its first cluster, cut to that size.
TEST(HuTest, WhatIsLeftOfADeletedFileIsItsFirstClusterToItsSize) {
  // The four cases: a file that fits in its first cluster, one that runs on into a second, one
  // whose cluster has been given to a file since, and that file. TAKEN and NOW are both laid in
  // cluster 4 on purpose.
  const std::vector<HuFile> files = {
      {"SMALL        BIN", hu::kModeBinary, Pattern(300, 1), {}, 0, 0, {}, {2}, true, -1},
      {"LARGE        BIN", hu::kModeBinary, Pattern(5000, 2), {}, 0, 0, {}, {3, 6}, true, -1},
      {"TAKEN        BIN", hu::kModeBinary, Pattern(10, 3), {}, 0, 0, {}, {4}, true, -1},
      {"NOW          BIN", hu::kModeBinary, Pattern(10, 4), {}, 0, 0, {}, {4}, false, -1},
  };
  Opened opened(d88sample::HuDisk(k2D, files).Build());
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(fs::OpenVolume(*opened.image, &volume).ok());
  ASSERT_EQ(volume->Entries().size(), 4u);
  const fs::FileRead small = volume->Recover(*opened.image, volume->Entries()[0]);
  // 300 bytes lie within the first cluster, so the whole file comes back. The missing text is
  // filled all the same, to say how the bytes were come by.
  EXPECT_EQ(small.bytes, Pattern(300, 1));
  EXPECT_EQ(small.missing, "recovered its first cluster 0x02");
  const fs::FileRead large = volume->Recover(*opened.image, volume->Entries()[1]);
  // The recorded 5,000 bytes are cut to one cluster's 4,096. The link from cluster 3 to 6 was in
  // the FAT and is gone.
  Bytes first = Pattern(5000, 2);
  first.resize(4096);
  EXPECT_EQ(large.bytes, first);
  EXPECT_EQ(large.missing,
            "recovered its first cluster 0x03; the rest of its chain went with its FAT entries");
  // TAKEN's first cluster is NOW's since.
  const fs::FileRead taken = volume->Recover(*opened.image, volume->Entries()[2]);
  EXPECT_TRUE(taken.bytes.empty());
  EXPECT_EQ(taken.missing,
            "its first cluster 0x04 is another file's now, or no cluster of the disk: nothing "
            "recovered");
}

// A file of a subdirectory put changed and then as it was gives the image
// again; one added there takes the directory's end and reads back.
TEST(HuTest, ASubdirectorysFilesArePutAsTheRootsAre) {
  const Bytes original = d88sample::HuSampleDisk().Build();
  Opened opened(original);
  const hu::Volume volume = Read(opened);
  // A folder is named to the editor and to Find by its first cluster, 7 in this sample, and not by
  // its path.
  const int32_t games = Named(volume, "GAMES")->chain.front();
  hu::Editor editor(*opened.image, volume, false);
  hu::Done done;
  // OUTSID is as long as INSIDE, six bytes, so the put changes data but neither the size nor the
  // chain.
  ASSERT_TRUE(editor.Put(NameOf("INNER        BIN"), Text("OUTSID"), -1, &done, games).ok());
  // Cluster 60 is not where a directory starts, so the put is refused, and the change made just
  // before it in the same editor still stands.
  EXPECT_EQ(editor.Put(NameOf("MORE"), Text("x"), -1, &done, 60).message,
            "no such folder on the disk");
  Opened middle(Applied(editor, opened));
  const hu::Volume between = Read(middle);
  const hu::Entry* inner = between.Find(NameOf("INNER        BIN"), nullptr, games);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(hu::ReadFile(*middle.image, between, *inner).bytes, Text("OUTSID"));
  EXPECT_EQ(inner->Load(), 0x8000);
  hu::Editor back(*middle.image, between, false);
  ASSERT_TRUE(back.Put(NameOf("INNER        BIN"), Text("INSIDE"), -1, &done, games).ok());
  EXPECT_EQ(Applied(back, middle), original);

  // A separate editor on the original image, so the added file is checked without the replacement
  // above.
  hu::Editor adding(*opened.image, volume, false);
  ASSERT_TRUE(adding.Put(NameOf("MORE"), Text("more"), hu::kModeBinary, &done, games).ok());
  Opened added(Applied(adding, opened));
  const hu::Volume now = Read(added);
  const hu::Entry* more = now.Find(NameOf("MORE"), nullptr, games);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->folder, "GAMES");
  // INNER is slot 0 of the subdirectory. Slots are counted within each directory, not across the
  // disk.
  EXPECT_EQ(more->slot, 1);
  EXPECT_EQ(hu::ReadFile(*added.image, now, *more).bytes, Text("more"));
  EXPECT_EQ(Named(now, "MORE"), nullptr);  // not a root file
}

// Runs the real d88fs program in a scratch directory of the test's own. The sample container is
// kept in memory as well, so a test can show that the input file was left as it was.
class HuFsTest : public ::testing::Test {
 protected:
  // The program's name goes in front, since the arguments include it as the first one. Both
  // outputs lose their carriage returns so that one expected text serves where lines end in CR LF
  // too.
  d88test::ToolResult Fs(std::vector<std::string> args) {
    args.insert(args.begin(), "d88fs");
    d88test::ToolResult result = d88test::RunProgram(d88test::FsPath(), args, dir.path());
    std::erase(result.out, '\r');
    std::erase(result.err, '\r');
    return result;
  }
  std::filesystem::path Path(const std::string& name) const { return dir.path() / name; }

  d88test::ScratchDir dir;
  const Bytes sample = d88sample::HuSampleDisk().Build();
};

// "ﾃｽﾄ.DAT" and "漢字.TXT" as the host names them.
const std::string kKana = "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84.DAT";
const std::string kKanji = "\xE6\xBC\xA2\xE5\xAD\x97.TXT";

TEST_F(HuFsTest, LsGetPutAndRmGoThroughTheTable) {
  d88sample::WriteFile(Path("hu.d88"), sample);
  // The two trailing spaces are the gap before the next column. A file without a date leaves the
  // column out, so the kana file's line goes from its size straight to its addresses.
  const std::string when = "1986-04-21 12:34:00  ";
  std::string files = "  HELLO.BAS      ascii                       33  ";
  files += when;
  files += "load 0x0000  exec 0x0000  0x02\n  GAME.BIN       binary                     700  ";
  files += when;
  files += "load 0x3000  exec 0x3000  0x03\n  ";
  files += kKana;
  files += "        binary                    5000  load 0x0000  exec 0x0000  0x04-0x05\n";
  std::string rest = "  ";
  rest += kKanji;
  rest += "       ascii, read-only            19  ";  // 漢字 takes four columns
  rest += when;
  rest += "load 0x0000  exec 0x0000  0x06\n  GAMES          directory                    -  ";
  rest += when;
  rest +=
      "0x07\n  GAMES/INNER.BIN binary                       6  load 0x8000  exec 0x8000  0x08\n";
  d88test::ToolResult ls = Fs({"ls", "hu.d88"});
  EXPECT_EQ(ls.status, 0) << ls.err;
  // Of the 80 clusters two are reserved and 2 to 8 are in use, GAMES's own among them, which
  // leaves 71.
  EXPECT_EQ(ls.out, "image 0: Sharp X1 2D, 5 files, 71 of 80 clusters free\n" + files + rest);
  ls = Fs({"ls", "-a", "hu.d88"});
  // With -a the deleted OLD.BAS appears at its place in the directory, between the kana and the
  // kanji file. Its first cluster, 0x06, is marked as in use because the kanji file holds it now.
  EXPECT_EQ(ls.out, "image 0: Sharp X1 2D, 5 files, 71 of 80 clusters free\n" + files +
                        "  OLD.BAS        deleted, no kind             -  0x06 (in use)\n" + rest);

  // Each file to its recorded size; the text that records none to its end mark.
  // Each file to its recorded size, the subdirectory's into a folder.
  d88test::ToolResult get = Fs({"get", "hu.d88"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(d88sample::ReadText(Path("GAMES") / "INNER.BIN"), "INSIDE");
  EXPECT_EQ(d88sample::ReadText(Path("HELLO.BAS")), "10 PRINT \"HELLO, X1\"\r20 GOTO 10\r\x1A");
  EXPECT_EQ(d88sample::ReadFile(Path("GAME.BIN")).size(), 700u);
  std::filesystem::create_directory(Path("text"));
  get = Fs({"get", "--text", "-C", "text", "hu.d88", "HELLO.BAS"});
  EXPECT_EQ(get.status, 0) << get.err;
  // With --text each carriage return becomes a line feed and the 0x1A mark is dropped, unlike the
  // plain get above, which keeps the bytes as stored.
  EXPECT_EQ(d88sample::ReadText(Path("text") / "HELLO.BAS"),
            "10 PRINT \"HELLO, X1\"\n20 GOTO 10\n");

  // Everything put back as it was got changes nothing.
  d88test::ToolResult put =
      Fs({"put", "--force", "hu.d88", "new.d88", "HELLO.BAS", "GAME.BIN", kKana, kKanji});
  // --force is there because the kanji file is read-only. Having nothing to change counts as a
  // failure with status 1, so that a script does not go on to look for new.d88.
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.err, "d88fs: nothing to put: every file reads as hu.d88 holds it\n");
  EXPECT_FALSE(std::filesystem::exists(Path("new.d88")));

  // A changed file, then the original: the image's bytes again.
  const Bytes game = d88sample::ReadFile(Path("GAME.BIN"));
  Bytes changed = game;
  // 650 bytes still need the same three sectors (512 and 138), so the file stays in cluster 3.
  changed.resize(650, 0x77);
  d88sample::WriteFile(Path("GAME.BIN"), changed);
  put = Fs({"put", "hu.d88", "new.d88", "GAME.BIN"});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out, "replaced GAME.BIN (binary, 650 bytes, clusters 0x03)\nwrote new.d88\n");
  d88sample::WriteFile(Path("GAME.BIN"), game);
  put = Fs({"put", "new.d88", "back.d88", "GAME.BIN"});
  EXPECT_EQ(put.status, 0) << put.err;
  // The whole container is compared, so the entry's stamp and addresses and the FAT must be back
  // as well as the data.
  EXPECT_EQ(d88sample::ReadFile(Path("back.d88")), sample);

  put = Fs({"put", "--as", "NEW.BIN", "hu.d88", "added.d88", "GAME.BIN"});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out,
            "added NEW.BIN (binary, 700 bytes, clusters 0x09), the kind its bytes show\n"
            "wrote added.d88\n");
  const d88test::ToolResult rm = Fs({"rm", "added.d88", "removed.d88", "NEW.BIN", kKana});
  EXPECT_EQ(rm.status, 0) << rm.err;
  EXPECT_EQ(rm.out, "removed NEW.BIN (clusters 0x09 freed)\nremoved " + kKana +
                        " (clusters 0x04-0x05 freed)\nwrote removed.d88\n");
  ls = Fs({"ls", "removed.d88"});
  // 71 free clusters, less the one NEW.BIN took, plus that one and the kana file's two, are 73.
  EXPECT_EQ(ls.out.rfind("image 0: Sharp X1 2D, 4 files, 73 of 80 clusters free\n", 0), 0u);

  d88test::ToolResult changed2 =
      Fs({"attr", "--attr", "basic", "--read-only", "hu.d88", "attr.d88", "GAME.BIN"});
  EXPECT_EQ(changed2.status, 0) << changed2.err;
  EXPECT_EQ(changed2.out, "GAME.BIN: basic, read-only (was binary)\nwrote attr.d88\n");
  // GAME.BIN has been read-only since the attr step, so the rename needs --force.
  changed2 = Fs({"mv", "--force", "attr.d88", "mv.d88", "GAME.BIN", "PLAY.BIN"});
  EXPECT_EQ(changed2.status, 0) << changed2.err;
  ls = Fs({"ls", "mv.d88"});
  EXPECT_NE(ls.out.find("  PLAY.BIN       basic, read-only           700  " + when +
                        "load 0x3000  exec 0x3000  0x03\n"),
            std::string::npos)
      << ls.out;

  // Into a subdirectory and out of it again.
  d88sample::WriteFile(Path("x.bin"), Text("hello"));
  put = Fs({"put", "--attr", "binary", "--as", "GAMES/NEW.BIN", "hu.d88", "sub.d88", "x.bin"});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out, "added GAMES/NEW.BIN (binary, 5 bytes, clusters 0x09)\nwrote sub.d88\n");
  std::filesystem::create_directory(Path("sub"));
  get = Fs({"get", "-C", "sub", "sub.d88", "GAMES/NEW.BIN"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(d88sample::ReadText(Path("sub") / "GAMES" / "NEW.BIN"), "hello");
  const d88test::ToolResult out = Fs({"rm", "sub.d88", "out.d88", "GAMES/*"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out,
            "removed GAMES/INNER.BIN (clusters 0x08 freed)\nremoved GAMES/NEW.BIN (clusters 0x09 "
            "freed)\nwrote out.d88\n");
  ls = Fs({"ls", "out.d88"});
  EXPECT_EQ(ls.out.find("GAMES/"), std::string::npos) << ls.out;
  // INNER.BIN's cluster is freed and NEW.BIN's, taken in sub.d88, is free again, so 72. The
  // emptied directory keeps its own cluster 7 and is not removed with its files.
  EXPECT_EQ(ls.out.rfind("image 0: Sharp X1 2D, 4 files, 72 of 80 clusters free\n", 0), 0u);

  // Each of these fails for its own reason, yet all must leave status 1, one line on the error
  // output and no output file.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"attr", "--attr", "machine", "hu.d88", "new2.d88", "GAME.BIN"},
       "d88fs: GAME.BIN: no kind of file the disk knows: machine\n"},
      {{"put", "--as", kKanji, "hu.d88", "new2.d88", "GAME.BIN"},
       "d88fs: " + kKanji + ": it is read-only on the disk (--force lifts that)\n"},
      {{"put", "--as", "GAMES", "hu.d88", "new2.d88", "GAME.BIN"},
       "d88fs: GAMES: it is a directory on the disk\n"},
      {{"rm", "hu.d88", "new2.d88", "GAMES"}, "d88fs: GAMES: it is a directory on the disk\n"},
      {{"put", "--as", "NONE/NEW.BIN", "hu.d88", "new2.d88", "GAME.BIN"},
       "d88fs: NONE/NEW.BIN: no such folder on the disk, or one that cannot be read\n"},
      {{"mv", "hu.d88", "new2.d88", "GAMES/INNER.BIN", "OUTER.BIN"},
       "d88fs: GAMES/INNER.BIN: a rename keeps a file in its folder\n"},
      {{"put", "--as", "\xE2\x82\xAC.BIN", "hu.d88", "new2.d88", "GAME.BIN"},
       "d88fs: \xE2\x82\xAC.BIN: the disk cannot hold this name (a character that Shift-JIS "
       "lacks)\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    const d88test::ToolResult result = Fs(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(Path("new2.d88")));
  }
  // All the commands above read hu.d88 and wrote elsewhere, so it must still hold the sample's
  // bytes.
  EXPECT_EQ(d88sample::ReadFile(Path("hu.d88")), sample);
}

// Hu-BASIC keeps a deleted file's name, so a file saved again after is
// common: get -a gives the file in use its name wherever on the disk its
// deleted copy lies, and the remnant one that put reads back as it.
TEST_F(HuFsTest, GetAllGivesTheFileInUseItsNameOverADeletedOne) {
  // The contents differ in length and seed, so each file read back can be matched to the copy it
  // came from.
  const Bytes old = Pattern(300, 1);
  const Bytes now = Pattern(700, 2);
  const Bytes inner = Pattern(40, 3);
  // Each deleted copy comes before its namesake in use, once in the root and once in SUB (index 2
  // in this list). Handing out names in directory order would give the plain name to the deleted
  // one.
  d88sample::WriteFile(
      Path("again.d88"),
      d88sample::HuDisk(k2D,
                        {{"A            BIN", hu::kModeBinary, old, {}, 0, 0, {}, {2}, true, -1},
                         {"A            BIN", hu::kModeBinary, now, {}, 0, 0, {}, {3}, false, -1},
                         {"SUB", hu::kModeDirectory, {}, {}, 0, 0, {}, {4}, false, -1},
                         {"B            BIN", hu::kModeBinary, old, {}, 0, 0, {}, {5}, true, 2},
                         {"B            BIN", hu::kModeBinary, inner, {}, 0, 0, {}, {6}, false, 2}})
          .Build());
  std::filesystem::create_directory(Path("out"));
  const d88test::ToolResult get = Fs({"get", "-a", "-C", "out", "again.d88"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(d88sample::ReadFile(Path("out") / "A.BIN"), now);
  EXPECT_EQ(d88sample::ReadFile(Path("out") / "SUB" / "B.BIN"), inner);
  // %41 is the escape for A, so the host sees a different name while StoredName reads it back as
  // the same stored A.BIN.
  EXPECT_EQ(d88sample::ReadFile(Path("out") / "%41.BIN"), old);
  EXPECT_EQ(d88sample::ReadFile(Path("out") / "SUB" / "%42.BIN"), old);
  // The message prints the path as the host writes it, so the separator is taken from the platform
  // rather than fixed.
  const std::string out = "out" + std::string(1, std::filesystem::path::preferred_separator);
  EXPECT_NE(get.err.find("d88fs: " + out +
                         "A.BIN: deleted, and another file has its name; "
                         "written as %41.BIN, which put reads back as A.BIN\n"),
            std::string::npos)
      << get.err;
  EXPECT_EQ(get.err.find("only the first"), std::string::npos) << get.err;
}

}  // namespace

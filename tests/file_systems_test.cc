// The file-system table as d88fs and d88info use it: each row opens its
// volumes, says why a disk is none, turns names both ways, and its editor
// plans writes that read back through the row as what was put.
#include "fs/file_systems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "fs/fat8/fat8.h"
#include "fs/fat8/fat8_names.h"
#include "sample/fat12_builder.h"
#include "sample/fat8_builder.h"

namespace {

using d88sample::Bytes;

// A container in memory, its first disk current.
struct Opened {
  // The initialiser order matters: source is built on the buffer that bytes owns, so bytes must be
  // complete first and must not be resized afterwards. The image exists before this body runs,
  // thanks to its default initialiser.
  explicit Opened(const Bytes& container) : bytes(container), source(bytes.data(), bytes.size()) {
    image->Open(source);
    image->SelectDisk(0);
  }
  // Keep this above source: members are built in declaration order and destroyed in reverse, so
  // source never outlives the buffer it points into.
  Bytes bytes;
  d88::MemorySource source;
  std::unique_ptr<d88::D88Image> image = std::make_unique<d88::D88Image>();
};

// A refused name is only recorded as a failure, since an ASSERT cannot be used in a function that
// returns a value. The caller then goes on with whatever stored holds.
fs::StoredName Named(const fs::FileSystem& system, const std::string& host) {
  fs::StoredName stored;
  EXPECT_TRUE(system.storedName(host, &stored).ok()) << host;
  return stored;
}

TEST(FileSystemsTest, Fat8ThroughTheTableIsWhatItsOwnReaderReads) {
  Opened opened(d88sample::Fat8Sample());
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(fs::OpenVolume(*opened.image, &volume).ok());
  EXPECT_STREQ(volume->System().name, "fat8");
  EXPECT_STREQ(volume->Layout(), "PC-8801 2D");

  // The same image is read a second time by the FAT8 reader directly, and its answers are the
  // expected values below.
  fat8::Volume own;
  ASSERT_TRUE(fat8::ReadVolume(*opened.image, &own).ok());
  // This has to stop the test, because the loop indexes both lists by the same i. Entries must
  // therefore agree in order as well as in number.
  ASSERT_EQ(volume->Entries().size(), own.entries.size());
  EXPECT_EQ(volume->Files(), own.Files());
  EXPECT_EQ(volume->FreeClusters(), own.FreeClusters());
  for (size_t i = 0; i < own.entries.size(); ++i) {
    const fs::Entry& entry = volume->Entries()[i];
    const fat8::Entry& its = own.entries[i];
    SCOPED_TRACE(entry.slot);
    EXPECT_EQ(entry.slot, its.slot);
    // With both end iterators given, std::equal also fails on differing lengths, and the two
    // containers need not be of one type.
    EXPECT_TRUE(std::equal(entry.raw.begin(), entry.raw.end(), its.raw.begin(), its.raw.end()));
    EXPECT_EQ(entry.deleted, its.Deleted());
    EXPECT_EQ(entry.kind, fat8::AttributeWords(its.Attribute()));
    EXPECT_TRUE(
        std::equal(entry.chain.begin(), entry.chain.end(), its.chain.begin(), its.chain.end()));
    EXPECT_EQ(entry.size, own.SizeOf(its));
    EXPECT_EQ(volume->System().hostName(entry.name), fat8::HostName(its.Name()));
    // Contents are compared for entries in use only; for a deleted one the test stops at its
    // directory data, chain, size and name.
    if (!entry.deleted) {
      EXPECT_EQ(volume->Read(*opened.image, entry, 0).bytes,
                fat8::ReadFile(*opened.image, own, its).bytes);
    }
  }
}

// The sample holds HELLO.BAS, GAME.BIN, ﾃｽﾄ.DAT and README in use, and a
// deleted OLD.BAS.
TEST(FileSystemsTest, NamesAndPatternsChooseTheFilesInUse) {
  Opened opened(d88sample::Fat8Sample());
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(fs::OpenVolume(*opened.image, &volume).ok());
  // The chosen names are compared as a list, so they stand in the order Matching yields them. The
  // last column is the near miss expected from Resembling: "hello.bas" chooses nothing but points
  // to HELLO.BAS, while the pattern "*.bas" points to nothing. "*E*E*" needs two Es, which README
  // has and GAME.BIN has not.
  const struct {
    const char* given;
    std::vector<std::string> chosen;
    const char* resembling;
  } cases[] = {
      {"HELLO.BAS", {"HELLO.BAS"}, ""},
      {"hello.bas", {}, "HELLO.BAS"},  // FAT8 matches names as stored
      {"Hello.Bas", {}, "HELLO.BAS"},
      {"NONE.BAS", {}, ""},
      {"%00LD.BAS", {}, ""},  // deleted
      {"*", {"HELLO.BAS", "GAME.BIN", "\uff83\uff7d\uff84.DAT", "README"}, ""},
      {"*.BAS", {"HELLO.BAS"}, ""},
      {"*.bas", {}, ""},
      {"?ELLO.BAS", {"HELLO.BAS"}, ""},
      {"*A*", {"HELLO.BAS", "GAME.BIN", "\uff83\uff7d\uff84.DAT", "README"}, ""},
      {"*E*E*", {"README"}, ""},
      {"G*N", {"GAME.BIN"}, ""},
      {"?", {}, ""},
      {"\uff83*", {"\uff83\uff7d\uff84.DAT"}, ""},  // a katakana is one character
      {"\uff83?\uff84.DAT", {"\uff83\uff7d\uff84.DAT"}, ""},
      {"TOOLONGNAME", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    std::vector<std::string> chosen;
    for (const fs::Entry* entry : fs::Matching(*volume, c.given)) {
      chosen.push_back(volume->System().hostName(entry->name));
    }
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(fs::Resembling(*volume, c.given), c.resembling);
  }
}

TEST(FileSystemsTest, ADiskOfNoRowSaysWhy) {
  // The size is a D88 header of 0x2B0 bytes plus 16 more. All track offsets stay zero, so no track
  // exists.
  Bytes blank(0x2B0 + 16, 0);
  // The disk size is stored low byte first: 0x2B0 + 16 is 0x2C0, giving 0xC0 here and 0x02 in the
  // next byte.
  blank[0x1C] = static_cast<uint8_t>(blank.size());  // one image, of no tracks
  blank[0x1D] = static_cast<uint8_t>(blank.size() >> 8);
  Opened opened(blank);
  std::unique_ptr<fs::Volume> volume;
  const sys::Status why = fs::OpenVolume(*opened.image, &volume);
  EXPECT_EQ(why.kind, sys::Status::Kind::kRefused);
  EXPECT_NE(why.message, "");
  // A refusal must leave the caller's pointer empty, not holding a half-opened volume.
  EXPECT_EQ(volume, nullptr);
}

// Each row takes its own disks, and says why another's are none of its.
TEST(FileSystemsTest, EachRowTakesItsOwnDisksAndSaysWhyTheOthersAreNone) {
  const Bytes dos = d88sample::Fat12Disk(fat12::kKnownGeometries[0],
                                         {{"A       TXT", "", 0x20, Bytes(100, 1), {}, false}})
                        .Build();
  // Messages are compared in full, so rewording a refusal means changing it here too.
  const struct {
    const char* what;
    Bytes container;
    const char* taking;
    std::vector<std::pair<const char*, std::string>> refusing;
  } cases[] = {
      {"the FAT8 sample",
       d88sample::Fat8Sample(),
       "fat8",
       {{"fat12",
         "no BPB at C0 H0 R1, and tracks of 16 sectors of 256 bytes, no shape a FAT12 disk "
         "without one has"}}},
      {"a PC-9801 2HD MS-DOS disk",
       dos,
       "fat12",
       {{"fat8", "its directory and FAT track lacks sector track 70 (C 35 H 0 R 1)"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Opened opened(c.container);
    // Every row is tried on every container, which also shows that a disk is not taken by the
    // wrong row.
    for (const fs::FileSystem* system : fs::FileSystems()) {
      std::unique_ptr<fs::Volume> volume;
      const sys::Status why = system->open(*opened.image, &volume);
      if (std::string(system->name) == c.taking) {
        EXPECT_TRUE(why.ok()) << why.message;
        continue;
      }
      // A row's message is checked only if it is listed for this disk, so a new row needs its
      // refusal added to each case it does not take.
      for (const auto& [name, message] : c.refusing) {
        if (name == std::string(system->name)) {
          EXPECT_EQ(why.message, message);
        }
      }
    }
  }
}

// A put through the row's editor, by kind word, written into the container
// and read back through the row.
TEST(FileSystemsTest, AnEditThroughTheTableReadsBackAsPut) {
  // This volume serves to reach the row and must stay alive while system refers to it. The edits
  // themselves are made on copies.
  Opened opened(d88sample::Fat8Sample());
  std::unique_ptr<fs::Volume> volume;
  ASSERT_TRUE(fs::OpenVolume(*opened.image, &volume).ok());
  const fs::FileSystem& system = volume->System();
  // 600 bytes is deliberately no multiple of 256: two full sectors take 512, and the last 88 begin
  // a third.
  const Bytes bytes(600, 0x5A);

  struct Case {
    const char* host;
    const char* kind;
    const char* words;  // the kind the file has once put; nullptr for a refusal
  };
  const Case cases[] = {
      {"NEW.BIN", "machine", "machine"}, {"NEW.BAS", "basic", "basic"},
      {"NEW.TXT", "", "ascii"},          // a new file with no kind given
      {"GAME.BIN", "", "machine"},       // a replaced file keeps its kind
      {"HELLO.BAS", "basic", "basic"},   // and takes the one given
      {"OTHER.DAT", "sprite", nullptr},  // no kind the disk knows
      {"README", "ascii", nullptr},      // read-only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    // Each case starts from the untouched sample, so one put cannot affect the next and README is
    // still there to be refused.
    Opened fresh(opened.bytes);
    std::unique_ptr<fs::Volume> before;
    ASSERT_TRUE(system.open(*fresh.image, &before).ok());
    std::unique_ptr<fs::Editor> editor = before->Edit(*fresh.image, false);
    fs::Done done;
    // Put only plans the change; the sectors to write are asked for below, and the test copies
    // them in itself.
    const sys::Status put = editor->Put(Named(system, c.host), bytes, c.kind, &done);
    if (c.words == nullptr) {
      EXPECT_EQ(put.kind, sys::Status::Kind::kRefused);
      EXPECT_NE(put.message, "");
      continue;
    }
    ASSERT_TRUE(put.ok()) << put.message;
    EXPECT_EQ(done.words, c.words);
    std::vector<fs::SectorWrite> writes;
    ASSERT_TRUE(editor->Writes(fresh.source, &writes).ok());
    Bytes made = fresh.bytes;
    for (const fs::SectorWrite& write : writes) {
      // Stops the test before std::copy could run past the end of made. The sum is taken in 64
      // bits to match the position's width.
      ASSERT_LE(write.where.position + static_cast<int64_t>(write.bytes.size()),
                static_cast<int64_t>(made.size()));
      std::copy(write.bytes.begin(), write.bytes.end(), made.begin() + write.where.position);
    }
    // The edited bytes are opened anew, so nothing the editor holds in memory can make the result
    // look right.
    Opened after(made);
    std::unique_ptr<fs::Volume> reread;
    ASSERT_TRUE(system.open(*after.image, &reread).ok());
    const fs::Entry* entry = reread->Find(Named(system, c.host));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, c.words);
    Bytes padded = bytes;
    // The file reads back as whole sectors: 3 * 256 = 768, with resize adding the 168 zeros
    // expected after the 600 bytes.
    padded.resize(768);
    EXPECT_EQ(reread->Read(*after.image, *entry, 0).bytes, padded);
    // The editor's own view after the put must name the same clusters as the directory and FAT
    // read back from the written bytes.
    EXPECT_EQ(editor->Now().Find(Named(system, c.host))->chain, entry->chain);
  }
}

}  // namespace

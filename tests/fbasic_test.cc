// The F-BASIC file system: where its clusters lie, names each way, what
// detection refuses and why, what every form and every damage of a chain
// comes to, the edits and their round trips on generated disks, and d88fs
// on such a disk as a user runs it.
#include "fs/fbasic/fbasic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "fs/fat12/fat12.h"
#include "fs/fat8/fat8.h"
#include "fs/fbasic/fbasic_file_system.h"
#include "fs/file_systems.h"
#include "sample/fat12_builder.h"
#include "sample/fat8_builder.h"
#include "sample/fbasic_builder.h"
#include "testing/run_tool.h"

namespace {

using d88sample::Bytes;
using d88sample::FbasicDisk;
using d88sample::FbasicFile;

// The tests open volumes and make host names through this table entry, so they take the same route
// as a caller that knows only the fs interfaces.
const fs::FileSystem& Row() { return fbasic::FileSystem(); }

// Turns a host name into the disk's form for lookups and edits. It returns a value, so it can only
// EXPECT: on a refused name the test is marked failed and runs on with whatever stored then holds.
fs::StoredName Stored(const std::string& host) {
  fs::StoredName stored;
  EXPECT_TRUE(fbasic::StoredName(host, &stored).ok()) << host;
  return stored;
}

// Makes test data in which neighbouring sectors differ. i * 31 alone repeats every 256 bytes,
// because 256 * 31 is 0 modulo 256; the i >> 8 term adds one per sector, so a swapped or repeated
// sector shows in a comparison.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed * 17 + (i >> 8));
  return bytes;
}

// Gives the bytes a file should read back as: the disk counts whole sectors, so the length rounds
// up to a multiple of 256 and the tail is zeros. 300 bytes become 512, 768 stay 768, and none stay
// none.
Bytes Padded(Bytes bytes) {
  bytes.resize((bytes.size() + 255) / 256 * 256);
  return bytes;
}

// A container held in memory, its first disk read through the row.
struct Reading {
  // Keeps its own copy of the container, so a temporary may be passed in. The results of Open and
  // SelectDisk are not looked at; what the row says of the disk ends up in why. It must be empty
  // before Find or FileBytes is called, as both use volume unchecked.
  explicit Reading(const Bytes& container) : bytes(container), source(bytes.data(), bytes.size()) {
    image->Open(source);
    image->SelectDisk(0);
    why = Row().open(*image, &volume).message;
  }
  // Takes the host name, not the eight stored bytes, and gives a null pointer where the volume has
  // no such file.
  const fs::Entry* Find(const std::string& host) const { return volume->Find(Stored(host)); }
  // A file that is not there gives empty bytes, just as a file of no bytes does. Where the
  // difference matters a test has to look at Find as well.
  Bytes FileBytes(const std::string& host) {
    const fs::Entry* entry = Find(host);
    return entry == nullptr ? Bytes() : volume->Read(*image, *entry, 0).bytes;
  }
  // Declared before source because members are initialised in this order and source is built from
  // this vector's data. The vector must not be resized afterwards.
  Bytes bytes;
  d88::MemorySource source;
  std::unique_ptr<d88::D88Image> image = std::make_unique<d88::D88Image>();
  std::unique_ptr<fs::Volume> volume;
  std::string why;
};

// The editor's writes into the container it reads, applied to a copy.
Bytes Applied(const fs::Editor& editor, const Reading& reading, size_t* count = nullptr) {
  // The editor plans its writes against the same container it was opened on, so the positions it
  // returns fit the copy made below.
  d88::MemorySource source(reading.bytes.data(), reading.bytes.size());
  std::vector<fs::SectorWrite> writes;
  EXPECT_TRUE(editor.Writes(source, &writes).ok());
  // The count lets a test tell an edit that plans nothing from one that writes the same bytes
  // again; the resulting container alone would look equal.
  if (count != nullptr) *count = writes.size();
  // Work goes on in a copy, so one Reading can serve many editors, each starting from the same
  // disk.
  Bytes made = reading.bytes;
  for (const fs::SectorWrite& write : writes) {
    // A position counts from the start of the container, and the bytes are laid over what is
    // there, so an edit never changes the container's length.
    std::copy(write.bytes.begin(), write.bytes.end(),
              made.begin() + static_cast<std::ptrdiff_t>(write.where.position));
  }
  return made;
}

// Tracks are indexed by cylinder * 2 + head and sectors by their place in the track, not by R. The
// reference holds only while the track's sector list is left alone.
Bytes& FatSector(d88sample::Disk* disk) {
  return disk->tracks[d88sample::kFbasicMetaTrack][d88sample::kFbasicFatSector].data;
}
// Overwrites one cluster's FAT byte behind the builder's back, after the chains are laid out; this
// is how the tests make broken chains. The cluster is not range checked.
void SetFat(d88sample::Disk* disk, int cluster, uint8_t value) {
  FatSector(disk)[static_cast<size_t>(fbasic::kFatOffset + cluster)] = value;
}

// A cluster is eight sectors, so a side holds two and a cylinder four, starting at cylinder 2.
// Cluster 151 gives cylinder 2 + 151 / 4 = 39, head (151 / 2) % 2 = 1 and, being odd, R 9.
TEST(FbasicLayout, ClustersAndDirectorySectorsLieWhereTheNotesPlaceThem) {
  const struct {
    int32_t cluster, c, h, r;
  } clusters[] = {{0, 2, 0, 1}, {1, 2, 0, 9}, {2, 2, 1, 1},   {3, 2, 1, 9},
                  {4, 3, 0, 1}, {5, 3, 0, 9}, {151, 39, 1, 9}};
  for (const auto& c : clusters) {
    const disk::SectorPlace place = fbasic::ClusterStart(c.cluster);
    // The first member of a place is the track, cylinder * 2 + head, so cluster 151 is on track
    // 79.
    EXPECT_EQ(place, (disk::SectorPlace{c.c * 2 + c.h, c.c, c.h, c.r})) << c.cluster;
  }
  // The directory starts at R4, which leaves 13 sectors, indexes 0 to 12, on head 0. Index 13 is
  // therefore R1 of head 1, and the last index, 28, is its R16.
  EXPECT_EQ(fbasic::DirectorySector(0), (disk::SectorPlace{2, 1, 0, 4}));
  EXPECT_EQ(fbasic::DirectorySector(12), (disk::SectorPlace{2, 1, 0, 16}));
  EXPECT_EQ(fbasic::DirectorySector(13), (disk::SectorPlace{3, 1, 1, 1}));
  EXPECT_EQ(fbasic::DirectorySector(fbasic::kDirectorySectors - 1),
            (disk::SectorPlace{3, 1, 1, 16}));
  // The writers' 152 slots end in C1 H1 R6.
  EXPECT_EQ(fbasic::DirectorySector((fbasic::kWrittenEntries - 1) / 8),
            (disk::SectorPlace{3, 1, 1, 6}));
}

// Checks both directions for each name, because a file fetched under its host name must find the
// same eight bytes when it is put back. Trailing spaces are padding and are dropped; a leading
// space, a percent sign or a byte with no host character is written as % and two hex digits.
// Device names such as CON get their first letter escaped, also with an extension.
TEST(FbasicNames, EachStoredNameHasOneHostNameThatReadsBackAsIt) {
  const struct {
    std::string stored;  // 8 bytes
    const char* host;
  } cases[] = {
      {"FM7DEMO ", "FM7DEMO"},
      {"aaa     ", "aaa"},  // lower case is kept as typed
      {"PROG.BAS", "PROG.BAS"},
      {"A/B:C   ", "A%2FB%3AC"},
      {"100%    ", "100%25"},
      {" LEAD   ", "%20LEAD"},
      {"        ", "%20"},
      {"END.    ", "END%2E"},  // Windows drops a last dot
      {".       ", "%2E"},
      {"CON     ", "%43ON"},
      {"con.x   ", "%63on.x"},
      {"COM1    ", "%43OM1"},
      {"\xC3\xBD\xC4     ", "\uff83\uff7d\uff84"},
      {"A\x01\x80\xE0    ", "A%01%80%E0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // Guards the table itself: a literal with too few padding spaces would otherwise fail in a way
    // that looks like a fault of the conversion.
    ASSERT_EQ(c.stored.size(), 8u);
    const std::string host = fbasic::HostName(c.stored);
    EXPECT_EQ(host, c.host);
    fs::StoredName back;
    ASSERT_TRUE(fbasic::StoredName(host, &back).ok());
    EXPECT_EQ(back, c.stored);
  }
  const struct {
    const char* host;
    const char* why;
  } refused[] = {
      {"NINECHARS", "longer than the disk's eight characters"},
      {"", "no name"},
      {"%00ABC", "a first byte that marks a directory entry deleted or unused"},
      {"%FF", "a first byte that marks a directory entry deleted or unused"},
      {"A%4", "a % that no two hex digits follow"},
      {"\xC3\xA9t\xC3\xA9", "a character that the disk's character set lacks"},
  };
  // The reasons are compared word for word, since they reach the user. An escape is well formed in
  // \"%00ABC\" and \"%FF\", but the byte it stands for would turn the new entry into a deleted or
  // never used one.
  for (const auto& c : refused) {
    fs::StoredName stored;
    EXPECT_EQ(fbasic::StoredName(c.host, &stored).message, c.why) << c.host;
  }
}

// Pins the sample disk that the edit and tool tests below build on: clusters 0 to 3 are taken by
// four live files, which leaves 148 of 152, and the deleted entry holds none.
TEST(FbasicVolume, TheSampleReadsAsItWasMade) {
  Reading reading(d88sample::FbasicSample());
  ASSERT_EQ(reading.why, "");
  const fs::Volume& volume = *reading.volume;
  EXPECT_STREQ(volume.Layout(), "FM-7 2D");
  EXPECT_EQ(volume.Clusters(), 152);
  EXPECT_EQ(volume.Capacity(), 152 * 2048);
  EXPECT_EQ(volume.FreeClusters(), 148);
  EXPECT_TRUE(volume.Notes().empty());
  const struct {
    const char* host;
    bool deleted;
    const char* kind;
    int64_t size;
    std::vector<int32_t> chain;
  } expected[] = {
      {"HELLO", false, "basic, ascii", 256, {0}},
      {"TOKENS", false, "basic", 256, {1}},
      {"GAME", false, "machine", 2048, {2}},
      {"%00LD", true, "basic, ascii", 256, {3}},  // its cluster is the next file's now
      {"\uff83\uff7d\uff84", false, "data, ascii", 512, {3}},
  };
  ASSERT_EQ(volume.Entries().size(), std::size(expected));
  // Entries come in directory order with the deleted one in its place, so they are compared by
  // index. Looking the deleted one up by name would not work: its host name starts with %00, which
  // StoredName refuses.
  for (size_t i = 0; i < std::size(expected); ++i) {
    const fs::Entry& entry = volume.Entries()[i];
    SCOPED_TRACE(expected[i].host);
    EXPECT_EQ(Row().hostName(entry.name), expected[i].host);
    EXPECT_EQ(entry.deleted, expected[i].deleted);
    EXPECT_EQ(entry.kind, expected[i].kind);
    EXPECT_EQ(entry.problem, "");
    // Size is not compared for a deleted entry, and its first cluster is not free here because the
    // fifth entry has taken cluster 3.
    if (entry.deleted) {
      EXPECT_FALSE(entry.firstFree);
      continue;
    }
    EXPECT_EQ(entry.size, expected[i].size);
    EXPECT_EQ(entry.chain, expected[i].chain);
    EXPECT_TRUE(volume.Read(*reading.image, entry, 0).whole);
  }
  // The machine code fills its cluster: FAT 0xC7, eight sectors.
  Bytes machine(2048);
  // Has to stay the same formula as the one the sample builder fills GAME with.
  for (size_t i = 0; i < machine.size(); ++i) machine[i] = static_cast<uint8_t>(i * 37 + 11);
  EXPECT_EQ(reading.FileBytes("GAME"), machine);
}

// What is left of a killed file: its first cluster, where no file took it.
TEST(FbasicVolume, ADeletedFileGivesBackItsFirstClusterWhereNoFileTookIt) {
  // 3000 bytes need two clusters, here 7 and 9. The entry itself names only cluster 7, so just the
  // first 2048 bytes can come back.
  const Bytes data = Pattern(3000, 5);
  // TAKEN and OVER both name cluster 20, but only OVER is live. That makes the cluster occupied,
  // while cluster 7 of GONE belongs to no live file.
  Reading reading(FbasicDisk({{"KEEP", 2, 0, 0, Bytes(10, 1), {}, false, 0},
                              {"GONE", 2, 0, 0, data, {7, 9}, true, 0},
                              {"TAKEN", 2, 0, 0, Bytes(10, 2), {20}, true, 0},
                              {"OVER", 2, 0, 0, Bytes(10, 3), {20}, false, 0}})
                      .Build());
  ASSERT_EQ(reading.why, "");
  const fs::Entry& gone = reading.volume->Entries()[1];
  ASSERT_TRUE(gone.deleted);
  EXPECT_TRUE(gone.firstFree);
  const fs::FileRead recovered = reading.volume->Recover(*reading.image, gone);
  EXPECT_EQ(recovered.bytes, Bytes(data.begin(), data.begin() + 2048));
  // The bytes returned are right, yet the read is not whole, so a caller must not take a recovered
  // file for a complete one.
  EXPECT_FALSE(recovered.whole);
  EXPECT_EQ(recovered.missing,
            "recovered its first cluster 0x07; its size and the rest of its chain went with its "
            "FAT entries");
  const fs::Entry& taken = reading.volume->Entries()[2];
  EXPECT_FALSE(taken.firstFree);
  const fs::FileRead lost = reading.volume->Recover(*reading.image, taken);
  EXPECT_TRUE(lost.bytes.empty());
  EXPECT_EQ(lost.missing,
            "its first cluster 0x14 is another file's now, or no cluster of the disk: nothing "
            "recovered");
}

// Detection: an F-BASIC disk is none of FAT8's, a FAT8 disk none of
// F-BASIC's, and each damage that leaves no F-BASIC volume says so.
TEST(FbasicVolume, WhatIsNoFbasicDiskSaysWhy) {
  // Builds a fresh disk for each case, so that one mutation does not carry over into the next.
  const auto blank = [] { return FbasicDisk({{"A", 0, 0xFF, 0, Bytes(300, 'x'), {}, false, 0}}); };
  const struct {
    const char* what;
    void (*mutate)(d88sample::Disk*);
    const char* why;
  } cases[] = {
      {"a 2DD disk",
       [](d88sample::Disk* d) {
         // The media type alone is not enough to be refused, as the next case shows. It takes a
         // sector on cylinder 40 too, which is track 40 * 2 = 80.
         d->mediaType = 0x10;
         d->tracks[80].push_back(d88sample::MakeSector(40, 0, 1, Bytes(256, 0)));
       },
       "its media type is 2DD, and F-BASIC disks are read as 2D only"},
      // A 2D disk under a 2DD media type, as a DCP file gives it back.
      {"2DD media over 40 cylinders", [](d88sample::Disk* d) { d->mediaType = 0x10; }, ""},
      {"no ID sector", [](d88sample::Disk* d) { d->tracks[0].erase(d->tracks[0].begin() + 2); },
       "it has no ID sector (C0 H0 R3) where F-BASIC keeps one"},
      {"an ID sector of another mark", [](d88sample::Disk* d) { d->tracks[0][2].data[0] = 'N'; },
       "its ID sector (C0 H0 R3) does not begin with \"S\" (it begins with 0x4E)"},
      {"no FAT sector", [](d88sample::Disk* d) { d->tracks[2].erase(d->tracks[2].begin()); },
       "its FAT sector (C1 H0 R1) is missing or short"},
      {"a short FAT sector", [](d88sample::Disk* d) { FatSector(d).resize(128); },
       "its FAT sector (C1 H0 R1) is missing or short"},
      {"a FAT value of no code", [](d88sample::Disk* d) { SetFat(d, 0x10, 0xC8); },
       "its FAT holds 0xC8 at cluster 0x10, a value F-BASIC never writes"},
      {"no directory", [](d88sample::Disk* d) { d->tracks[2].erase(d->tracks[2].begin() + 3); },
       "its first directory sector (C1 H0 R4) is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88sample::Disk disk = blank();
    c.mutate(&disk);
    // The disk is built after the mutation, so the container is well formed and the refusal comes
    // from what the file system sees in its sectors. An empty reason means that the disk must
    // open.
    Reading reading(disk.Build());
    EXPECT_EQ(reading.why, c.why);
  }

  // Each disk is its own file system's, and the other one's reason says why not.
  Reading fbasicDisk(d88sample::FbasicSample());
  fat8::Volume asFat8;
  EXPECT_EQ(fat8::ReadVolume(*fbasicDisk.image, &asFat8).kind, sys::Status::Kind::kRefused);
  std::unique_ptr<fs::Volume> found;
  // Detection over all file systems has to pick the right one as well, not just the single readers
  // when asked directly.
  ASSERT_TRUE(fs::OpenVolume(*fbasicDisk.image, &found).ok());
  EXPECT_STREQ(found->System().name, "fbasic");

  Reading fat8Disk(d88sample::Fat8Sample());
  EXPECT_EQ(fat8Disk.why,
            "its ID sector (C0 H0 R3) does not begin with \"S\" (it begins with 0xE5)");
  ASSERT_TRUE(fs::OpenVolume(*fat8Disk.image, &found).ok());
  EXPECT_STREQ(found->System().name, "fat8");
  // A FAT8 disk whose C0 H0 R3 begins with "S" by chance is still no
  // F-BASIC disk where its cylinder 1 holds no FAT F-BASIC writes.
  d88sample::Disk fat8Marked = d88sample::Fat8Disk(fat8::kLayouts[2], {});
  fat8Marked.tracks[0][2].data[0] = 'S';
  // With the mark in place the ID check passes, so the refusal has to come from the FAT. All of
  // its bytes are bad and the reason names the first, cluster 0x00.
  fat8Marked.tracks[2][0].data.assign(256, 0xE5);
  Reading marked(fat8Marked.Build());
  EXPECT_EQ(marked.why, "its FAT holds 0xE5 at cluster 0x00, a value F-BASIC never writes");

  // MS-DOS disks, with their BPB and without, are none either way.
  fat12::Volume asFat12;
  EXPECT_EQ(fat12::ReadVolume(*fbasicDisk.image, &asFat12).kind, sys::Status::Kind::kRefused);
  // Runs through each known shape both ways, since a disk without a BPB offers less to recognise
  // it by. Only the presence of a reason is checked, as it may differ between shapes.
  for (const fat12::KnownGeometry& shape : fat12::kKnownGeometries) {
    for (const bool bpb : {true, false}) {
      SCOPED_TRACE(std::string(shape.layout) + (bpb ? "" : ", no BPB"));
      Reading dos(d88sample::Fat12Disk(shape, {}, bpb).Build());
      EXPECT_NE(dos.why, "");
    }
  }
}

// Every form a last cluster takes, and every damage of a chain: what the
// entry gives, what it says, and that the other files are untouched.
TEST(FbasicVolume, EveryChainFormAndDamageIsTheEntrysOwn) {
  // Three sectors fit one cluster, whose FAT value is then 0xC0 + 3 - 1 = 0xC2. Nine sectors fill
  // one cluster and put a single sector, 0xC0, in a second.
  const Bytes three = Pattern(3 * 256, 1);
  const Bytes nine = Pattern(9 * 256, 2);
  const struct {
    const char* what;
    std::vector<FbasicFile> files;  // the first is the one looked at, B the one beside it
    std::vector<std::pair<int, uint8_t>> fat;
    // Sizes follow from the chain alone. Nine sectors give 2048 + 256 = 2304; with 0xFD in the
    // last cluster it adds nothing and 2048 are left, though it stays in the chain; in a loop both
    // clusters count in full, 4096.
    int64_t size;
    std::vector<int32_t> chain;
    std::string problem;
    // Lists the clusters that another file's chain reaches too. In the looped case B runs 5, 3, 1
    // and back to 3, so it meets A in both 1 and 3 although it was laid out over 3 alone.
    std::vector<int32_t> shared;
  } cases[] = {
      {"0xC0 + n", {{"A", 2, 0, 0, three, {5}, false, 0}}, {}, 768, {5}, "", {}},
      {"0xC7 whole", {{"A", 2, 0, 0, Pattern(2048, 3), {5}, false, 0}}, {}, 2048, {5}, "", {}},
      {"0xBF whole", {{"A", 2, 0, 0, Pattern(2048, 3), {5}, false, 0xBF}}, {}, 2048, {5}, "", {}},
      {"0xFD none used",
       {{"A", 2, 0, 0, nine, {5, 6}, false, 0}},
       {{6, 0xFD}},
       2048,
       {5, 6},
       "",
       {}},
      {"a loop",
       {{"A", 2, 0, 0, nine, {5, 6}, false, 0}},
       {{6, 5}},
       4096,
       {5, 6},
       "its chain loops back to cluster 0x05",
       {}},
      {"a free cluster",
       {{"A", 2, 0, 0, nine, {5, 6}, false, 0}},
       {{6, 0xFF}},
       2048,
       {5},
       "its chain leads to cluster 0x06, which the FAT marks free",
       {}},
      {"a reserved cluster",
       {{"A", 2, 0, 0, nine, {5, 6}, false, 0}},
       {{6, 0xFE}},
       2048,
       {5},
       "its chain leads to cluster 0x06, which the FAT marks reserved",
       {}},
      {"outside the disk",
       {{"A", 2, 0, 0, nine, {5, 6}, false, 0}},
       {{5, 0x98}},
       2048,
       {5},
       "its chain leads to cluster 0x98, outside the disk",
       {}},
      {"a first cluster outside",
       {{"A", 2, 0, 0, three, {5}, false, 0}},
       {},
       0,
       {},
       "its chain leads to cluster 0xA0, outside the disk",
       {}},
      {"a stale first cluster",
       {{"A", 2, 0, 0, three, {5}, false, 0}},
       {{5, 0xFF}},
       0,
       {},
       "its chain leads to cluster 0x05, which the FAT marks free",
       {}},
      {"a cross-link",
       {{"A", 2, 0, 0, nine, {1, 3}, false, 0}, {"B", 2, 0, 0, nine, {5, 3}, false, 0}},
       {},
       2304,
       {1, 3},
       "it shares cluster 0x03 with B",
       {3}},
      {"a cross-link in a loop",
       {{"A", 2, 0, 0, nine, {1, 3}, false, 0}, {"B", 2, 0, 0, nine, {5, 3}, false, 0}},
       {{3, 1}},
       4096,
       {1, 3},
       "its chain loops back to cluster 0x01; it shares clusters 0x01, 0x03 with B",
       {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FbasicFile> files = c.files;
    // A sound file beside the damaged one, on a cluster that no case touches; it must read in full
    // whatever happens to A.
    files.push_back({"OTHER", 0, 0xFF, 0, three, {20}, false, 0});
    d88sample::Disk disk = FbasicDisk(files);
    // These values pass detection, including 0x98, which is 152 and so the first number past the
    // last cluster. A bad link is the entry's problem and does not refuse the disk.
    for (const auto& [cluster, value] : c.fat) SetFat(&disk, cluster, value);
    // The first cluster is kept in the directory entry and not in the FAT, so the fat column
    // cannot express this case. The text must match the table's. Sector index 3 of track 2 is C1
    // H0 R4, and A is its first entry, so the field offset is used as it is.
    if (std::string(c.what) == "a first cluster outside") {
      disk.tracks[2][3].data[fbasic::kFirstClusterAt] = 0xA0;
    }
    Reading reading(disk.Build());
    ASSERT_EQ(reading.why, "");
    const fs::Entry* entry = reading.Find("A");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->size, c.size);
    EXPECT_EQ(entry->chain, c.chain);
    EXPECT_EQ(entry->problem, c.problem);
    EXPECT_EQ(entry->shared, c.shared);
    const fs::FileRead read = reading.volume->Read(*reading.image, *entry, 0);
    // A damaged file still gives the bytes its intact part holds, exactly as many as the entry's
    // size says; only whole tells that something is wrong.
    EXPECT_EQ(read.bytes.size(), static_cast<size_t>(c.size));
    EXPECT_EQ(read.whole, c.problem.empty());
    EXPECT_EQ(reading.FileBytes("OTHER"), Padded(three));
    EXPECT_EQ(reading.Find("OTHER")->problem, "");

    // No edit frees or reuses a shared cluster; a damaged file is not replaced.
    std::unique_ptr<fs::Editor> editor = reading.volume->Edit(*reading.image, false);
    fs::Done done;
    const sys::Status removed = editor->Remove(Stored("A"), &done);
    // Removal depends on sharing alone: a file with a looped or broken chain can still be removed,
    // one that shares a cluster cannot, since freeing it would hurt the other file.
    EXPECT_EQ(removed.ok(), c.shared.empty()) << removed.message;
    // A second editor, because the first may already have removed A and the put would then add a
    // new file instead of replacing the damaged one.
    std::unique_ptr<fs::Editor> other = reading.volume->Edit(*reading.image, false);
    const sys::Status put = other->Put(Stored("A"), three, "", &done);
    EXPECT_EQ(put.ok(), c.problem.empty()) << put.message;

    // A new file of eight clusters takes none that A's chain leads to, so
    // A reads as it did: a free cluster at a broken chain's end may still
    // hold its bytes.
    std::unique_ptr<fs::Editor> adding = reading.volume->Edit(*reading.image, false);
    // Eight clusters are enough to reach the contested ones, as free clusters are taken from the
    // lowest up. With A on 5 and its chain leading to a free 6, NEW would take 0 to 4 and then 6
    // if 6 were not held back, and A would read NEW's bytes.
    ASSERT_TRUE(adding->Put(Stored("NEW"), Pattern(8 * 2048, 4), "", &done).ok());
    Reading after(Applied(*adding, reading));
    ASSERT_EQ(after.why, "");
    ASSERT_NE(after.Find("A"), nullptr);
    // The problem text must stay the same too: had NEW taken the cluster, it would no longer be
    // marked free and A's chain would run into it.
    EXPECT_EQ(after.Find("A")->problem, c.problem);
    EXPECT_EQ(after.FileBytes("A"), reading.FileBytes("A"));
  }
}

// A never used entry ends the directory, so what follows it is not read, even if it looks like an
// entry. The test covers a directory that runs past slot 151, leftovers after the end, and a hole
// before it.
TEST(FbasicVolume, TheDirectoryEndsAtItsFirstNeverUsedEntryAndDamageIsNoted) {
  std::vector<FbasicFile> files;
  for (int i = 0; i < 160; ++i) {
    std::string name = "F";
    name += std::to_string(i);
    files.push_back({name, 1, 0xFF, 0, {}, {i % 152}, false, 0});
  }
  // Slots past the writers' 152 are read where the directory runs on.
  d88sample::Disk full = FbasicDisk({});
  {
    d88sample::Disk made = FbasicDisk(std::vector<FbasicFile>(files.begin(), files.begin() + 152));
    full = made;
    // Eight more entries in C1 H1 R7, each a file of its own cluster 0x00.
    Bytes& sector = full.tracks[3][6].data;
    for (int e = 0; e < 8; ++e) {
      // Clears the whole entry before the fields are set, so that no byte depends on what the
      // builder left there.
      std::fill_n(sector.begin() + e * 32, 32, 0xFF);
      std::string name = "X";
      name += std::to_string(e);
      name.resize(8, ' ');
      std::copy_n(name.begin(), 8, sector.begin() + e * 32);
      sector[static_cast<size_t>(e * 32 + fbasic::kTypeAt)] = 2;
      sector[static_cast<size_t>(e * 32 + fbasic::kAsciiAt)] = 0;
      sector[static_cast<size_t>(e * 32 + fbasic::kRandomAt)] = 0;
      // All eight name the same cluster, 151, which is also F151's. That does not matter here, as
      // only the number of entries and the last slot are looked at.
      sector[static_cast<size_t>(e * 32 + fbasic::kFirstClusterAt)] = 151;
    }
  }
  Reading reading(full.Build());
  ASSERT_EQ(reading.why, "");
  EXPECT_EQ(reading.volume->Files(), 160);
  EXPECT_EQ(reading.volume->Entries().back().slot, 159);
  // A new file finds no slot among the writers' 152.
  std::unique_ptr<fs::Editor> editor = reading.volume->Edit(*reading.image, false);
  fs::Done done;
  EXPECT_EQ(editor->Put(Stored("NEW"), Bytes(10, 1), "", &done).message,
            "the directory is full (152 entries)");

  // What lies after the end is no entry; a missing sector before it is noted.
  d88sample::Disk ended = FbasicDisk({{"A", 0, 0xFF, 0, Bytes(10, 'a'), {}, false, 0}});
  // Byte 64 is slot 2. Slot 1 stays never used, so the reader stops there and does not get to
  // GHOST.
  std::copy_n("GHOST   ", 8, ended.tracks[2][3].data.begin() + 64);
  Reading one(ended.Build());
  EXPECT_EQ(one.volume->Entries().size(), 1u);
  // A put at the end marks the slot after it as the end again.
  std::unique_ptr<fs::Editor> adding = one.volume->Edit(*one.image, false);
  // B goes into slot 1, the old end. Unless slot 2 is marked as never used in the same edit, the
  // directory would run on into GHOST and the count below would be 3.
  ASSERT_TRUE(adding->Put(Stored("B"), Bytes(10, 'b'), "", &done).ok());
  Reading two(Applied(*adding, one));
  ASSERT_EQ(two.why, "");
  EXPECT_EQ(two.volume->Entries().size(), 2u);

  d88sample::Disk holed = FbasicDisk(std::vector<FbasicFile>(files.begin(), files.begin() + 20));
  // Sector index 4 is R5. Slots 16 to 19 are still on the disk in R6, but reading stops at the
  // gap, so only the 8 entries of R4 are listed.
  holed.tracks[2].erase(holed.tracks[2].begin() + 4);  // C1 H0 R5: slots 8 to 15
  Reading gap(holed.Build());
  ASSERT_EQ(gap.why, "");
  EXPECT_EQ(gap.volume->Files(), 8);
  ASSERT_EQ(gap.volume->Notes().size(), 1u);
  EXPECT_EQ(gap.volume->Notes()[0],
            "sector C1 H0 R5 (the directory) is missing or short: the entries from it on are not "
            "read");
}

// Free clusters are 4 to 151, handed out from the lowest, and a replaced file keeps its chain and
// grows from there. The last FAT value counts the sectors in the last cluster: 5000 bytes leave
// 904 after two clusters, which is 4 sectors and gives 0xC3.
TEST(FbasicEdit, PutsRemovalsRenamesAndKindsAsTheDiskKeepsThem) {
  Reading reading(d88sample::FbasicSample());
  ASSERT_EQ(reading.why, "");
  const struct {
    const char* what;
    const char* host;
    size_t size;
    const char* kind;
    const char* words;  // nullptr for a refusal
    std::vector<int32_t> chain;
    uint8_t last;  // the last cluster's FAT value
  } cases[] = {
      {"a new text file", "NEW", 300, "", "basic, ascii", {4}, 0xC1},
      {"a new file of no bytes", "EMPTY", 0, "machine", "machine", {4}, 0xFD},
      {"a whole cluster", "NEW", 2048, "machine", "machine", {4}, 0xC7},
      {"two clusters", "NEW", 2049, "data", "data, ascii", {4, 5}, 0xC0},
      {"random access", "NEW", 256, "random", "data, random", {4}, 0xC0},
      {"a replaced file keeps its kind and chain", "GAME", 700, "", "machine", {2}, 0xC2},
      {"and grows from it", "GAME", 5000, "", "machine", {2, 4, 5}, 0xC3},
      {"and takes the kind given", "TOKENS", 10, "ascii", "basic, ascii", {1}, 0xC0},
      {"a kind the disk lacks", "NEW", 10, "sprite", nullptr, {}, 0},
      {"too large", "NEW", 149 * 2048, "", nullptr, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own editor, so the expected chains all start from the unchanged sample.
    std::unique_ptr<fs::Editor> editor = reading.volume->Edit(*reading.image, false);
    fs::Done done;
    const Bytes bytes = Pattern(c.size, 4);
    // With an empty kind a replaced file keeps its own and a new one becomes ASCII BASIC, whatever
    // its bytes. Choosing a kind from the bytes happens outside Put and shows only in the d88fs
    // test below.
    const sys::Status put = editor->Put(Stored(c.host), bytes, c.kind, &done);
    if (c.words == nullptr) {
      EXPECT_EQ(put.kind, sys::Status::Kind::kRefused);
      // Starts at 1 so that the 0 expected afterwards can only have come from Applied. A refused
      // put must leave nothing planned in the editor.
      size_t writes = 1;
      Applied(*editor, reading, &writes);
      EXPECT_EQ(writes, 0u);
      continue;
    }
    ASSERT_TRUE(put.ok()) << put.message;
    EXPECT_EQ(done.words, c.words);
    EXPECT_EQ(done.chain, c.chain);
    // Reads the edited container from scratch, so the result is judged by what is on the disk and
    // not by what the editor reports in done.
    Reading after(Applied(*editor, reading));
    ASSERT_EQ(after.why, "");
    const fs::Entry* entry = after.Find(c.host);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, c.words);
    EXPECT_EQ(entry->chain, c.chain);
    EXPECT_EQ(after.FileBytes(c.host), Padded(bytes));
    // Reads the disk through F-BASIC's own volume to get at the FAT byte itself; the size alone
    // would not tell 0xC7 from 0xBF in a full last cluster.
    fbasic::Volume raw;
    ASSERT_TRUE(fbasic::ReadVolume(*after.image, &raw).ok());
    EXPECT_EQ(raw.Fat(c.chain.back()), c.last);
    for (const char* other : {"HELLO", "TOKENS", "GAME"}) {
      if (std::string(other) != c.host) {
        EXPECT_EQ(after.FileBytes(other), reading.FileBytes(other));
      }
    }
  }
  std::string too = "it does not fit: it needs 149 clusters, and the disk has 148 clusters for it";
  {
    std::unique_ptr<fs::Editor> editor = reading.volume->Edit(*reading.image, false);
    fs::Done done;
    EXPECT_EQ(editor->Put(Stored("NEW"), Bytes(149 * 2048, 1), "", &done).message, too);
  }

  // rm frees the chain and marks the entry alone; mv and attr change the entry alone.
  std::unique_ptr<fs::Editor> editor = reading.volume->Edit(*reading.image, false);
  // One editor takes all of the following edits and each sees the ones before it, though nothing
  // is written yet: the second removal finds no GAME, and HI exists as soon as the rename is done.
  fs::Done done;
  ASSERT_TRUE(editor->Remove(Stored("GAME"), &done).ok());
  EXPECT_EQ(done.chain, std::vector<int32_t>{2});
  EXPECT_EQ(editor->Remove(Stored("GAME"), &done).message, "no such file on the disk");
  ASSERT_TRUE(editor->Rename(Stored("HELLO"), Stored("HI"), &done).ok());
  EXPECT_EQ(editor->Rename(Stored("HI"), Stored("TOKENS"), &done).message,
            "the disk holds a file of the new name already");
  // A read-only value of -1 passes although the file system has no such mark, while the 1 used
  // below is refused.
  ASSERT_TRUE(editor->SetAttribute(Stored("TOKENS"), "machine", -1, &done).ok());
  EXPECT_EQ(done.words, "machine");
  EXPECT_EQ(editor->SetAttribute(Stored("TOKENS"), "", 1, &done).message,
            "F-BASIC keeps no read-only mark for a file");
  // The refused edits in between must not have spoiled the accepted ones; all three of those are
  // checked in the one result.
  Reading after(Applied(*editor, reading));
  ASSERT_EQ(after.why, "");
  // The 148 free clusters of the sample and the one that GAME held.
  EXPECT_EQ(after.volume->FreeClusters(), 149);
  EXPECT_EQ(after.Find("GAME"), nullptr);
  EXPECT_EQ(after.FileBytes("HI"), reading.FileBytes("HELLO"));
  EXPECT_EQ(after.Find("TOKENS")->kind, "machine");
  // GAME keeps its slot, the third, as a deleted entry. Its cluster 2 is free again, so its
  // content could still be recovered.
  const fs::Entry& killed = after.volume->Entries()[2];
  EXPECT_TRUE(killed.deleted);
  EXPECT_TRUE(killed.firstFree);
  // Only the first byte of a killed entry changes, as the machine leaves it.
  Bytes was = reading.volume->Entries()[2].raw;
  was[0] = 0x00;
  EXPECT_EQ(killed.raw, was);
}

// A new entry's bytes beside its fields are as the disk's entries have them.
TEST(FbasicEdit, ANewEntryIsPaddedAsTheDisksOthersAre) {
  for (const uint8_t pad : {uint8_t{0x00}, uint8_t{0xFF}}) {
    SCOPED_TRACE(static_cast<int>(pad));
    // With an entry on the disk its unused bytes decide the padding. With none there is nothing to
    // copy from, and 0xFF is expected whatever pad the disk was built with.
    for (const bool empty : {false, true}) {
      std::vector<FbasicFile> files;
      if (!empty) files.push_back({"OLD", 0, 0xFF, 0, Bytes(10, 'o'), {}, false, 0});
      Reading reading(FbasicDisk(files, 0xE5, pad).Build());
      ASSERT_EQ(reading.why, "");
      std::unique_ptr<fs::Editor> editor = reading.volume->Edit(*reading.image, false);
      fs::Done done;
      ASSERT_TRUE(editor->Put(Stored("NEW"), Bytes(10, 'n'), "machine", &done).ok());
      Reading after(Applied(*editor, reading));
      const fs::Entry* entry = after.Find("NEW");
      ASSERT_NE(entry, nullptr);
      Bytes expected(32, empty ? uint8_t{0xFF} : pad);
      std::copy_n("NEW     ", 8, expected.begin());
      expected[fbasic::kTypeAt] = fbasic::kTypeMachine;
      expected[fbasic::kAsciiAt] = 0;
      expected[fbasic::kRandomAt] = 0;
      // OLD lies in cluster 0, so NEW gets cluster 1; on the empty disk it gets cluster 0.
      expected[fbasic::kFirstClusterAt] = empty ? 0 : 1;
      // Compares the entry byte for byte, so a stray value outside the named fields fails as well.
      EXPECT_EQ(entry->raw, expected);
    }
  }
}

// Random disks of fragmented chains and deleted entries: every file put
// back as it reads changes nothing; a changed file put and the original put
// back gives the image's bytes exactly; a file of another size reads back.
TEST(FbasicEdit, PutsRoundTripExactlyOnGeneratedDisks) {
  // A fixed seed makes a failing round repeatable. The standard fixes the generator's numbers but
  // not how std::shuffle uses them, so another standard library may produce other disks.
  std::mt19937 random(53);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The clusters in random order. Files take consecutive runs of this list through next, so
    // chains are scattered over the disk but never overlap.
    std::vector<int> free(152);
    for (int k = 0; k < 152; ++k) free[static_cast<size_t>(k)] = k;
    std::shuffle(free.begin(), free.end(), random);
    std::vector<FbasicFile> files;
    size_t next = 0;
    const int count = 1 + static_cast<int>(random() % 12);
    for (int f = 0; f < count; ++f) {
      const size_t size = random() % 6000;
      // Even a file of no bytes occupies one cluster. The largest size, 5999, needs three, so
      // twelve files take at most 36 of the 152 clusters.
      const size_t clusters = std::max<size_t>(1, (size + 2047) / 2048);
      if (next + clusters > free.size()) break;
      std::vector<int> chain(free.begin() + static_cast<std::ptrdiff_t>(next),
                             free.begin() + static_cast<std::ptrdiff_t>(next + clusters));
      next += clusters;
      const uint8_t type = static_cast<uint8_t>(random() % 3);
      // Machine code, type 2, gets an ASCII flag of 0 and the other types 0xFF. About one file in
      // five is built as deleted.
      files.push_back({"FILE" + std::to_string(f), type, type == 2 ? uint8_t{0} : uint8_t{0xFF}, 0,
                       Pattern(size, static_cast<uint8_t>(f)), chain, random() % 5 == 0, 0});
    }
    const Bytes original = FbasicDisk(files, 0xE5, round % 2 == 0 ? 0xFF : 0x00).Build();
    Reading before(original);
    ASSERT_EQ(before.why, "");
    std::vector<std::pair<std::string, Bytes>> live;
    for (const FbasicFile& file : files) {
      // Keeps the bytes as the disk gives them, padded to whole sectors, and not the ones the file
      // was made from; only these can be put back without a change.
      if (!file.deleted) live.emplace_back(file.name, before.FileBytes(file.name));
    }
    // Possible when every file of the round came out deleted; there is then nothing to put.
    if (live.empty()) continue;
    {
      std::unique_ptr<fs::Editor> editor = before.volume->Edit(*before.image, false);
      fs::Done done;
      for (const auto& [name, bytes] : live) {
        ASSERT_EQ(editor->Put(Stored(name), bytes, "", &done).message, "");
      }
      size_t writes = 1;
      Applied(*editor, before, &writes);
      // Putting back identical content must plan no write at all, also with all files going
      // through one editor.
      EXPECT_EQ(writes, 0u);
    }
    const auto& [name, bytes] = live[random() % live.size()];
    Bytes changed = bytes;
    // Flips bits in every byte but keeps the length, so the chain and its FAT values can stay as
    // they are. That is what makes the exact way back below possible.
    for (uint8_t& byte : changed) byte ^= 0x5A;
    std::unique_ptr<fs::Editor> editor = before.volume->Edit(*before.image, false);
    fs::Done done;
    ASSERT_EQ(editor->Put(Stored(name), changed, "", &done).message, "");
    Reading after(Applied(*editor, before));
    ASSERT_EQ(after.why, "");
    for (const auto& [other, was] : live) {
      EXPECT_EQ(after.FileBytes(other), other == name ? Padded(changed) : was) << other;
    }
    std::unique_ptr<fs::Editor> back = after.volume->Edit(*after.image, false);
    ASSERT_EQ(back->Put(Stored(name), bytes, "", &done).message, "");
    // Compares the whole container and not just the file, so any lasting change to the FAT, the
    // directory or another sector would show.
    EXPECT_EQ(Applied(*back, after), original);

    const Bytes resized = Pattern(random() % 9000, 9);
    // Starts again from the untouched disk. The new size, at most 8999 bytes, may be smaller or
    // larger than the old, so chains are both cut and extended.
    std::unique_ptr<fs::Editor> resize = before.volume->Edit(*before.image, false);
    const std::string why = resize->Put(Stored(name), resized, "", &done).message;
    // Lack of room is the only refusal accepted here; any other reason fails the round.
    if (!why.empty()) {
      EXPECT_NE(why.find("does not fit"), std::string::npos) << why;
      continue;
    }
    Reading regrown(Applied(*resize, before));
    ASSERT_EQ(regrown.why, "");
    EXPECT_EQ(regrown.FileBytes(name), Padded(resized));
    for (const auto& [other, was] : live) {
      if (other != name) {
        EXPECT_EQ(regrown.FileBytes(other), was) << other;
      }
    }
  }
}

}  // namespace

namespace {

namespace stdfs = std::filesystem;

// Runs the d88fs program itself in a scratch directory of its own for each test, so files are
// named by relative paths as a user would give them, and one test's files do not reach another.
class FbasicFsTest : public ::testing::Test {
 protected:
  // The result with the lines ended by '\n' alone, as on Windows the C
  // runtime ends them otherwise.
  d88test::ToolResult Fs(std::vector<std::string> args) {
    // args is a copy, so the caller's list, which may be used again, does not get the program name
    // added.
    args.insert(args.begin(), "d88fs");
    d88test::ToolResult result = d88test::RunProgram(d88test::FsPath(), args, dir.path());
    std::erase(result.out, '\r');
    std::erase(result.err, '\r');
    return result;
  }
  stdfs::path Path(const std::string& name) const { return dir.path() / name; }

  d88test::ScratchDir dir;
  const Bytes sample = d88sample::FbasicSample();
};

// A flagged FAT or directory sector is said by ls, and an edit that would
// rewrite it is refused unless --rewrite-flagged, which clears its flag; an
// edit that leaves it as it is goes on.
TEST_F(FbasicFsTest, AFlaggedFatOrDirectorySectorIsRewrittenOnlyWhenAsked) {
  const struct {
    size_t index;  // in track 2 (C1 H0): R1 the FAT, R4 the directory's first sector
    const char* name;
    // rm has to free A's cluster and so rewrites the FAT, whereas mv changes a directory entry
    // alone. With the directory sector flagged it is mv that is refused, and a put of A goes on:
    // 10 and 20 bytes both take one sector, so neither the entry nor the FAT value changes.
    std::vector<std::string> refused;  // an edit that rewrites it
    std::vector<std::string> goesOn;   // one that does not
  } cases[] = {
      {0,
       "FAT sector track 2 (C 1 H 0 R 1)",
       {"rm", "fm7.d77", "new.d77", "A"},
       {"mv", "fm7.d77", "new.d77", "B", "D"}},
      {3,
       "directory sector track 2 (C 1 H 0 R 4)",
       {"mv", "fm7.d77", "new.d77", "B", "D"},
       {"put", "fm7.d77", "new.d77", "A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d88sample::Disk disk = FbasicDisk({{"A", 0, 0xFF, 0, Bytes(10, 'a'), {}, false, 0},
                                       {"B", 0, 0xFF, 0, Bytes(10, 'b'), {}, false, 0}});
    // Only the status is altered. The sector's bytes stay good, so the volume still opens and the
    // flag is the only thing that can stop the edit.
    disk.tracks[2][c.index].status = disk::kStatusDataCrcError;
    d88sample::WriteFile(Path("fm7.d77"), disk.Build());
    d88sample::WriteFile(Path("A"), Bytes(20, 'z'));  // A's new bytes, in its own cluster
    const std::string name = c.name;
    const d88test::ToolResult ls = Fs({"ls", "fm7.d77"});
    EXPECT_NE(ls.out.find("  note: " + name +
                          " is flagged (data CRC error); read as the image holds it\n"),
              std::string::npos)
        << ls.out;
    const d88test::ToolResult refused = Fs(c.refused);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "d88fs: " + name +
                               " is flagged (data CRC error): the change would rewrite it, "
                               "keeping the flag; nothing was written (--rewrite-flagged writes "
                               "it with its flag cleared)\n");
    EXPECT_FALSE(stdfs::exists(Path("new.d77")));
    std::vector<std::string> asked = c.refused;
    // The option goes in after the subcommand, which is the first element; the program name is
    // added later, in Fs.
    asked.insert(asked.begin() + 1, "--rewrite-flagged");
    const d88test::ToolResult rewritten = Fs(asked);
    ASSERT_EQ(rewritten.status, 0) << rewritten.err;
    EXPECT_NE(rewritten.out.find("rewrote " + name + " with its flag (data CRC error) cleared\n"),
              std::string::npos)
        << rewritten.out;
    const Bytes made = d88sample::ReadFile(Path("new.d77"));
    d88::MemorySource source(made.data(), made.size());
    const auto reader = std::make_unique<d88::D88Image>();
    // Looks at the result through the container reader, because the flag belongs to the sector's
    // record and not to the file system.
    ASSERT_TRUE(reader->Open(source) && reader->SelectDisk(0));
    disk::SectorRecord records[16];
    ASSERT_EQ(reader->ReadSectorRecords(2, records, 16), 16);
    const disk::SectorFlags normal = {0, 0, disk::kStatusNormal};
    EXPECT_EQ(records[c.index].flags, normal);
    // Clears the output away, so that the next command starts without a file of that name.
    stdfs::remove(Path("new.d77"));
    const d88test::ToolResult other = Fs(c.goesOn);
    EXPECT_EQ(other.status, 0) << other.err;
    stdfs::remove(Path("new.d77"));
  }
}

// "ﾃｽﾄ" as the host names it.
const std::string kKana = "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84";

TEST_F(FbasicFsTest, LsGetPutAndRmAsAUserRunsThem) {
  d88sample::WriteFile(Path("fm7.d77"), sample);
  d88test::ToolResult ls = Fs({"ls", "-a", "fm7.d77"});
  EXPECT_EQ(ls.status, 0) << ls.err;
  // Matches the listing to the character, so a change of column width or wording has to be made
  // here too. The count of 4 leaves out the deleted entry, whose size is unknown and whose cluster
  // 0x03 is shown as in use by the last file.
  EXPECT_EQ(ls.out,
            "image 0: FM-7 2D, 4 files, 148 of 152 clusters free\n"
            "  HELLO          basic, ascii               256  0x00\n"
            "  TOKENS         basic                      256  0x01\n"
            "  GAME           machine                   2048  0x02\n"
            "  %00LD          deleted, basic, ascii        -  0x03 (in use)\n"
            "  " +
                kKana + "            data, ascii                512  0x03\n");

  stdfs::create_directory(Path("out"));
  // Without file names get fetches every live file; the four paths used below all come from this
  // one call.
  d88test::ToolResult get = Fs({"get", "-C", "out", "fm7.d77"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(d88sample::ReadFile(Path("out") / "GAME").size(), 2048u);
  const Bytes hello = d88sample::ReadFile(Path("out") / "HELLO");
  ASSERT_EQ(hello.size(), 256u);
  EXPECT_EQ(std::string(hello.begin(), hello.begin() + 10), "\r\n10 PRINT");

  // Everything got, put back, changes nothing, and says so.
  const std::vector<std::string> all = {"out/HELLO", "out/TOKENS", "out/GAME", "out/" + kKana};
  std::vector<std::string> putAll = {"put", "fm7.d77", "same.d77"};
  putAll.insert(putAll.end(), all.begin(), all.end());
  d88test::ToolResult put = Fs(putAll);
  // A put that would change nothing counts as a failure for the exit status, and no output file is
  // made.
  EXPECT_EQ(put.status, 1);
  EXPECT_FALSE(stdfs::exists(Path("same.d77")));

  // A changed file put, then the original put back, gives the image's bytes.
  Bytes changed = d88sample::ReadFile(Path("out") / "GAME");
  for (uint8_t& byte : changed) byte ^= 0x5A;
  d88sample::WriteFile(Path("GAME"), changed);
  put = Fs({"put", "fm7.d77", "changed.d77", "GAME"});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out, "replaced GAME (machine, 2048 bytes, clusters 0x02)\nwrote changed.d77\n");
  // A larger one grows from its chain.
  d88sample::WriteFile(Path("GAME"), Pattern(5000, 7));
  put = Fs({"put", "fm7.d77", "grown.d77", "GAME"});
  EXPECT_EQ(put.status, 0) << put.err;
  // 5000 bytes round up to 20 sectors, 5120 bytes, in three clusters. GAME keeps 0x02 and skips
  // 0x03, which another file holds. The source is fm7.d77 again, unaffected by the put before, as
  // each command writes to a new image.
  EXPECT_EQ(put.out,
            "replaced GAME (machine, 5120 bytes, clusters 0x02, 0x04-0x05)\nwrote grown.d77\n");
  put = Fs({"put", "changed.d77", "back.d77", "out/GAME"});
  EXPECT_EQ(put.status, 0) << put.err;
  // The two puts together must cancel out over the entire image, FAT and directory included.
  EXPECT_EQ(d88sample::ReadFile(Path("back.d77")), sample);

  // A new text file is ASCII BASIC; a new binary one machine code.
  d88sample::WriteFile(Path("LIST"), Bytes{'1', '0', ' ', 'E', 'N', 'D', '\r', '\n', 0x1A});
  d88sample::WriteFile(Path("CODE"), Bytes{0x86, 0x00, 0x39});
  put = Fs({"put", "fm7.d77", "new.d77", "LIST", "CODE"});
  EXPECT_EQ(put.status, 0) << put.err;
  // With no kind given the tool looks at the content: LIST is plain text, CODE holds bytes such as
  // 0x00 that text does not. Both sizes are shown as one full sector, as the disk keeps no finer
  // length.
  EXPECT_EQ(put.out,
            "added LIST (basic, ascii, 256 bytes, clusters 0x04), the kind its bytes show\n"
            "added CODE (machine, 256 bytes, clusters 0x05), the kind its bytes show\n"
            "wrote new.d77\n");
  d88test::ToolResult rm = Fs({"rm", "new.d77", "removed.d77", "LIST", "CODE"});
  EXPECT_EQ(rm.status, 0) << rm.err;
  Reading removed(d88sample::ReadFile(Path("removed.d77")));
  ASSERT_EQ(removed.why, "");
  // The entries of LIST and CODE are only marked deleted and no longer count as files, and both of
  // their clusters are free again.
  EXPECT_EQ(removed.volume->Files(), 4);
  EXPECT_EQ(removed.volume->FreeClusters(), 148);

  // Refusals write nothing.
  put = Fs({"put", "fm7.d77", "long.d77", "out/GAME", "--as", "NINECHARS"});
  EXPECT_EQ(put.status, 1);
  EXPECT_FALSE(stdfs::exists(Path("long.d77")));
}

}  // namespace

// The content digest: its bytes exactly as the README gives them, the same
// for one disk in every format that holds it whole and for D88 files that
// differ only in their headers, another for any change of the sectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88/memory_source.h"
#include "d88/writer.h"
#include "formats/digest.h"
#include "formats/fdi.h"
#include "formats/formats.h"
#include "testing/generated_disk.h"
#include "text/digest.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The digest of the first disk of `bytes`, read through the table.
std::string DigestThroughTable(const Bytes& bytes, const char* path) {
  // The disk is read from memory; `path` is only a name handed to the reader, and no such file is
  // written.
  d88::MemorySource source(bytes.data(), bytes.size());
  formats::Input input;
  formats::Reading reading;
  reading.anyFormat = true;
  reading.path = path;
  // The steps depend on each other in this order: open, select the disk, read it. EXPECT is used
  // since gtest's ASSERT macros return without a value, which a function returning a string cannot
  // do.
  EXPECT_EQ(input.Open(source, reading), 0);
  EXPECT_TRUE(input.GetView().SelectDisk(0));
  disk::Disk read;
  EXPECT_TRUE(disk::ReadDisk(input.GetView(), &read).ok());
  return formats::ContentDigest(read);
}

TEST(ContentDigestTest, HashesEachSectorsFieldsAsDocumented) {
  disk::Disk two;
  two.name = "NOT HASHED";
  // Tracks 0 and 2 are filled below and track 1 stays without sectors.
  two.tracks.resize(3);  // the absent tracks add nothing
  disk::Sector fm;
  fm.r = 1;
  fm.flags = {disk::kDensityFm, disk::kDeletedData, disk::kStatusNormal};
  for (int i = 0; i < 128; ++i) fm.data.push_back(static_cast<uint8_t>(i));
  disk::Sector crc;
  crc.r = 2;
  crc.n = 1;
  crc.flags.status = disk::kStatusDataCrcError;
  // Three bytes are far fewer than the 256 that a size code of 1 stands for. The length is hashed
  // as a field of its own, here 03 00 00 00, so such a sector is told from a full one.
  crc.data = {'a', 'b', 'c'};
  two.tracks[0].sectors = {fm};
  two.tracks[2].sectors = {crc};
  // C H R N density mark length(LE32) data, sector after sector.
  EXPECT_EQ(formats::ContentDigest(two), "42f628a9c76e39da3d88830d672c96efdc9a1255");
  // This is the SHA-1 of no input at all, so an empty disk adds nothing, not even a count or a
  // header.
  EXPECT_EQ(formats::ContentDigest(disk::Disk()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(ContentDigestTest, OneDiskHasOneDigestInEveryFormatAndHeader) {
  const disk::Disk made = d88test::GeneratedDisk({77, 2, 8, 3, false}, 5);
  const std::string digest = formats::ContentDigest(made);
  Bytes raw, fdi, d88, renamed;
  ASSERT_TRUE(formats::WriteRaw({made}, &raw).ok());
  ASSERT_TRUE(formats::WriteFdi({made}, &fdi).ok());
  ASSERT_TRUE(d88::WriteD88({made}, &d88).ok());
  disk::Disk other = made;
  other.name = "ANOTHER NAME";
  other.writeProtected = true;
  other.mediaType = 0x10;
  ASSERT_TRUE(d88::WriteD88({other}, &renamed).ok());
  // Makes sure that the changed header really reached the file; two equal files would prove
  // nothing about the digest.
  ASSERT_NE(d88, renamed);
  EXPECT_EQ(DigestThroughTable(raw, "a.hdm"), digest);
  EXPECT_EQ(DigestThroughTable(fdi, "a.fdi"), digest);
  EXPECT_EQ(DigestThroughTable(d88, "a.d88"), digest);
  EXPECT_EQ(DigestThroughTable(renamed, "b.d88"), digest);
}

TEST(ContentDigestTest, AMarkIsOneMarkHoweverItIsStoredAndAnyChangeIsSeen) {
  const disk::Disk made = d88test::GeneratedDisk({40, 2, 16, 1, false}, 6);
  // Each change is made to the same sector of a fresh copy, so a digest shows that one change and
  // no earlier one.
  const auto changed = [&](void (*change)(disk::Sector&)) {
    disk::Disk copy = made;
    change(copy.tracks[3].sectors[2]);
    return formats::ContentDigest(copy);
  };
  const std::string byFlag = changed([](disk::Sector& s) { s.flags.deleted = disk::kDeletedData; });
  const std::string byStatus =
      changed([](disk::Sector& s) { s.flags.status = disk::kStatusDeleted; });
  EXPECT_EQ(byFlag, byStatus);
  // `byStatus` is left out on purpose: it equals `byFlag`, and the loop below demands that no two
  // entries match.
  const std::string digests[] = {
      formats::ContentDigest(made),
      byFlag,
      changed([](disk::Sector& s) { s.flags.status = disk::kStatusDataCrcError; }),
      changed([](disk::Sector& s) { s.flags.density = disk::kDensityFm; }),
      changed([](disk::Sector& s) { s.data[255] ^= 1; }),
      changed([](disk::Sector& s) { s.data.pop_back(); }),
      changed([](disk::Sector& s) { s.r = 30; }),
      changed([](disk::Sector& s) { s.n = 2; }),
  };
  // Compares each pair once, 28 pairs for the 8 digests, so two different changes may not share a
  // digest either.
  for (size_t i = 0; i < std::size(digests); ++i) {
    for (size_t j = i + 1; j < std::size(digests); ++j) EXPECT_NE(digests[i], digests[j]) << i << j;
  }
}

TEST(ContentDigestTest, TheRawDumpsDigestsAreThoseOfItsBytesWhereADumpHoldsTheDisk) {
  disk::Disk made = d88test::GeneratedDisk({80, 2, 16, 1, false}, 8);
  Bytes raw;
  ASSERT_TRUE(formats::WriteRaw({made}, &raw).ok());
  // The expected values come from the bytes of a dump actually written, while RawDumpDigests is
  // given only the disk.
  text::Digests expected;
  expected.Add(raw.data(), raw.size());
  const formats::DumpDigests dump = formats::RawDumpDigests(made);
  EXPECT_TRUE(dump.held);
  EXPECT_EQ(dump.crc32, expected.Crc32());
  EXPECT_EQ(dump.sha1, expected.Sha1());
  // A dump of bare sector data has no place for a deleted mark, so this one flag is enough to make
  // `held` false.
  made.tracks[5].sectors[0].flags.deleted = disk::kDeletedData;
  EXPECT_FALSE(formats::RawDumpDigests(made).held);
}

}  // namespace

// d88conv end to end: conversions there and back that keep every byte, each
// refusal with its words and nothing written, the losses taken with
// --lossy, the notes of what a format keeps no place for, and a read that
// fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "d88/writer.h"
#include "formats/fdi.h"
#include "formats/formats.h"
#include "formats/raw.h"
#include "sample/image_builder.h"
#include "testing/generated_disk.h"
#include "testing/run_tool.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using d88sample::ReadFile;
using d88sample::WriteFile;
using d88test::ToolResult;

// EXPECT_TRUE rather than ASSERT_TRUE, because ASSERT_* needs a function that returns void. If
// WriteD88 fails, the test is marked as failed and still goes on with whatever bytes holds.
Bytes D88Of(const std::vector<disk::Disk>& disks) {
  Bytes bytes;
  EXPECT_TRUE(d88::WriteD88(disks, &bytes).ok());
  return bytes;
}

// googletest builds a new fixture for each TEST_F, so a test starts with a ScratchDir of its own
// and finds no file of another test. Inputs are placed with Path() and named bare in Conv(), which
// runs the program in that same directory.
class ConvTest : public ::testing::Test {
 protected:
  // args leaves out the program's name, which is put in front as argv[0]. The exit status comes
  // back unchecked, so a caller must compare it itself.
  ToolResult Conv(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"d88conv"};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolResult result = d88test::RunProgram(d88test::ConvPath(), argv, dir.path());
    // Windows ends the lines with CR LF; the words are the same.
    std::erase(result.err, '\r');
    std::erase(result.out, '\r');
    return result;
  }
  fs::path Path(const char* name) const { return dir.path() / name; }

  d88test::ScratchDir dir;
};

TEST_F(ConvTest, ConvertsThereAndBackByteForByte) {
  const disk::Disk made = d88test::GeneratedDisk({77, 2, 8, 3, false}, 11);
  Bytes hdm;
  ASSERT_TRUE(formats::WriteRaw({made}, &hdm).ok());
  WriteFile(Path("disk.hdm"), hdm);
  const struct {
    std::vector<std::string> args;
    const char* output;
  } steps[] = {
      {{"disk.hdm", "disk.d88"}, "disk.d88"},
      {{"disk.d88", "disk.fdi"}, "disk.fdi"},
      {{"disk.fdi", "again.hdm"}, "again.hdm"},
      {{"--to", "hdm", "disk.fdi", "again.bin"}, "again.bin"},
      {{"--to", "D88", "again.bin", "again.dat"}, "again.dat"},
  };
  // EXPECT lets the chain run on after a failed step, so one broken conversion also shows up in
  // the steps that use its output. An empty err means that no note or loss was reported.
  for (const auto& step : steps) {
    const ToolResult result = Conv(step.args);
    EXPECT_EQ(result.status, 0) << step.output << ": " << result.err;
    EXPECT_EQ(result.err, "") << step.output;
  }
  EXPECT_EQ(ReadFile(Path("disk.d88")), D88Of({made}));
  EXPECT_EQ(ReadFile(Path("again.hdm")), hdm);
  EXPECT_EQ(ReadFile(Path("again.bin")), hdm);
  EXPECT_EQ(ReadFile(Path("again.dat")), D88Of({made}));
  // The FDI file is compared with what WriteFdi makes of the disk itself, so an error that the way
  // there and the way back cancel out is still caught.
  Bytes fdi;
  ASSERT_TRUE(formats::WriteFdi({made}, &fdi).ok());
  EXPECT_EQ(ReadFile(Path("disk.fdi")), fdi);
}

// --image N converts disk N of a container alone, whichever it is (only
// that disk is read).
TEST_F(ConvTest, ImageNConvertsThatDiskOfAContainer) {
  std::vector<disk::Disk> disks;
  // Seeds 21, 22 and 23 make the three images. The comparison below can tell a wrong N only as
  // long as their contents differ.
  for (int seed = 21; seed < 24; ++seed) {
    disks.push_back(d88test::GeneratedDisk({77, 2, 8, 3, false}, seed));
  }
  WriteFile(Path("three.d88"), D88Of(disks));
  // N counts from 0, so --image 2 is the last of the three. out.hdm is written again in each
  // round; the ASSERT on the status ends the test before a failed round could be compared with the
  // file of the round before.
  for (size_t n = 0; n < disks.size(); ++n) {
    SCOPED_TRACE(n);
    const ToolResult result = Conv({"--image", std::to_string(n), "three.d88", "out.hdm"});
    ASSERT_EQ(result.status, 0) << result.err;
    Bytes expected;
    ASSERT_TRUE(formats::WriteRaw({disks[n]}, &expected).ok());
    EXPECT_EQ(ReadFile(Path("out.hdm")), expected);
  }
}

// Every row of the table but D88's: a disk the format holds whole goes from
// D88 to it as the row's writer writes it, is recognised as that row, and
// comes back as the same D88 file.
TEST_F(ConvTest, EveryFormatOfTheTableTakesADiskItHoldsAndGivesItBack) {
  const disk::Disk made = d88test::GeneratedDisk({77, 2, 8, 3, false}, 14);
  WriteFile(Path("disk.d88"), D88Of({made}));
  for (const formats::Format& format : formats::Formats()) {
    // The row is told by its address, so D88Format() has to refer to the element of Formats()
    // itself and the loop variable has to stay a reference. A copy would have another address, and
    // D88 would not be skipped.
    if (&format == &formats::D88Format()) continue;
    SCOPED_TRACE(format.name);
    Bytes expected;
    ASSERT_TRUE(format.write({made}, &expected).ok());
    const ToolResult there = Conv({"--to", format.name, "disk.d88", "out.bin"});
    ASSERT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(ReadFile(Path("out.bin")), expected);
    // The name out.bin says nothing about the format, so d88conv has to find the row from the file
    // itself on the way back.
    const ToolResult back = Conv({"out.bin", "back.d88"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadFile(Path("back.d88")), D88Of({made}));
    ToolResult info = d88test::RunProgram(d88test::InfoPath(), {"d88info", "out.bin"}, dir.path());
    std::erase(info.out, '\r');  // Windows ends the lines with CR LF
    // rfind with position 0 looks at index 0 alone, so this tests that the listing starts with the
    // text, without searching the rest of it.
    EXPECT_EQ(info.out.rfind(std::string("out.bin: ") + format.name + ", 1 image\n", 0), 0u)
        << info.out;
    // Both files go before the next row, so that a run which exits with 0 but writes nothing
    // cannot pass on what an earlier row left.
    fs::remove(Path("out.bin"));
    fs::remove(Path("back.d88"));
  }
}

TEST_F(ConvTest, EachRefusalSaysWhyAndWritesNothing) {
  disk::Disk marked = d88test::GeneratedDisk({40, 2, 16, 1, false}, 12);
  // Track index is cylinder * 2 + head, and sectors are indexed from 0 while R counts from 1. So
  // tracks[6].sectors[4] is cylinder 3 head 0 R 5, and tracks[7].sectors[0] is cylinder 3 head 1 R
  // 1, as the first case's message names them.
  marked.tracks[6].sectors[4].flags.deleted = disk::kDeletedData;
  marked.tracks[7].sectors[0].flags.status = disk::kStatusDataCrcError;
  WriteFile(Path("marked.d88"), D88Of({marked}));
  const disk::Disk plain = d88test::GeneratedDisk({40, 2, 16, 1, false}, 13);
  WriteFile(Path("two.d88"), D88Of({plain, plain}));
  WriteFile(Path("short.bin"), Bytes(100, 0x55));
  Bytes dump;
  ASSERT_TRUE(formats::WriteRaw({plain}, &dump).ok());
  WriteFile(Path("disk.2d"), dump);
  // A hard link gives one file two names, so comparing the names of input and output is not enough
  // to see that writing link.2d would write over disk.2d.
  fs::create_hard_link(Path("disk.2d"), Path("link.2d"));
  // Every track a walk of the same 300 records: 164 times what the file
  // holds, were they read as values.
  d88sample::Disk shared;
  // A record without data takes 16 bytes, so the image is 688 + 300 * 16 = 5488 bytes long, the
  // number in the expected message. The cast wraps at 256: records 256 to 299 carry R 0 to 43
  // again, which does not matter here.
  for (int r = 0; r < 300; ++r) {
    shared.tracks[0].push_back(d88sample::MakeSector(0, 0, static_cast<uint8_t>(r), {}, 0));
  }
  // 0x2B0 is 688, the length of the header, and so the place where track 0's records start.
  for (int track = 1; track < 164; ++track) shared.trackOffset[track] = 0x2B0;
  WriteFile(Path("shared.d88"), shared.Build());
  // Tracks 16 bytes apart, each 16 records of 256 bytes: few records, but
  // each track's data overlaps the next tracks' records.
  d88sample::Disk overlapping;
  // Sixteen records of 16 + 256 bytes after the 688 of the header make the 5040 bytes that the
  // expected message names.
  for (int r = 1; r <= 16; ++r) {
    overlapping.tracks[0].push_back(
        d88sample::MakeSector(0, 0, static_cast<uint8_t>(r), Bytes(256, 0x33)));
  }
  for (int track = 1; track < 164; ++track) overlapping.trackOffset[track] = 0x2B0 + 16 * track;
  WriteFile(Path("overlapping.d88"), overlapping.Build());
  // The names come from the table of formats, so a new row changes the expected messages along
  // with the program's.
  const std::string names = formats::FormatNames();  // "D88, raw, FDI"
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"marked.d88", "out.2d"},
       "d88conv: cylinder 3 head 0 R 5: deleted data mark\n"
       "d88conv: cylinder 3 head 1 R 1: FDC status 0xB0 (data CRC error)\n"
       "d88conv: raw cannot hold the above of marked.d88: nothing was written (--lossy writes it "
       "without them)\n"},
      {{"two.d88", "out.fdi"},
       "d88conv: two.d88 holds 2 images and FDI one: --image N chooses which\n"},
      {{"--image", "2", "two.d88", "out.fdi"}, "d88conv: two.d88 has no image 2 (it holds 2)\n"},
      {{"short.bin", "out.d88"},
       "d88conv: short.bin is none of the formats d88conv reads (" + names +
           "): not a D88 file: 100 bytes, too few for an image header\n"},
      {{"disk.2d", "out.txt"},
       "d88conv: out.txt: its extension names none of the formats d88conv writes (" + names +
           "); --to names one\n"},
      {{"--to", "imd2", "disk.2d", "out.d88"},
       "d88conv: --to: imd2 is none of the formats d88conv writes (" + names + ")\n"},
      {{"disk.2d", "link.2d"}, "d88conv: link.2d is disk.2d: the image is never written\n"},
      {{"absent.2d", "out.d88"}, "d88conv: absent.2d: No such file or directory\n"},
      {{"shared.d88", "out.d88"},
       "d88conv: shared.d88 image 0: its tracks' records and data take more than the 5488 bytes "
       "it has in the file (track 14 walks records of another track or image)\n"},
      {{"overlapping.d88", "out.d88"},
       "d88conv: overlapping.d88 image 0: its tracks' records and data take more than the 5040 "
       "bytes it has in the file (track 6 walks records of another track or image)\n"},
  };
  for (const auto& c : cases) {
    // The input is the last argument but one in each case, since options come before it and the
    // output after it.
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    const ToolResult result = Conv(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    // All the output names of the cases are looked for each time, whichever the case uses. link.2d
    // is not among them because it exists from the start; that it was not written is seen from
    // disk.2d after the loop.
    for (const char* name : {"out.2d", "out.fdi", "out.d88", "out.txt"}) {
      EXPECT_FALSE(fs::exists(Path(name))) << name;
    }
  }
  EXPECT_EQ(ReadFile(Path("disk.2d")), dump);
  // 77x2x8 lacks the fourth number, the sector size. Only the start of the message is compared, so
  // the words after it may change.
  const ToolResult usage = Conv({"--geometry", "77x2x8", "disk.2d", "out.d88"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err.rfind("d88conv: --geometry: 77x2x8 is no CxHxSxN geometry", 0), 0u)
      << usage.err;
}

TEST_F(ConvTest, LossyWritesWhatTheFormatHoldsAndNamesEachLoss) {
  disk::Disk marked = d88test::GeneratedDisk({40, 2, 16, 1, false}, 14);
  marked.name = "MARKED";
  marked.writeProtected = true;
  marked.tracks[6].sectors[4].flags.deleted = disk::kDeletedData;
  // tracks[2] is cylinder 1 head 0. After the swap R 2 is stored before R 1, which a D88 file
  // keeps and a raw dump cannot.
  std::swap(marked.tracks[2].sectors[0], marked.tracks[2].sectors[1]);
  WriteFile(Path("marked.d88"), D88Of({marked}));
  const ToolResult result = Conv({"--lossy", "marked.d88", "out.2d"});
  // Losses that --lossy allows leave the status at 0, and they are named on standard error all the
  // same.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "d88conv: lost: cylinder 1 head 0: sectors out of R order (interleave)\n"
            "d88conv: lost: cylinder 3 head 0 R 5: deleted data mark\n"
            "d88conv: note: raw keeps no disk name: that of image 0 is not written\n"
            "d88conv: note: raw keeps no write protection: image 0 is written without it\n");
  // The dump in R order, the deleted sector's data kept.
  disk::Disk held = marked;
  // Swapping back gives the R order expected in the dump. The disk still has its deleted mark,
  // name and write protection when WriteRaw has to accept it, so the refusal without --lossy
  // cannot be left to that writer.
  std::swap(held.tracks[2].sectors[0], held.tracks[2].sectors[1]);
  Bytes expected;
  ASSERT_TRUE(formats::WriteRaw({held}, &expected).ok());
  EXPECT_EQ(ReadFile(Path("out.2d")), expected);
}

TEST_F(ConvTest, ADumpOfNoKnownSizeIsWrittenAndReadBackWithItsGeometry) {
  // 42 cylinders make a dump of 42 * 2 * 16 * 256 = 344,064 bytes. A raw file has no header to
  // hold the geometry, so a size that is not known needs --geometry on the way back.
  const disk::Disk wide = d88test::GeneratedDisk({42, 2, 16, 1, false}, 15);
  WriteFile(Path("wide.d88"), D88Of({wide}));
  const ToolResult out = Conv({"wide.d88", "wide.2d"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.err,
            "d88conv: note: wide.2d is read back as 42x2x16x256 only with --geometry "
            "42x2x16x256\n");
  const ToolResult back = Conv({"--geometry", "42x2x16x256", "wide.2d", "back.d88"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(ReadFile(Path("back.d88")), D88Of({wide}));
}

// A dump holds any bytes: one that begins as another format's file is
// written as it is, with a note of what reading it by its content makes of
// it. A D88 file that begins so is still read back as D88.
TEST_F(ConvTest, AnOutputReadBackAsAnotherFormatIsNoted) {
  disk::Disk imd = d88test::GeneratedDisk({40, 2, 16, 1, false}, 17);
  // The eight characters go to the start of the first sector on track 0, which is also where the
  // raw dump begins.
  const std::string signature = "IMD 1.18";
  std::copy(signature.begin(), signature.end(), imd.tracks[0].sectors[0].data.begin());
  disk::Disk d88 = d88test::GeneratedDisk({40, 2, 16, 1, false}, 18);
  std::vector<uint8_t>& first = d88.tracks[0].sectors[0].data;
  // A D88 header has its image size at 0x1C and its first track offset at 0x20, both four bytes
  // with the lowest first. Once these are zero, the byte at 0x1D counts in units of 256: 0x01
  // gives 256, below the 688 of a header, and 0x10 gives 4,096.
  std::fill(first.begin() + 0x1C, first.begin() + 0x24, 0);
  first[0x1D] = 0x01;  // a size field of 256 bytes: less than a D88 header
  disk::Disk d88Like = d88;
  d88Like.tracks[0].sectors[0].data[0x1D] = 0x10;  // 4,096 bytes, first track 0
  disk::Disk named = d88test::GeneratedDisk({40, 2, 16, 1, false}, 19);
  // A D88 file begins with the disk's name, so this output starts with the same eight bytes as an
  // IMD file and must still bring no note.
  named.name = "IMD 1.18";
  const struct {
    const char* what;
    disk::Disk disk;
    const char* output;
    const char* note;
  } cases[] = {
      {"a dump that begins as IMD does", imd, "out.2d",
       "d88conv: note: out.2d begins as an IMD file does: read back by its content, it is "
       "taken as IMD\n"},
      {"a dump that begins as D88 does", d88Like, "out.2d",
       "d88conv: note: out.2d begins as a D88 file does: read back by its content, it is "
       "taken as D88\n"},
      {"a dump whose size field is under a D88 header", d88, "out.2d", ""},
      {"a D88 file named as IMD files begin", named, "out.d88", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Three of the cases write out.2d, so the file of the case before is removed first.
    fs::remove(Path(c.output));
    WriteFile(Path("in.d88"), D88Of({c.disk}));
    const ToolResult result = Conv({"in.d88", c.output});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.note);
    Bytes expected;
    const formats::Format* format = formats::FormatOfName(c.output);
    ASSERT_TRUE(format->write({c.disk}, &expected).ok());
    EXPECT_EQ(ReadFile(Path(c.output)), expected);
  }
}

TEST_F(ConvTest, AFailedReadOfTheInputIsStatusTwo) {
  if (!d88test::HaveStrace(dir.path()))
    GTEST_SKIP() << "strace is not installed here, or may not trace";
  const disk::Disk made = d88test::GeneratedDisk({80, 2, 16, 1, false}, 16);
  WriteFile(Path("disk.d88"), D88Of({made}));
  // strace starts the program, so argv begins with its full path and not with the bare name that
  // Conv() passes.
  const std::vector<std::string> argv = {d88test::ConvPath().string(), "disk.d88", "out.2dd"};
  const std::vector<std::string> options =
      d88test::FailFirstCallOn("pread64", "disk.d88", "EIO", argv, dir.path(), true);
  if (options.empty()) GTEST_SKIP() << "no read of the input to fail";
  fs::remove(Path("out.2dd"));  // the run that found the call wrote it
  const ToolResult result =
      d88test::RunProgram("strace", d88test::Traced(options, argv), dir.path());
  // A read error of the input gives 2, while the refusals tested above give 1.
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(result.err, "d88conv: disk.d88: cannot be read (Input/output error)\n");
  EXPECT_FALSE(fs::exists(Path("out.2dd")));
}

}  // namespace

namespace {

// The content digest line of d88info's listing of `path`, or "".
std::string DigestLine(const fs::path& dir, const char* path, std::string* first) {
  // Returns the text from the label up to the end of its line and puts the listing's first line
  // into *first, which names the file and its format. If the label is missing the result is empty,
  // so a caller has to rule that out before comparing two results.
  ToolResult info = d88test::RunProgram(d88test::InfoPath(), {"d88info", path}, dir);
  std::erase(info.out, '\r');
  EXPECT_EQ(info.status, 0) << info.err;
  *first = info.out.substr(0, info.out.find('\n'));
  const size_t at = info.out.find("  content SHA-1: ");
  return at == std::string::npos ? "" : info.out.substr(at, info.out.find('\n', at) - at);
}

// The same disk as D88, raw and FDI must give one digest line, so the digest may depend on the
// disk's contents but not on its container. The listing's first line names the format for raw and
// FDI, and leaves it out for D88.
TEST_F(ConvTest, D88infoReadsEachFormatAndFindsOneDisk) {
  const disk::Disk made = d88test::GeneratedDisk({80, 2, 18, 2, false}, 17);
  WriteFile(Path("disk.d88"), D88Of({made}));
  ASSERT_EQ(Conv({"disk.d88", "disk.img"}).status, 0);
  ASSERT_EQ(Conv({"disk.d88", "disk.fdi"}).status, 0);
  std::string first;
  const std::string d88 = DigestLine(dir.path(), "disk.d88", &first);
  EXPECT_EQ(first, "disk.d88: 1 image");
  // Without this, three listings that lack the digest line would compare equal and the test would
  // pass on nothing.
  ASSERT_NE(d88, "");
  EXPECT_NE(d88.find("; raw dump SHA-1 "), std::string::npos) << d88;
  EXPECT_EQ(DigestLine(dir.path(), "disk.img", &first), d88);
  EXPECT_EQ(first, "disk.img: raw, 1 image");
  EXPECT_EQ(DigestLine(dir.path(), "disk.fdi", &first), d88);
  EXPECT_EQ(first, "disk.fdi: FDI, 1 image");
}

}  // namespace

// Runs the built tool on synthetic containers and checks every byte it writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/image_builder.h"
#include "tests/run_tool.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// The tool's messages as Shift-JIS bytes, without their line end.
const std::string kOpenFailed =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.";
const std::string kDiskA =
    "Disk A \x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.";
const std::string kDiskB =
    "Disk B (\x83G\x83L\x83T\x83"
    "C\x83g) \x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.";
const std::string kUserDisk =
    "\x83\x86\x81[\x83U\x81[\x83"
    "f\x83"
    "B\x83X\x83N\x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5"
    "\x82\xBD.";

const std::string kShortRead = " \x82\xCD ";  // "%s は %d バイト中 %d ..."
const std::string kShortReadTail =
    " \x83o\x83"
    "C\x83g\x82\xB5\x82\xA9\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5"
    "\x82\xB5\x82\xBD.";
const std::string kShortReadMiddle =
    " \x83o\x83"
    "C\x83g\x92\x86 ";
const std::string kCreateFailed =
    " \x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1 (";
const std::string kWriteFailed =
    " \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (";

const char kSystemSignature[] = "IPL:QWILTO :1.0";
const char kExciteSignature[] = "EXC:QWILTO :1.0";
const char kUserSignature[] = "USR:QWILTO :1.0";

// A line of text as the tool's text streams end it: the C runtime writes each
// newline as the platform's line end.
#ifdef _WIN32
std::string Line(const std::string& text) { return text + "\r\n"; }
#else
std::string Line(const std::string& text) { return text + "\n"; }
#endif

struct FileSpec {
  const char* name;
  int track, sector, size;
};

// The files each disk carries, with the track and R of the last sector read.
struct ExpectedFile {
  FileSpec file;
  int lastTrack, lastR;
};

const ExpectedFile kSystemFiles[] = {
    {{"PROG", 3, 1, 11520}, 4, 19},         {{"DATA", 4, 21, 8192}, 5, 26},
    {{"OP", 9, 20, 19456}, 12, 17},         {{"NORMAL1", 24, 22, 12032}, 26, 16},
    {{"NORMAL2", 15, 26, 28672}, 20, 7},    {{"POCO1", 38, 9, 20480}, 41, 10},
    {{"POCO2", 42, 7, 24832}, 45, 25},      {{"POCO3", 47, 5, 20480}, 50, 6},
    {{"SASURAI1", 55, 22, 13312}, 57, 21},  {{"SASURAI2", 58, 24, 29184}, 63, 7},
    {{"SASURAI3", 67, 19, 26880}, 71, 19},  {{"SASURAI4", 102, 1, 4864}, 102, 19},
    {{"SASURAI5", 103, 1, 5120}, 103, 20},  {{"SASURAI6", 104, 1, 4608}, 104, 18},
    {{"SASURAI7", 105, 1, 5120}, 105, 20},  {{"SASURAI8", 106, 1, 4608}, 106, 18},
    {{"SASURAI9", 107, 1, 4864}, 107, 19},  {{"SASURAI10", 108, 1, 4608}, 108, 18},
    {{"SASURAI11", 109, 1, 4864}, 109, 19}, {{"SASURAI12", 110, 1, 5120}, 110, 20},
    {{"SASURAI13", 111, 1, 4608}, 111, 18}, {{"SASURAI14", 112, 1, 4608}, 112, 18},
    {{"SASURAI15", 113, 1, 4864}, 113, 19},
};
const ExpectedFile kExciteFiles[] = {
    {{"EXCITE1", 3, 9, 19968}, 6, 8},
    {{"EXCITE2", 6, 14, 19968}, 9, 13},
    {{"EXCITE3", 11, 10, 21248}, 14, 14},
};

class ToolTest : public ::testing::Test {
 protected:
  // Writes the container outside the working directory and runs the tool on it.
  ToolResult RunOn(const Bytes& container) {
    WriteFile(image, container);
    ToolResult result = RunTool({"d88cut", image.string()}, work.path());
    EXPECT_EQ(ReadFile(image), container) << "the image file was changed";
    return result;
  }

  // What the tool prints for a disk and every file it cuts from it.
  template <size_t N>
  static std::string DiskOutput(const std::string& line, const ExpectedFile (&files)[N]) {
    std::string out = Line(line);
    for (const ExpectedFile& f : files) out += Line(std::string("cutting ... ") + f.file.name);
    return out;
  }

  // Checks that every file of `files` holds its run of disk `tag`.
  template <size_t N>
  void ExpectFiles(const ExpectedFile (&files)[N], uint8_t tag) {
    for (const ExpectedFile& f : files) {
      SCOPED_TRACE(f.file.name);
      const Bytes got = ReadFile(work.path() / f.file.name);
      EXPECT_EQ(got, RunData(f.file.track, f.file.sector, f.file.size, tag));
      ASSERT_EQ(got.size(), static_cast<size_t>(f.file.size));
      // The last sector, as the file table names it.
      EXPECT_EQ(Bytes(got.end() - 256, got.end()),
                SectorData(f.lastTrack >> 1, f.lastTrack & 1, f.lastR, tag));
    }
  }

  ScratchDir work;
  ScratchDir elsewhere;
  fs::path image = elsewhere.path() / "disks.d88";
};

TEST_F(ToolTest, WrongArgumentCountPrintsUsage) {
  const std::vector<std::vector<std::string>> argvs = {
      {"d88cut"}, {"./bin/d88cut"}, {"d88cut", "a.d88", "b.d88"}, {"x", "", "", ""}};
  for (const auto& argv : argvs) {
    SCOPED_TRACE(argv[0] + " with " + std::to_string(argv.size() - 1) + " arguments");
    const ToolResult result = RunTool(argv, work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Line("Usage: " + argv[0] + " [d88file]"));
  }
}

TEST_F(ToolTest, EmptyArgumentVectorNamesTheTool) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows cannot start a program with no argument vector";
#endif
  const ToolResult result = RunTool({}, work.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, Line("Usage: d88cut [d88file]"));
}

TEST_F(ToolTest, FileThatCannotBeOpenedFails) {
  fs::create_directory(elsewhere.path() / "folder.d88");
  for (const fs::path& path : {elsewhere.path() / "missing.d88", elsewhere.path() / "folder.d88"}) {
    SCOPED_TRACE(path.string());
    const ToolResult result = RunTool({"d88cut", path.string()}, work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Line(kOpenFailed));
  }
}

TEST_F(ToolTest, RecognisesEachImageInFileOrder) {
  const Bytes container = Concat({
      FormattedDisk(kUserSignature, 3, 3).Build(),
      FormattedDisk(kSystemSignature, 1).Build(),
      FormattedDisk("ABC:QWILTO :1.0", 4, 3).Build(),
      FormattedDisk(kExciteSignature, 2, 15).Build(),
  });
  const ToolResult result = RunOn(container);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            Line(kUserDisk) + DiskOutput(kDiskA, kSystemFiles) + DiskOutput(kDiskB, kExciteFiles));
  ExpectFiles(kSystemFiles, 1);
  ExpectFiles(kExciteFiles, 2);
  EXPECT_FALSE(fs::exists(elsewhere.path() / "PROG")) << "files go to the working directory";
}

TEST_F(ToolTest, SignatureMustMatchIn15Bytes) {
  // User disks, so that a recognition prints one line and cuts nothing.
  auto idWith = [](const std::string& bytes, int dataSize = 256) {
    Disk disk = FormattedDisk("", 0, 3);
    Bytes& id = disk.tracks[2][0].data;
    std::copy(bytes.begin(), bytes.end(), id.begin());
    id.resize(dataSize);
    return disk.Build();
  };
  Disk noTrack2 = FormattedDisk(kUserSignature, 0, 3);
  noTrack2.tracks[2].clear();
  Disk idElsewhere = FormattedDisk(kUserSignature, 0, 3);
  std::swap(idElsewhere.tracks[2][0], idElsewhere.tracks[2][1]);

  const struct {
    const char* what;
    Bytes disk;
    bool recognised;
  } cases[] = {
      {"exact", idWith(std::string(kUserSignature, 16)), true},
      {"16th byte not NUL", idWith(std::string(kUserSignature) + "X"), true},
      {"larger ID sector", idWith(kUserSignature, 512), true},
      {"one byte differs", idWith("USR:QWILTO :1.1"), false},
      {"letter case differs", idWith("usr:qwilto :1.0"), false},
      {"ID sector shorter than 256 bytes", idWith(kUserSignature, 255), false},
      {"track 2 absent", noTrack2.Build(), false},
      {"ID sector stored second on its track", idElsewhere.Build(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolResult result = RunOn(c.disk);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.recognised ? Line(kUserDisk) : "");
  }
}

TEST_F(ToolTest, ContainersWithoutReadableImagesPrintNothing) {
  Disk zeroSize = FormattedDisk(kUserSignature, 0, 3);
  zeroSize.imageSize = 0;
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty file", {}},
      {"shorter than a header", Bytes(687, 0)},
      {"image size 0", zeroSize.Build()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolResult result = RunOn(c.file);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ToolTest, AnUnreadableImageDoesNotHideTheOthers) {
  Disk broken = FormattedDisk(kUserSignature, 0, 3);
  broken.tracks[2].clear();
  const Bytes user = FormattedDisk(kUserSignature, 0, 3).Build();
  const ToolResult result = RunOn(Concat({user, broken.Build(), user}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, Line(kUserDisk) + Line(kUserDisk));
}

TEST_F(ToolTest, OnlyTheFirst64ImagesAreExamined) {
  const std::vector<Bytes> disks(65, FormattedDisk(kUserSignature, 0, 3).Build());
  const ToolResult result = RunOn(Concat(disks));
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += Line(kUserDisk);
  EXPECT_EQ(result.out, expected);
}

TEST_F(ToolTest, SampleContainerCutsAll26Files) {
  const ToolResult result = RunOn(ReadFile(D88CUT_SAMPLE));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles) + DiskOutput(kDiskB, kExciteFiles));
  ExpectFiles(kSystemFiles, 1);
  ExpectFiles(kExciteFiles, 2);
}

TEST_F(ToolTest, ADiskIsRecognisedOnceWhateverItsFilesHold) {
  // After the system disk's walk the transfer buffer begins with the last
  // file's first sector; here it holds another disk's signature.
  for (const char* signature : {kExciteSignature, kUserSignature}) {
    SCOPED_TRACE(signature);
    Disk disk = FormattedDisk(kSystemSignature, 1);
    Bytes& sasurai15 = disk.tracks[113][0].data;
    std::copy_n(signature, 15, sasurai15.begin());
    const ToolResult result = RunOn(disk.Build());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles));
  }
}

TEST_F(ToolTest, SameDiskTwiceCutsEveryFileTwice) {
  WriteFile(work.path() / "PROG", Bytes(50000, 0x55));
  const ToolResult result = RunOn(Concat(
      {FormattedDisk(kSystemSignature, 1).Build(), FormattedDisk(kSystemSignature, 7).Build()}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles) + DiskOutput(kDiskA, kSystemFiles));
  ExpectFiles(kSystemFiles, 7);
}

TEST_F(ToolTest, MissingFirstSectorSkipsTheFileAndLeavesItAlone) {
  Disk disk = FormattedDisk(kSystemSignature, 1);
  disk.tracks[3].erase(disk.tracks[3].begin());  // PROG starts at track 3, R = 1
  const Bytes old = {'o', 'l', 'd'};
  WriteFile(work.path() / "PROG", old);
  const ToolResult result = RunOn(disk.Build());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::string expected = DiskOutput(kDiskA, kSystemFiles);
  expected.erase(expected.find(Line("cutting ... PROG")), Line("cutting ... PROG").size());
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(ReadFile(work.path() / "PROG"), old);
  EXPECT_EQ(ReadFile(work.path() / "DATA"), RunData(4, 21, 8192, 1));
}

TEST_F(ToolTest, ShortRunWritesOnlyTheSectorsRead) {
  // DATA runs from track 4, R = 21; without track 5, R = 5 it stops after 10
  // sectors, while the buffer still holds PROG's bytes beyond them.
  Disk disk = FormattedDisk(kSystemSignature, 1);
  disk.tracks[5].erase(disk.tracks[5].begin() + 4);
  const ToolResult result = RunOn(disk.Build());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles));
  EXPECT_EQ(result.err,
            Line("DATA" + kShortRead + "8192" + kShortReadMiddle + "2560" + kShortReadTail));
  EXPECT_EQ(ReadFile(work.path() / "DATA"), RunData(4, 21, 2560, 1));
  EXPECT_EQ(ReadFile(work.path() / "OP"), RunData(9, 20, 19456, 1));
}

// The system's reason for failing to create `path`, or to write a byte to it,
// as the C library words it.
std::string CreateFailure(const fs::path& path) {
  errno = 0;
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) return std::strerror(errno);
  std::fclose(file);
  return "(created)";
}
std::string WriteFailure(const fs::path& path) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) return "(not opened)";
  std::setvbuf(file, nullptr, _IONBF, 0);
  errno = 0;
  const bool written = std::fputc('x', file) != EOF;
  const int error = errno;
  std::fclose(file);
  return written ? "(written)" : std::strerror(error);
}

TEST_F(ToolTest, FileThatCannotBeCreatedIsReportedAndTheOthersAreCut) {
  fs::create_directory(work.path() / "POCO1");
  const std::string reason = CreateFailure(work.path() / "POCO1");
  const ToolResult result = RunOn(FormattedDisk(kSystemSignature, 1).Build());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles));
  EXPECT_EQ(result.err, Line("POCO1" + kCreateFailed + reason + ")."));
  EXPECT_TRUE(fs::is_directory(work.path() / "POCO1"));
  EXPECT_EQ(ReadFile(work.path() / "POCO2"), RunData(42, 7, 24832, 1));
}

TEST_F(ToolTest, FileThatCannotBeWrittenIsReportedAndTheOthersAreCut) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // A file in the middle of the table and one near its end: the files after
  // each are still cut.
  for (const char* name : {"SASURAI2", "SASURAI6"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    fs::create_symlink("/dev/full", dir.path() / name);
    WriteFile(image, FormattedDisk(kSystemSignature, 1).Build());
    const ToolResult result = RunTool({"d88cut", image.string()}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles));
    EXPECT_EQ(result.err, Line(name + kWriteFailed + WriteFailure(dir.path() / name) + ")."));
    EXPECT_EQ(ReadFile(dir.path() / "SASURAI15"), RunData(113, 1, 4864, 1));
  }
}

}  // namespace
}  // namespace d88test

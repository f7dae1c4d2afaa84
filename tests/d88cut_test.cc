// Runs the built tool on synthetic containers and checks every byte it writes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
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

const std::string kReadFailed =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (";
const std::string kImageLeftAlone =
    " \x82\xCD\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\x86\x82\xCC\x83"
    "C\x83\x81\x81[\x83W\x83t\x83@\x83"
    "C\x83\x8B\x82\xC8\x82\xCC\x82\xC5\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xDC\x82\xB9\x82\xF1"
    "\x82\xC5\x82\xB5\x82\xBD.";

const char kSystemSignature[] = "IPL:QWILTO :1.0";
const char kExciteSignature[] = "EXC:QWILTO :1.0";
const char kUserSignature[] = "USR:QWILTO :1.0";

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
  std::vector<fs::path> paths = {elsewhere.path() / "missing.d88", elsewhere.path() / "folder.d88"};
#ifndef _WIN32
  // A directory whose contents read as empty, a terminal, which cannot be
  // positioned, and a named pipe, which no one writes to.
  if (fs::is_directory("/proc/self")) paths.emplace_back("/proc/self");
  if (fs::exists("/dev/ptmx")) paths.emplace_back("/dev/ptmx");
  if (mkfifo((elsewhere.path() / "pipe.d88").c_str(), 0600) == 0) {
    paths.push_back(elsewhere.path() / "pipe.d88");
  }
#endif
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    const ToolResult result = RunTool({"d88cut", path.string()}, work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Line(kOpenFailed));
  }
}

TEST_F(ToolTest, AnImageThatCannotBePositionedFails) {
#ifdef _WIN32
  GTEST_SKIP() << "a pipe cannot be named as a file here";
#endif
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  const ToolResult result = RunProgram(
      "sh", {"sh", "-c", "cat \"$1\" | \"$0\" /dev/stdin", ToolPath().string(), image.string()},
      work.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, Line(kOpenFailed));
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

TEST_F(ToolTest, StandardErrorKeepsItsPlaceInACombinedLog) {
  Disk disk = FormattedDisk(kSystemSignature, 1);
  disk.tracks[5].erase(disk.tracks[5].begin() + 4);  // DATA stops short
  fs::create_directory(work.path() / "POCO1");       // POCO1 cannot be created
  const std::string reason = CreateFailure(work.path() / "POCO1");
  WriteFile(image, disk.Build());
  const ToolResult result = RunTool({"d88cut", image.string()}, work.path(), Output::kCombined);
  EXPECT_EQ(result.status, 0);
  std::string expected = DiskOutput(kDiskA, kSystemFiles);
  const auto after = [&](const std::string& line, const std::string& inserted) {
    expected.insert(expected.find(Line(line)) + Line(line).size(), Line(inserted));
  };
  after("cutting ... DATA",
        "DATA" + kShortRead + "8192" + kShortReadMiddle + "2560" + kShortReadTail);
  after("cutting ... POCO1", "POCO1" + kCreateFailed + reason + ").");
  EXPECT_EQ(result.out, expected);
}

TEST_F(ToolTest, TheImageIsNeverCutOver) {
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  // How the image comes to stand under an output's name in the working
  // directory: itself, or through a link to it where it lies elsewhere.
  enum class How { kNamed, kSymbolicLink, kHardLink };
#ifdef _WIN32
  constexpr bool kNamesIgnoreCase = true;
#else
  constexpr bool kNamesIgnoreCase = false;
#endif
  const struct {
    const char* what;
    How how;
    const char* name;
    const char* argument;  // nullptr: the image's absolute path
    bool leftAlone;
  } cases[] = {
      {"named DATA", How::kNamed, "DATA", "DATA", true},
      {"named ./DATA", How::kNamed, "DATA", "./DATA", true},
      {"named DATA, by an absolute path", How::kNamed, "DATA", nullptr, true},
      {"through a symbolic link named DATA", How::kSymbolicLink, "DATA", nullptr, true},
      {"through a hard link named DATA", How::kHardLink, "DATA", nullptr, true},
      {"named data", How::kNamed, "data", "data", kNamesIgnoreCase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const fs::path imageFile = c.how == How::kNamed ? dir.path() / c.name : image;
    WriteFile(imageFile, sample);
    std::error_code error;
    if (c.how == How::kSymbolicLink) fs::create_symlink(image, dir.path() / c.name, error);
    if (c.how == How::kHardLink) fs::create_hard_link(image, dir.path() / c.name, error);
    if (error) {
      std::printf("skipped \"%s\": %s\n", c.what, error.message().c_str());
      continue;
    }
    const auto modified = fs::last_write_time(imageFile);
    const std::string argument = c.argument ? c.argument : fs::absolute(imageFile).string();
    const ToolResult result = RunTool({"d88cut", argument}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles) + DiskOutput(kDiskB, kExciteFiles));
    EXPECT_EQ(result.err, c.leftAlone ? Line("DATA" + kImageLeftAlone) : "");
    EXPECT_EQ(ReadFile(imageFile), sample);
    EXPECT_EQ(fs::last_write_time(imageFile), modified);
    for (const ExpectedFile& f : kSystemFiles) {
      if (c.leftAlone && f.file.name == std::string("DATA")) continue;
      EXPECT_EQ(ReadFile(dir.path() / f.file.name),
                RunData(f.file.track, f.file.sector, f.file.size, 1))
          << f.file.name;
    }
    EXPECT_EQ(ReadFile(dir.path() / "EXCITE3"), RunData(11, 10, 21248, 2));
  }
}

TEST_F(ToolTest, AnImageFileOf4GiBAndMoreIsReadToItsEnd) {
  WriteFile(image, FormattedDisk(kSystemSignature, 1).Build());
  std::error_code error;
  const uintmax_t size = (uintmax_t{4} << 30) + 300001;
  fs::resize_file(image, size, error);
  if (error) GTEST_SKIP() << "no room for a sparse file of 4 GiB: " << error.message();
  const ToolResult result = RunTool({"d88cut", image.string()}, work.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles));
  ExpectFiles(kSystemFiles, 1);
  EXPECT_EQ(fs::file_size(image), size);
}

// The lines of `text`, without their line ends.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST_F(ToolTest, AFailedReadIsReportedAndCostsOnlyWhatItWasToDeliver) {
#ifdef _WIN32
  GTEST_SKIP() << "strace injects faults into Linux processes only";
#endif
  if (RunProgram("strace", {"strace", "-o", "/dev/null", "true"}, work.path()).status != 0) {
    GTEST_SKIP() << "strace is not installed here, or may not trace";
  }
  // Each ID sector follows records of more than the stream's buffer, which
  // the walk reads through, so that finding it takes reads of its own.
  auto disk = [](const char* signature, uint8_t tag) {
    Disk d = FormattedDisk(signature, tag);
    std::vector<Sector>& track2 = d.tracks[2];
    track2.insert(track2.begin(), 200, MakeSector(1, 0, 99, Bytes(1000, tag)));
    return d.Build();
  };
  WriteFile(image, Concat({disk(kSystemSignature, 1), disk(kExciteSignature, 2)}));
  // LeakSanitizer, where the tool is built with it, cannot run under a tracer.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string leaks =
      std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0";
  const std::vector<std::string> strace = {"strace",     "-qq", "-o",  "/dev/null", "-e",
                                           "trace=read", "-E",  leaks, "-P",        image.string()};
  auto traced = strace;
  traced[3] = (elsewhere.path() / "trace").string();
  traced.insert(traced.end(), {ToolPath().string(), image.string()});
  ASSERT_EQ(RunProgram("strace", traced, work.path()).status, 0);
  const size_t reads = SplitLines(ReadText(traced[3])).size();
  ASSERT_GT(reads, 10u);

  // Every line the run prints when nothing fails, with the disk and the file
  // it belongs to.
  struct Expected {
    std::string line;
    int disk;
    const ExpectedFile* file;
  };
  std::vector<Expected> all = {{kDiskA, 0, nullptr}};
  for (const ExpectedFile& f : kSystemFiles)
    all.push_back({"cutting ... " + std::string(f.file.name), 0, &f});
  all.push_back({kDiskB, 1, nullptr});
  for (const ExpectedFile& f : kExciteFiles)
    all.push_back({"cutting ... " + std::string(f.file.name), 1, &f});

  const std::string readFailed = kReadFailed + std::strerror(EIO) + ").";
  std::set<std::string> seen;  // where a failure was reported, and what it cost
  for (size_t n = 1; n <= reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    ScratchDir dir;
    auto injected = strace;
    injected.insert(injected.end(), {"-e", "inject=read:error=EIO:when=" + std::to_string(n),
                                     ToolPath().string(), image.string()});
    const ToolResult result = RunProgram("strace", injected, dir.path(), Output::kCombined);
    EXPECT_EQ(result.status, 0);
    // The log holds the lines of standard output with those of standard error
    // in their places: where the failure is reported tells which read it was.
    std::vector<std::string> out, err;
    std::string where;
    for (const std::string& line : SplitLines(result.out)) {
      const bool printed =
          std::any_of(all.begin(), all.end(), [&](const Expected& e) { return e.line == line; });
      if (line != readFailed) {
        (printed ? out : err).push_back(line);
        continue;
      }
      EXPECT_EQ(where, "") << "reported twice";
      // The first disk is done once its last file's line is out.
      const bool firstDone = std::any_of(out.begin(), out.end(), [](const std::string& l) {
        return l == kDiskB || l == "cutting ... SASURAI15";
      });
      where = out.empty() ? "before the first disk is known"
              : firstDone ? "in the second disk"
                          : "in the first disk";
    }
    // The stream may absorb the failure by reading again on its own; then
    // nothing is lost and nothing need be said.
    const bool reported = !where.empty();

    // What the run printed is what it prints when nothing fails, less what
    // the failed read was to deliver: one file, or a whole disk, or every disk
    // from one on when the index of the images ends there.
    std::vector<const Expected*> missing;
    size_t next = 0;
    for (const Expected& e : all) {
      if (next < out.size() && out[next] == e.line) {
        ++next;
      } else {
        missing.push_back(&e);
      }
    }
    ASSERT_EQ(next, out.size()) << "a line it never prints: " << out[next];
    std::set<int> disksMissing;
    for (const Expected* e : missing) disksMissing.insert(e->disk);
    std::string lost = "nothing";
    if (missing.size() == 1 && missing[0]->file != nullptr) {
      lost = "a file of disk " + std::to_string(missing[0]->disk);
    } else if (!missing.empty()) {
      for (int d : disksMissing) {
        const auto of = [d](const Expected& e) { return e.disk == d; };
        EXPECT_EQ(std::count_if(missing.begin(), missing.end(), [&](auto* e) { return of(*e); }),
                  std::count_if(all.begin(), all.end(), of))
            << "part of disk " << d << " is missing";
      }
      lost =
          disksMissing.size() == 2 ? "every disk" : "disk " + std::to_string(*disksMissing.begin());
    }

    // Every file that was cut holds the start of its run; one that is short
    // says so, and no more than one file loses anything.
    int shortFiles = 0;
    for (const Expected& e : all) {
      if (e.file == nullptr) continue;
      const fs::path path = dir.path() / e.file->file.name;
      const bool cut = std::find(missing.begin(), missing.end(), &e) == missing.end();
      EXPECT_EQ(fs::exists(path), cut) << e.file->file.name;
      if (!cut) continue;
      const Bytes got = ReadFile(path);
      const Bytes run = RunData(e.file->file.track, e.file->file.sector, e.file->file.size,
                                static_cast<uint8_t>(e.disk + 1));
      ASSERT_LE(got.size(), run.size());
      EXPECT_EQ(got, Bytes(run.begin(), run.begin() + static_cast<ptrdiff_t>(got.size())));
      if (got.size() == run.size()) continue;
      ++shortFiles;
      lost = "part of a file of disk " + std::to_string(e.disk);
      ASSERT_FALSE(err.empty()) << e.file->file.name << " is short without a word";
      EXPECT_EQ(err[0], e.file->file.name + kShortRead + std::to_string(e.file->file.size) +
                            kShortReadMiddle + std::to_string(got.size()) + kShortReadTail);
      err.erase(err.begin());
    }
    EXPECT_LE(shortFiles + (missing.empty() ? 0 : 1), 1);
    EXPECT_TRUE(err.empty()) << "more on standard error: " << err[0];
    if (lost != "nothing") {
      EXPECT_TRUE(reported) << lost << " lost without a word";
    }
    if (reported) seen.insert(where + ": " + lost);
  }
  // Among the failures reported: one before the first disk is known (the
  // index, its selection or its ID sector), one inside a file's run that
  // cost part of the file, and one in the second disk.
  const auto any = [&](const std::string& prefix) {
    return std::any_of(seen.begin(), seen.end(),
                       [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  };
  EXPECT_TRUE(any("before the first disk is known"));
  EXPECT_TRUE(any("in the first disk: part of a file of disk 0"));
  EXPECT_TRUE(any("in the second disk"));
}

// A file name given on the command line, in UTF-8, as the path it names.
fs::path Utf8Path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

TEST_F(ToolTest, ImageNamesInAnyScriptOpen) {
  EXPECT_EQ(CodePageMismatch(), "");
  // On Windows this runs under the system's code page and under Japanese.
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  for (const std::string name : {"ディスク.d88", "Диск.d88"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    const std::u8string folder = elsewhere.path().u8string();
    const std::string path = std::string(folder.begin(), folder.end()) + "/" + name;
    WriteFile(Utf8Path(path), sample);
    const ToolResult result = RunTool({"d88cut", path}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles) + DiskOutput(kDiskB, kExciteFiles));
    EXPECT_EQ(ReadFile(dir.path() / "EXCITE3"), RunData(11, 10, 21248, 2));
    // Named so in the working directory and linked as DATA, it is still known
    // for the image.
    ScratchDir linked;
    fs::copy_file(Utf8Path(path), linked.path() / Utf8Path(name));
    fs::create_hard_link(linked.path() / Utf8Path(name), linked.path() / "DATA");
    EXPECT_EQ(RunTool({"d88cut", name}, linked.path()).err, Line("DATA" + kImageLeftAlone));
    EXPECT_EQ(ReadFile(linked.path() / Utf8Path(name)), sample);
  }
}

}  // namespace
}  // namespace d88test

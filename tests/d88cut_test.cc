// Runs the built tool on synthetic containers and checks every byte it writes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sys/file.h"
#ifdef _WIN32
#include "sys/wide_names.h"
#endif
#include "testing/image_builder.h"
#include "testing/run_tool.h"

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
const std::string kFlaggedMiddle =
    " \x82\xC9\x82\xCD\x88\xD9\x8F\xED\x82\xCC\x8BL\x98^\x82\xB3\x82\xEA\x82\xBD\x83Z\x83N\x83^"
    "\x82\xAA ";  // "%s には異常の記録されたセクタが %d ..."
const std::string kFlaggedTail =
    " \x8C\xC2\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (\x8D\xC5\x8F\x89\x82\xCD ";  // "... 個あります
                                                                             // (最初は %s)."
const std::string kImageWord =
    "\x83"
    "C\x83\x81\x81[\x83W ";  // "イメージ ", before the image's index
const std::string kIndexFailed =
    " \x88\xC8\x8D~\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (";
const std::string kImageLeftAlone =
    " \x82\xCD\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\x86\x82\xCC\x83"
    "C\x83\x81\x81[\x83W\x83t\x83@\x83"
    "C\x83\x8B\x82\xC8\x82\xCC\x82\xC5\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xDC\x82\xB9\x82\xF1"
    "\x82\xC5\x82\xB5\x82\xBD.";

const char kSystemSignature[] = "IPL:QWILTO :1.0";
const char kExciteSignature[] = "EXC:QWILTO :1.0";
const char kUserSignature[] = "USR:QWILTO :1.0";

Disk SampleSystemDisk() { return FormattedDisk(kSystemSignature, 1); }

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

// The command line that runs d88cut on `image` under strace with `options`.
std::vector<std::string> TracedCut(const std::vector<std::string>& options, const fs::path& image,
                                   const fs::path& log = "/dev/null") {
  return Traced(options, {ToolPath().string(), image.string()}, log);
}

TEST_F(ToolTest, TheExitStatusSaysWhetherEverythingTheImageHoldsWasWritten) {
  Disk shortData = SampleSystemDisk();
  shortData.tracks[5].erase(shortData.tracks[5].begin() + 4);  // DATA stops after 10 sectors
  Disk noProg = SampleSystemDisk();
  noProg.tracks[3].erase(noProg.tracks[3].begin());  // PROG's first sector
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  const Bytes excite = FormattedDisk(kExciteSignature, 2).Build();
  const std::string notRegular = "not a regular file).";
  // Sets up `name` in the working directory as a link to a device node made
  // beside it (never the machine's own devices, which a broken writer would
  // replace); false where no device node can be made here.
  const auto linkToDevice = [](unsigned minor, const char* name) {
    return [=](const fs::path& dir) {
#ifdef _WIN32
      (void)minor, (void)dir, (void)name;
      return false;
#else
      const fs::path device = dir / ("device-" + std::to_string(minor));
      if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, minor)) != 0) return false;
      std::error_code error;
      fs::create_symlink(device.filename(), dir / name, error);
      return !error;
#endif
    };
  };

  const struct {
    const char* what;
    Bytes container;
    // Prepares the working directory; returns false where it cannot here.
    std::function<bool(const fs::path&)> setup;
    // A system call of d88cut that fails on one file's temporary: the call,
    // a part of the file's name, the error.
    std::vector<std::string> inject;
    int status;
    std::string err;
  } cases[] = {
      {"every file whole", sample, nullptr, {}, 0, ""},
      {"a file stops short",
       Concat({shortData.Build(), excite}),
       nullptr,
       {},
       0,
       Line("DATA" + kShortRead + "8192" + kShortReadMiddle + "2560" + kShortReadTail)},
      {"a file is skipped", Concat({noProg.Build(), excite}), nullptr, {}, 0, ""},
      {"a file cannot be created",
       sample,
       [](const fs::path& dir) { return fs::create_directory(dir / "POCO1"); },
       {},
       2,
       Line("POCO1" + kCreateFailed + std::strerror(EISDIR) + ").")},
      {"the disk is full",
       sample,
       nullptr,
       {"write", "/.SASURAI2.", "ENOSPC"},
       2,
       Line("SASURAI2" + kWriteFailed + std::strerror(ENOSPC) + ").")},
      {"a file of the name that was there stays whole when the new one fails",
       sample,
       [](const fs::path& dir) {
         WriteFile(dir / "SASURAI2", Bytes(100, 'o'));
         return true;
       },
       {"close", "/.SASURAI2.", "EIO"},
       2,
       Line("SASURAI2" + kWriteFailed + std::strerror(EIO) + ").")},
      {"a file cannot be closed",
       sample,
       nullptr,
       {"close", "/.SASURAI6.", "EIO"},
       2,
       Line("SASURAI6" + kWriteFailed + std::strerror(EIO) + ").")},
      {"a name is a link to a device that fails every write",
       sample,
       linkToDevice(7, "SASURAI2"),
       {},
       2,
       Line("SASURAI2" + kCreateFailed + notRegular)},
      {"a name is a link to a device",
       sample,
       linkToDevice(3, "OP"),
       {},
       2,
       Line("OP" + kCreateFailed + notRegular)},
#ifndef _WIN32
      {"a name is a FIFO that nobody reads",
       sample,
       [](const fs::path& dir) { return mkfifo((dir / "EXCITE1").c_str(), 0600) == 0; },
       {},
       2,
       Line("EXCITE1" + kCreateFailed + notRegular)},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.setup && !c.setup(dir.path())) {
      std::printf("skipped \"%s\": cannot be set up here\n", c.what);
      continue;
    }
    WriteFile(image, c.container);
    ToolResult result;
    if (c.inject.empty()) {
      result = RunTool({"d88cut", image.string()}, dir.path());
    } else {
      if (!HaveStrace(dir.path())) {
        std::printf("skipped \"%s\": strace is not installed here, or may not trace\n", c.what);
        continue;
      }
      // The call is counted in a run of its own, set up the same way.
      ScratchDir counted;
      if (c.setup) c.setup(counted.path());
      const std::vector<std::string> inject =
          FailFirstCallOn(c.inject[0], c.inject[1], c.inject[2],
                          {ToolPath().string(), image.string()}, counted.path());
      ASSERT_FALSE(inject.empty()) << "no " << c.inject[0] << " on " << c.inject[1];
      result = RunProgram("strace", TracedCut(inject, image), dir.path());
    }
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    // Whatever befell one file, the others are cut.
    EXPECT_EQ(ReadFile(dir.path() / "EXCITE3"), RunData(11, 10, 21248, 2));
    EXPECT_EQ(ReadFile(dir.path() / "SASURAI15"), RunData(113, 1, 4864, 1));
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file is left";
    }
    const fs::path old = dir.path() / "SASURAI2";
    if (c.status != 0 && fs::is_regular_file(fs::symlink_status(old)) &&
        fs::file_size(old) != 29184) {
      EXPECT_EQ(ReadFile(old), Bytes(100, 'o')) << "the old file was changed";
    }
  }
}

TEST_F(ToolTest, OptionsSayWhereTheFilesGoWhichImagesAndWhetherToReplace) {
  // Image 0 a system disk, 1 an Excite disk, 2 another system disk.
  WriteFile(image, Concat({SampleSystemDisk().Build(), FormattedDisk(kExciteSignature, 2).Build(),
                           FormattedDisk(kSystemSignature, 3).Build()}));
  const std::string excite = DiskOutput(kDiskB, kExciteFiles);
  const std::string noClobber =
      " \x82\xCD\x8A\xF9\x82\xC9\x82\xA0\x82\xE9\x82\xCC\x82\xC5\x8F\xE3\x8F\x91\x82\xAB\x82\xB5"
      "\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD.";
  const std::string usage = Line("Usage: d88cut [d88file]");
  const std::string unknown =
      "\x95s\x96\xBE\x82\xC8\x83I\x83v\x83V\x83\x87\x83\x93\x82\xC5\x82\xB7: ";
  const auto missing = [](const std::string& option) {
    return "\x83I\x83v\x83V\x83\x87\x83\x93 " + option +
           " \x82\xC9\x82\xCD\x92l\x82\xAA\x95K\x97v\x82\xC5\x82\xB7.";
  };
  const std::string folder = "\x83t\x83H\x83\x8B\x83_ ";  // "フォルダ %s に書き込めません (%s)."
  const std::string folderTail =
      " \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (";
  const std::string noImage =
      "\x83"
      "C\x83\x81\x81[\x83W 3 \x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 "
      "(\x82\xB1\x82\xCC\x83t"
      "\x83@\x83"
      "C\x83\x8B\x82\xCC\x83"
      "C\x83\x81\x81[\x83W\x82\xCD 3 \x8C\xC2\x82\xC5\x82\xB7).";
  const std::string img = image.string();
  const struct {
    const char* what;
    std::vector<std::string> args;  // after the program's name
    std::function<void(const fs::path&)> setup;
    int status;
    std::string out, err;
    const char* where;  // the folder of the files, below the working one; "" for it
    uint8_t prog;       // the disk whose PROG stands there; 0 for none
    bool excite;        // whether the Excite disk's EXCITE1 stands there
  } cases[] = {
      {"-C",
       {"-C", "out", img},
       nullptr,
       0,
       DiskOutput(kDiskA, kSystemFiles) + excite + DiskOutput(kDiskA, kSystemFiles),
       "",
       "out",
       3,
       true},
      {"--directory and --",
       {"--directory", "out", "--", img},
       nullptr,
       0,
       DiskOutput(kDiskA, kSystemFiles) + excite + DiskOutput(kDiskA, kSystemFiles),
       "",
       "out",
       3,
       true},
      {"one image",
       {"--image", "0", img},
       nullptr,
       0,
       DiskOutput(kDiskA, kSystemFiles),
       "",
       "",
       1,
       false},
      {"images in file order, each once",
       {"--image", "2", "--image", "1", "--image", "2", img},
       nullptr,
       0,
       excite + DiskOutput(kDiskA, kSystemFiles),
       "",
       "",
       3,
       true},
      {"no clobbering",
       {"-n", "--image", "1", img},
       [](const fs::path& dir) { WriteFile(dir / "EXCITE2", Bytes(3, 'o')); },
       0,
       Line(kDiskB) + Line("cutting ... EXCITE1") + Line("cutting ... EXCITE3"),
       Line("EXCITE2" + noClobber),
       "",
       0,
       true},
      {"a name that starts with -",
       {"--", "-image.d88"},
       [&](const fs::path& dir) { fs::copy_file(image, dir / "-image.d88"); },
       0,
       DiskOutput(kDiskA, kSystemFiles) + excite + DiskOutput(kDiskA, kSystemFiles),
       "",
       "",
       3,
       true},
      {"a folder that is not there",
       {"-C", "nowhere", img},
       nullptr,
       1,
       "",
       Line(folder + "nowhere" + folderTail + std::strerror(ENOENT) + ")."),
       "",
       0,
       false},
      {"a folder that is a file",
       {"-C", "file", img},
       [](const fs::path& dir) { WriteFile(dir / "file", Bytes(1)); },
       1,
       "",
       Line(folder + "file" + folderTail + std::strerror(ENOTDIR) + ")."),
       "",
       0,
       false},
      {"an image that is not there",
       {"--image", "3", img},
       nullptr,
       1,
       "",
       Line(noImage),
       "",
       0,
       false},
      {"an unknown option",
       {"--force", img},
       nullptr,
       1,
       "",
       Line(unknown + "--force") + usage,
       "",
       0,
       false},
      {"a missing value", {img, "-C"}, nullptr, 1, "", Line(missing("-C")) + usage, "", 0, false},
      {"no image", {"-n", "-C", "."}, nullptr, 1, "", usage, "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::create_directory(dir.path() / "out");
    if (c.setup) c.setup(dir.path());
    std::vector<std::string> argv = {"d88cut"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ToolResult result = RunTool(argv, dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    const fs::path files = dir.path() / c.where;
    EXPECT_EQ(fs::exists(files / "PROG"), c.prog != 0);
    if (c.prog != 0) {
      EXPECT_EQ(ReadFile(files / "PROG"), RunData(3, 1, 11520, c.prog));
    }
    EXPECT_EQ(fs::exists(files / "EXCITE1"), c.excite);
    if (c.excite) {
      EXPECT_EQ(ReadFile(files / "EXCITE1"), RunData(3, 9, 19968, 2));
    }
    if (fs::exists(dir.path() / "EXCITE2") && c.setup && c.status == 0 && c.prog == 0) {
      EXPECT_EQ(ReadFile(dir.path() / "EXCITE2"), Bytes(3, 'o')) << "it was replaced";
    }
  }
}

TEST_F(ToolTest, NoClobberLeavesEveryFileThatIsThereOnAnyFileSystem) {
  if (!HaveStrace(work.path())) GTEST_SKIP() << "strace is not installed here, or may not trace";
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  const struct {
    const char* what;
    std::vector<std::string> inject;
  } cases[] = {
      {"a rename that can refuse to replace", {}},
      {"none (an older kernel, some FUSE file systems): a hard link",
       {"-e", "trace=renameat2", "-e", "inject=renameat2:error=EINVAL"}},
      {"no hard links either (vfat, exFAT): a copy into a new file",
       {"-e", "trace=renameat2,linkat", "-e", "inject=renameat2:error=EINVAL", "-e",
        "inject=linkat:error=EPERM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFile(dir.path() / "PROG", Bytes(100, 'o'));
    const std::vector<std::string> argv = {ToolPath().string(), "-n", image.string()};
    const ToolResult cut = RunProgram("strace", Traced(c.inject, argv), dir.path());
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(ReadFile(dir.path() / "PROG"), Bytes(100, 'o')) << "a file that was there changed";
    EXPECT_EQ(ReadFile(dir.path() / "SASURAI15"), RunData(113, 1, 4864, 1));
    EXPECT_EQ(ReadFile(dir.path() / "EXCITE3"), RunData(11, 10, 21248, 2));
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file is left";
    }
  }
}

TEST_F(ToolTest, AStandardStreamThatIsTheImageGetsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "no shell to open a stream on the image here";
#endif
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  const std::string img = "'" + image.string() + "'";
  const std::string cut = ToolPath().string(), info = InfoPath().string();
  // d88put with an edited PROG among the files the first row cut.
  const std::string put = "printf x > PROG && " + PutPath().string() + " " + img + " new.d88";
  const struct {
    const char* what;
    std::string command;  // run by sh in the working directory
    int status;
    std::string said;  // on the other stream
  } cases[] = {
      {"d88cut's standard output", cut + " " + img + " 1<>" + img, 2,
       "stdout is the image being read"},
      {"d88cut's standard error", cut + " " + img + " 2<>" + img, 2,
       "stderr is the image being read"},
      {"d88info's standard output", info + " " + img + " 1<>" + img, 1,
       "stdout is the image being read"},
      {"d88put's standard output", put + " 1<>" + img, 2, "stdout is the image being read"},
      // Each stream is one of the files: no notice lands in either.
      {"d88info's two streams on two of its files",
       "cp " + img + " b.d88; " + info + " " + img + " b.d88 >>" + img +
           " 2>>b.d88; s=$?; cmp -s b.d88 " + img + " && echo both as they were; exit $s",
       1, "both as they were"},
      // A closed stream is no file of the run: its lines are lost, and the
      // image is never taken for it.
      {"d88cut's standard output closed", cut + " " + img + " >&-", 2,
       std::string("stdout ") +
           "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (" +
           std::strerror(EBADF) + ")"},
      {"d88cut's standard error closed", cut + " " + img + " 2>&-", 0, "cutting ... PROG"},
      {"d88info's standard output closed", info + " " + img + " >&-", 1,
       std::string("d88info: standard output: ") + std::strerror(EBADF)},
      {"d88put's standard output closed", put + " >&-", 2,
       std::string("d88put: standard output: ") + std::strerror(EBADF) +
           "; new.d88 was written and read back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(image, sample);
    const ToolResult result = RunProgram("sh", {"sh", "-c", c.command}, work.path());
    const std::string said = result.out + result.err;
    EXPECT_EQ(result.status, c.status) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (c.said.find("image being read") == std::string::npos) {
      EXPECT_EQ(said.find("image being read"), std::string::npos) << said;
    }
    EXPECT_EQ(ReadFile(image), sample) << "a line was written into the image";
  }
}

TEST_F(ToolTest, AFolderOfAnyScriptTakesTheFiles) {
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  const std::string name = "フォルダ";
  fs::create_directory(work.path() / fs::path(std::u8string(name.begin(), name.end())));
  const ToolResult result = RunTool({"d88cut", "-C", name, image.string()}, work.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(work.path() / fs::path(std::u8string(name.begin(), name.end())) / "EXCITE3"),
            RunData(11, 10, 21248, 2));
}

TEST_F(ToolTest, AFileSystemThatInterruptsEveryReadCannotHoldTheRunForEver) {
  if (!HaveStrace(work.path())) GTEST_SKIP() << "strace is not installed here, or may not trace";
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  // From the third read of the image on, every read is interrupted.
  const ToolResult result = RunProgram("strace",
                                       TracedCut({"-P", image.string(), "-e", "trace=pread64", "-e",
                                                  "inject=pread64:error=EINTR:when=3+"},
                                                 image),
                                       work.path());
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(kReadFailed + std::strerror(EINTR)), std::string::npos);
}

TEST_F(ToolTest, ATerminalGetsUtf8AndAPipeTheStoredBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "no pseudo-terminal here";
#endif
  if (RunProgram("script", {"script", "-qec", "true", "/dev/null"}, work.path()).status != 0) {
    GTEST_SKIP() << "script (util-linux) is not installed here";
  }
  Disk shortData = SampleSystemDisk();
  shortData.tracks[5].erase(shortData.tracks[5].begin() + 4);
  WriteFile(image, Concat({shortData.Build(), FormattedDisk(kUserSignature, 0, 3).Build()}));
  const auto lines = [](const std::string& diskA, const std::string& shortRead,
                        const std::string& user, const std::string& newline) {
    std::string text =
        diskA + newline + "cutting ... PROG" + newline + "cutting ... DATA" + newline;
    text += shortRead + newline;
    for (size_t i = 2; i < std::size(kSystemFiles); ++i) {
      text += std::string("cutting ... ") + kSystemFiles[i].file.name + newline;
    }
    return text + user + newline;
  };
  const std::string shiftJis =
      lines(kDiskA, "DATA" + kShortRead + "8192" + kShortReadMiddle + "2560" + kShortReadTail,
            kUserDisk, "\r\n");
  const std::string utf8 =
      lines("Disk A を認識しました.", "DATA は 8192 バイト中 2560 バイトしか読めませんでした.",
            "ユーザーディスクを認識しました.", "\r\n");
  const struct {
    const char* what;
    const char* environment;
    std::string out;
  } cases[] = {
      {"a UTF-8 terminal", "LANG=C.UTF-8", utf8},
      {"a UTF-8 terminal by LC_ALL", "LANG=C LC_ALL=ja_JP.UTF-8", utf8},
      {"a terminal of another locale", "LANG=C", shiftJis},
      {"a UTF-8 terminal that asks for the bytes", "LANG=C.UTF-8 D88CUT_RAW=1", shiftJis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    // The terminal turns each newline into CR LF.
    const std::string command = std::string("env -u LC_ALL -u LC_CTYPE -u D88CUT_RAW ") +
                                c.environment + " '" + ToolPath().string() + "' '" +
                                image.string() + "'";
    const ToolResult result =
        RunProgram("script", {"script", "-qec", command, "/dev/null"}, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
  }
  // Into a pipe, whatever the locale, the stored bytes.
  const ToolResult piped = RunProgram(
      "sh",
      {"sh", "-c", "LANG=C.UTF-8 \"$0\" \"$1\" 2>&1 | cat", ToolPath().string(), image.string()},
      work.path());
  EXPECT_EQ(piped.out,
            lines(kDiskA, "DATA" + kShortRead + "8192" + kShortReadMiddle + "2560" + kShortReadTail,
                  kUserDisk, "\n"));
}

TEST_F(ToolTest, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const ToolResult help = RunTool({"d88cut", option}, work.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(Line("Usage: d88cut d88file"), 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Exit status: 0 when every file was written"), std::string::npos);
    EXPECT_NE(help.out.find(Line("  -n, --no-clobber     leave a file that is already there as "
                                 "it is")),
              std::string::npos)
        << help.out;
  }
#ifndef _WIN32
  // Help that cannot be written is no success, in any of the commands.
  if (fs::exists("/dev/full")) {
    for (const fs::path& program : {ToolPath(), InfoPath(), PutPath()}) {
      for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(program.filename().string() + " " + option);
        const std::string command = program.string() + " " + option + " > /dev/full";
        EXPECT_EQ(RunProgram("sh", {"sh", "-c", command}, work.path()).status, 1);
      }
    }
  }
#endif
  const ToolResult version = RunTool({"d88cut", "--version"}, work.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, Line(std::string("d88cut ") + D88CUT_VERSION) +
                             Line("Copyright (c) 2026 the d88cut authors") + Line("License: MIT"));
  // Any other single argument is a path; a file named --help is ./--help.
  for (const char* argument : {"-H", "--Help", "./--help", "./-h"}) {
    SCOPED_TRACE(argument);
    const ToolResult result = RunTool({"d88cut", argument}, work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Line(kOpenFailed));
  }
  WriteFile(work.path() / "--help", ReadFile(D88CUT_SAMPLE));
  const ToolResult named = RunTool({"d88cut", "./--help"}, work.path());
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.out, DiskOutput(kDiskA, kSystemFiles) + DiskOutput(kDiskB, kExciteFiles));
}

#ifndef _WIN32
// Runs d88cut on `image` in `dir` with its standard output a pipe whose
// reader is gone, and its standard error in the file err; returns its status.
int RunIntoAClosedPipe(const fs::path& image, const fs::path& dir) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  close(pipeEnds[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(pipeEnds[1], 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    execl(ToolPath().c_str(), "d88cut", image.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

TEST_F(ToolTest, AReaderThatGoesAwayCostsLinesButNoFile) {
#ifdef _WIN32
  GTEST_SKIP() << "no POSIX pipes here";
#else
  // DATA stops short, so that its message sends the lines before it on their
  // way while most files are still to be cut.
  Disk shortData = SampleSystemDisk();
  shortData.tracks[5].erase(shortData.tracks[5].begin() + 4);
  WriteFile(image, Concat({shortData.Build(), FormattedDisk(kExciteSignature, 2).Build()}));
  EXPECT_EQ(RunIntoAClosedPipe(image, work.path()), 2);
  const std::string lost = Line(std::string("stdout") + kWriteFailed + std::strerror(EPIPE) + ").");
  EXPECT_EQ(ReadText(work.path() / "err"),
            Line("DATA" + kShortRead + "8192" + kShortReadMiddle + "2560" + kShortReadTail) + lost);
  EXPECT_EQ(ReadFile(work.path() / "OP"), RunData(9, 20, 19456, 1));
  ExpectFiles(kExciteFiles, 2);

  // `| head -1` may or may not take every line before it goes; either way
  // every file is cut.
  ScratchDir piped;
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  const ToolResult result =
      RunProgram("sh", {"sh", "-c", "\"$0\" \"$1\" | head -1", ToolPath().string(), image.string()},
                 piped.path());
  EXPECT_EQ(result.out, Line(kDiskA));
  for (const ExpectedFile& f : kSystemFiles) EXPECT_TRUE(fs::exists(piped.path() / f.file.name));
  for (const ExpectedFile& f : kExciteFiles) EXPECT_TRUE(fs::exists(piped.path() / f.file.name));
#endif
}

TEST_F(ToolTest, AFileWithFlaggedSectorsIsCutAndSaidSo) {
  Disk disk = SampleSystemDisk();
  for (int r : {5, 6, 7}) disk.tracks[3][static_cast<size_t>(r - 1)].status = 0xB0;
  disk.tracks[10][0].deleted = 0x10;  // the first sector of OP's second track
  disk.tracks[0][0].status = 0xB0;    // in no file
  const ToolResult result =
      RunOn(Concat({disk.Build(), FormattedDisk(kExciteSignature, 2).Build()}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles) + DiskOutput(kDiskB, kExciteFiles));
  EXPECT_EQ(result.err, Line("PROG" + kFlaggedMiddle + "3" + kFlaggedTail +
                             "track 3 (C 1 H 1 R 5) data CRC error).") +
                            Line("OP" + kFlaggedMiddle + "1" + kFlaggedTail +
                                 "track 10 (C 5 H 0 R 1) deleted data)."));
  ExpectFiles(kSystemFiles, 1);
}

TEST_F(ToolTest, StandardErrorKeepsItsPlaceInACombinedLog) {
  Disk disk = SampleSystemDisk();
  disk.tracks[5].erase(disk.tracks[5].begin() + 4);  // DATA stops short
  fs::create_directory(work.path() / "POCO1");       // POCO1 cannot be created
  WriteFile(image, disk.Build());
  const ToolResult result = RunTool({"d88cut", image.string()}, work.path(), Output::kCombined);
  EXPECT_EQ(result.status, 2);
  std::string expected = DiskOutput(kDiskA, kSystemFiles);
  const auto after = [&](const std::string& line, const std::string& inserted) {
    expected.insert(expected.find(Line(line)) + Line(line).size(), Line(inserted));
  };
  after("cutting ... DATA",
        "DATA" + kShortRead + "8192" + kShortReadMiddle + "2560" + kShortReadTail);
  after("cutting ... POCO1", "POCO1" + kCreateFailed + std::strerror(EISDIR) + ").");
  EXPECT_EQ(result.out, expected);
}

TEST_F(ToolTest, TheImageIsNeverCutOver) {
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  // How the image comes to stand under an output's name in the working
  // directory: itself, or through a link to it where it lies elsewhere.
  enum class How { kNamed, kSymbolicLink, kHardLink, kCopy, kBindfsView };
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
      // Its bytes under the name are taken for the image seen another way.
      {"a copy named DATA", How::kCopy, "DATA", nullptr, true},
      // A view that shows the image under another device and inode.
      {"through a bindfs view of its folder", How::kBindfsView, "DATA", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    fs::path dirPath = scratch.path();
    const fs::path imageFile = c.how == How::kNamed        ? dirPath / c.name
                               : c.how == How::kBindfsView ? elsewhere.path() / c.name
                                                           : image;
    WriteFile(imageFile, sample);
    std::error_code error;
    if (c.how == How::kSymbolicLink) fs::create_symlink(image, dirPath / c.name, error);
    if (c.how == How::kHardLink) fs::create_hard_link(image, dirPath / c.name, error);
    if (c.how == How::kCopy) fs::copy_file(image, dirPath / c.name, error);
    std::string skipped = error ? error.message() : "";
    if (c.how == How::kBindfsView) {
      dirPath /= "view";
      fs::create_directory(dirPath);
      const std::vector<std::string> mount = {"bindfs", elsewhere.path().string(),
                                              dirPath.string()};
      if (RunProgram("bindfs", mount, scratch.path()).status != 0) {
        skipped = "cannot make a bindfs view here (bindfs or /dev/fuse missing)";
      }
    }
    if (!skipped.empty()) {
      std::printf("skipped \"%s\": %s\n", c.what, skipped.c_str());
      fs::remove(elsewhere.path() / c.name);
      continue;
    }
    const auto modified = fs::last_write_time(imageFile);
    const std::string argument = c.argument ? c.argument : fs::absolute(imageFile).string();
    const ToolResult result = RunTool({"d88cut", argument}, dirPath);
    const fs::path dir = dirPath;
    EXPECT_EQ(result.status, c.leftAlone ? 2 : 0);
    EXPECT_EQ(result.out, DiskOutput(kDiskA, kSystemFiles) + DiskOutput(kDiskB, kExciteFiles));
    EXPECT_EQ(result.err, c.leftAlone ? Line("DATA" + kImageLeftAlone) : "");
    EXPECT_EQ(ReadFile(imageFile), sample);
    EXPECT_EQ(fs::last_write_time(imageFile), modified);
    for (const ExpectedFile& f : kSystemFiles) {
      if (c.leftAlone && f.file.name == std::string("DATA")) continue;
      EXPECT_EQ(ReadFile(dir / f.file.name), RunData(f.file.track, f.file.sector, f.file.size, 1))
          << f.file.name;
    }
    EXPECT_EQ(ReadFile(dir / "EXCITE3"), RunData(11, 10, 21248, 2));
    if (c.how == How::kBindfsView) {
      RunProgram("fusermount", {"fusermount", "-u", dir.string()}, scratch.path());
      fs::remove(imageFile);
    }
  }
}

TEST_F(ToolTest, OutputsAreNewFilesRenamedIntoPlace) {
#ifdef _WIN32
  GTEST_SKIP() << "links and modes are POSIX's here";
#endif
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  const Bytes prog = RunData(3, 1, 11520, 1);
  const Bytes old(100, 'o');
  const std::string notThrough = "PROG" + kCreateFailed + "not writing through a dangling link).";
  const struct {
    const char* what;
    std::function<void(const fs::path&)> setup;
    int status;
    std::string err;
    std::function<void(const fs::path&)> check;
  } cases[] = {
      {"a symbolic link to a file is written through to it",
       [&](const fs::path& dir) {
         fs::create_directory(dir / "other");
         WriteFile(dir / "other" / "TARGET", old);
         fs::create_symlink("other/TARGET", dir / "PROG");
       },
       0, "",
       [&](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "PROG"));
         EXPECT_EQ(ReadFile(dir / "other" / "TARGET"), prog);
         EXPECT_EQ(std::distance(fs::directory_iterator(dir / "other"), {}), 1)
             << "a temporary file is left beside the target";
       }},
      {"a dangling link is refused",
       [](const fs::path& dir) { fs::create_symlink("other/MISSING", dir / "PROG"); }, 2,
       Line(notThrough), [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "other")); }},
      {"a hard link to the old file keeps the old bytes",
       [&](const fs::path& dir) {
         WriteFile(dir / "PROG", old);
         fs::create_hard_link(dir / "PROG", dir / "KEPT");
       },
       0, "",
       [&](const fs::path& dir) {
         EXPECT_EQ(ReadFile(dir / "PROG"), prog);
         EXPECT_EQ(ReadFile(dir / "KEPT"), old);
       }},
      {"a replaced file keeps its permissions",
       [&](const fs::path& dir) {
         WriteFile(dir / "PROG", old);
         fs::permissions(dir / "PROG",
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       },
       0, "",
       [&](const fs::path& dir) {
         EXPECT_EQ(fs::status(dir / "PROG").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    c.setup(dir.path());
    const ToolResult result = RunTool({"d88cut", image.string()}, dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    c.check(dir.path());
    EXPECT_EQ(ReadFile(dir.path() / "EXCITE3"), RunData(11, 10, 21248, 2));
  }
}

TEST_F(ToolTest, AFileTheUserMayNotWriteIsNotReplaced) {
#ifdef _WIN32
  GTEST_SKIP() << "no setpriv here";
#endif
  // As a user without rights, in a folder that user may write: only the
  // access check keeps the rename from replacing the file.
  if (RunProgram("setpriv", {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"},
                 work.path())
          .status != 0) {
    GTEST_SKIP() << "cannot run as another user here (setpriv, or no rights to switch)";
  }
  ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  WriteFile(dir.path() / "image.d88", ReadFile(D88CUT_SAMPLE));
  fs::permissions(dir.path() / "image.d88", fs::perms::owner_read | fs::perms::others_read);
  WriteFile(dir.path() / "PROG", Bytes(100, 'o'));
  fs::permissions(dir.path() / "PROG", fs::perms::owner_read | fs::perms::others_read);
  const ToolResult result = RunProgram("setpriv",
                                       {"setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups", ToolPath().string(), "image.d88"},
                                       dir.path());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, Line("PROG" + kCreateFailed + std::strerror(EACCES) + ")."));
  EXPECT_EQ(ReadFile(dir.path() / "PROG"), Bytes(100, 'o'));
  EXPECT_EQ(fs::file_size(dir.path() / "EXCITE3"), 21248u);
  // A folder that user may not write is said once, before the image is read,
  // not once for each of its 26 files.
  fs::create_directory(dir.path() / "locked");
  fs::permissions(dir.path() / "locked",
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const ToolResult locked =
      RunProgram("setpriv",
                 {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                  ToolPath().string(), "-C", "locked", "image.d88"},
                 dir.path());
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.err, Line("\x83t\x83H\x83\x8B\x83_ locked \x82\xC9\x8F\x91\x82\xAB\x8D\x9E"
                             "\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (" +
                             std::string(std::strerror(EACCES)) + ")."));
  EXPECT_TRUE(fs::is_empty(dir.path() / "locked"));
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

// A container whose reads fall in every part of a run: each ID sector follows
// records of more than the reader takes in one read, so that finding it
// takes reads of its own.
Bytes FaultContainer() {
  auto disk = [](const char* signature, uint8_t tag) {
    Disk d = FormattedDisk(signature, tag);
    std::vector<Sector>& track2 = d.tracks[2];
    track2.insert(track2.begin(), 200, MakeSector(1, 0, 99, Bytes(1000, tag)));
    return d.Build();
  };
  return Concat({disk(kSystemSignature, 1), disk(kExciteSignature, 2)});
}

// How many reads of `image` a clean run of d88cut makes, or 0 where strace
// cannot tell.
size_t CountReads(const fs::path& image, const fs::path& dir) {
  if (!HaveStrace(dir)) return 0;
  const fs::path log = dir / "trace";
  const auto traced = TracedCut({"-P", image.string(), "-e", "trace=pread64"}, image, log);
  if (RunProgram("strace", traced, dir).status != 0) return 0;
  const size_t reads = SplitLines(ReadText(log)).size();
  fs::remove(log);
  return reads;
}

TEST_F(ToolTest, AReadThatFailsOnceIsAskedAgainAndCostsNothing) {
  WriteFile(image, FaultContainer());
  const size_t reads = CountReads(image, elsewhere.path());
  if (reads == 0) GTEST_SKIP() << "strace is not installed here, or may not trace";
  ASSERT_GT(reads, 10u);
  ScratchDir clean;
  const ToolResult expected = RunTool({"d88cut", image.string()}, clean.path());
  ASSERT_EQ(expected.status, 0);
  for (size_t n = 1; n <= reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    ScratchDir dir;
    const ToolResult result =
        RunProgram("strace",
                   TracedCut({"-P", image.string(), "-e", "trace=pread64", "-e",
                              "inject=pread64:error=EIO:when=" + std::to_string(n)},
                             image),
                   dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, "");
    for (const ExpectedFile& f : kSystemFiles) {
      EXPECT_EQ(ReadFile(dir.path() / f.file.name), ReadFile(clean.path() / f.file.name))
          << f.file.name;
    }
  }
}

TEST_F(ToolTest, AReadThatKeepsFailingIsReportedWhereItCostsAndTheRestIsCut) {
  WriteFile(image, FaultContainer());
  const size_t reads = CountReads(image, elsewhere.path());
  if (reads == 0) GTEST_SKIP() << "strace is not installed here, or may not trace";
  ScratchDir clean;
  const ToolResult cleanRun = RunTool({"d88cut", image.string()}, clean.path());
  const std::vector<std::string> all = SplitLines(cleanRun.out);

  const std::string readFailed = kReadFailed + std::strerror(EIO) + ").";
  const std::string indexFailed = kIndexFailed + std::strerror(EIO) + ").";
  std::set<std::string> seen;  // where failures were reported
  for (size_t n = 1; n <= reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails for good");
    ScratchDir dir;
    // Every attempt of that read fails.
    const std::string when = std::to_string(n) + ".." + std::to_string(n + 2);
    const ToolResult result = RunProgram("strace",
                                         TracedCut({"-P", image.string(), "-e", "trace=pread64",
                                                    "-e", "inject=pread64:error=EIO:when=" + when},
                                                   image),
                                         dir.path(), Output::kCombined);
    EXPECT_EQ(result.status, 2);
    // The log holds standard output with standard error in its places. Up to
    // the report it is the clean run's; what is lost is lost after it.
    const std::vector<std::string> lines = SplitLines(result.out);
    const auto report = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line == readFailed || line.find(indexFailed) != std::string::npos;
    });
    ASSERT_NE(report, lines.end()) << result.out;
    const auto before = static_cast<size_t>(report - lines.begin());
    ASSERT_LE(before, all.size());
    EXPECT_TRUE(std::equal(lines.begin(), report, all.begin())) << result.out;
    size_t next = before;  // the clean run's lines after the report, in order
    for (auto line = report + 1; line != lines.end(); ++line) {
      EXPECT_NE(*line, readFailed) << "reported twice";
      if (line->find(kShortRead) != std::string::npos) continue;
      while (next < all.size() && all[next] != *line) ++next;
      EXPECT_LT(next, all.size()) << "a line out of place: " << *line;
    }
    seen.insert(report->find(indexFailed) != std::string::npos       ? *report
                : before == 0                                        ? "before the first disk"
                : std::find(lines.begin(), report, kDiskB) != report ? "in the second disk"
                                                                     : "in the first disk");
    // Every file that was cut holds the start of its run, and no other bytes.
    const auto expectPrefixes = [&](const auto& files, uint8_t tag) {
      for (const ExpectedFile& f : files) {
        const fs::path path = dir.path() / f.file.name;
        if (!fs::exists(path)) continue;
        const Bytes got = ReadFile(path);
        const Bytes run = RunData(f.file.track, f.file.sector, f.file.size, tag);
        ASSERT_LE(got.size(), run.size());
        EXPECT_EQ(got, Bytes(run.begin(), run.begin() + static_cast<ptrdiff_t>(got.size())));
      }
    };
    expectPrefixes(kSystemFiles, 1);
    expectPrefixes(kExciteFiles, 2);
  }
  EXPECT_TRUE(seen.count("before the first disk"));
  EXPECT_TRUE(seen.count("in the first disk"));
  EXPECT_TRUE(seen.count("in the second disk"));
  EXPECT_TRUE(seen.count(kImageWord + "1" + indexFailed)) << "the second image's header";
}

TEST_F(ToolTest, AFileThatShrinksWhileItIsReadIsReported) {
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  if (!HaveStrace(work.path())) GTEST_SKIP() << "strace is not installed here, or may not trace";
  // The third read meets the end of the file, well before the size it had.
  const ToolResult result = RunProgram("strace",
                                       TracedCut({"-P", image.string(), "-e", "trace=pread64", "-e",
                                                  "inject=pread64:retval=0:when=3+"},
                                                 image),
                                       work.path());
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(Line(kReadFailed + "the file changed while it was read).")),
            std::string::npos)
      << result.err;
}

#ifdef _WIN32
TEST_F(ToolTest, TheImageIsKnownThroughAnotherDriveLetter) {
  // A drive letter for a folder, as subst makes one: the names differ, the
  // file is the same. CTest makes the drive (under wine, a link in the
  // prefix's dosdevices) and names it and the folder's other name.
  const char* drive = std::getenv("D88CUT_TEST_DRIVE");
  const char* folder = std::getenv("D88CUT_TEST_DRIVE_FOLDER");
  if (drive == nullptr || folder == nullptr) GTEST_SKIP() << "no drive letter was made";
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  const fs::path imageFile = fs::path(folder) / "DATA";
  WriteFile(imageFile, sample);
  const ToolResult result = RunTool({"d88cut", imageFile.string()}, std::string(drive) + "\\");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, Line("DATA" + kImageLeftAlone));
  EXPECT_EQ(ReadFile(imageFile), sample);
  fs::remove(imageFile);
}

TEST_F(ToolTest, AnArgumentThatIsNoTextOpensNothing) {
  // An unpaired UTF-16 surrogate, which a Windows command line can hold.
  const wchar_t name[] = {L'a', static_cast<wchar_t>(0xD800), L'.', L'd', L'8', L'8', 0};
  const std::string passed = sys::Utf8Of(name);
  EXPECT_EQ(passed, "a\xED\xA0\x80.d88");
  sys::InputFile file;
  EXPECT_EQ(file.Open(passed.c_str()), EILSEQ);
}
#endif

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

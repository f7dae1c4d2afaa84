// Runs the built d88put on synthetic containers: what d88cut cuts goes back
// byte for byte, an edit changes only its own bytes, and every refusal and
// fault leaves nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "d88/format.h"
#include "disk/sector.h"
#include "sample/fat8_builder.h"
#include "testing/image_builder.h"
#include "testing/run_tool.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace d88test {
namespace {

namespace fs = std::filesystem;

const char kSystem[] = "IPL:QWILTO :1.0";
const char kExcite[] = "EXC:QWILTO :1.0";

// Each file of `dir` that d88cut wrote, by name.
std::map<std::string, Bytes> FilesIn(const fs::path& dir) {
  std::map<std::string, Bytes> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

// How many bytes of `a` and `b`, as long, differ.
size_t Differing(const Bytes& a, const Bytes& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

class PutTest : public ::testing::Test {
 protected:
  ToolResult Put(const std::vector<std::string>& options, const fs::path& newFile) {
    std::vector<std::string> argv = {"d88put"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {image.string(), newFile.string()});
    return RunProgram(PutPath(), argv, files.path());
  }
  ToolResult Cut(const fs::path& container, const fs::path& into) {
    return RunProgram(ToolPath(), {"d88cut", container.string()}, into);
  }
  // No file but the image and the listed ones stands in `elsewhere`.
  void ExpectNothingWrittenBeside() {
    for (const fs::directory_entry& entry : fs::directory_iterator(elsewhere.path())) {
      EXPECT_EQ(entry.path(), image) << "d88put left " << entry.path();
    }
  }

  ScratchDir files;      // the cut files, where d88put reads them
  ScratchDir elsewhere;  // the image and the new file
  fs::path image = elsewhere.path() / "disks.d88";
  fs::path made = elsewhere.path() / "new.d88";
};

TEST_F(PutTest, PuttingBackWhatWasCutGivesTheSameContainer) {
  Disk shortData = FormattedDisk(kSystem, 1);
  shortData.tracks[5].erase(shortData.tracks[5].begin() + 4);  // DATA stops short
  Disk flagged = FormattedDisk(kSystem, 1);
  flagged.tracks[3][4].status = disk::kStatusDataCrcError;  // in PROG
  flagged.tracks[3][5].deleted = 0x10;
  Disk noProg = FormattedDisk(kSystem, 1);
  noProg.tracks[3].clear();  // PROG is skipped, and the rest of its run absent
  const Bytes excite = FormattedDisk(kExcite, 2).Build();
  const Bytes unknown = FormattedDisk("XYZ:QWILTO :1.0", 3, 20).Build();
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  const struct {
    const char* what;
    Bytes container;
    std::vector<std::string> options;
  } cases[] = {
      {"the sample", sample, {}},
      {"a run that stops short", Concat({shortData.Build(), excite}), {}},
      {"flagged sectors keep their flags", Concat({flagged.Build(), excite}), {}},
      {"a skipped file", Concat({noProg.Build(), excite}), {}},
      {"an unknown disk beside them", Concat({unknown, sample}), {}},
      {"a user disk beside them",
       Concat({sample, FormattedDisk("USR:QWILTO :1.0", 5).Build()}),
       {}},
      {"bytes after the last image", Concat({sample, Bytes(300, 0x5A)}), {}},
      {"two system disks, into the one the files came from",
       Concat({FormattedDisk(kSystem, 4).Build(), sample}),
       {"--image", "1", "--image", "2"}},
  };
  const fs::path back = elsewhere.path() / "back.d88";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir cut;
    WriteFile(image, c.container);
    ASSERT_EQ(Cut(image, cut.path()).status, 0);
    fs::remove(made);
    fs::remove(back);
    const auto put = [&](const fs::path& from, const fs::path& to) {
      std::vector<std::string> argv = {"d88put", "-C", cut.path().string()};
      argv.insert(argv.end(), c.options.begin(), c.options.end());
      argv.insert(argv.end(), {from.string(), to.string()});
      return RunProgram(PutPath(), argv, files.path());
    };
    // What was cut, put back, changes nothing: nothing is written.
    ToolResult result = put(image, made);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("nothing to put: every file in"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(made));
    // An edit, and the original put back over it, give the image's bytes.
    const Bytes original = ReadFile(cut.path() / "SASURAI15");
    Bytes edited = original;
    edited[0] ^= 0xFF;
    WriteFile(cut.path() / "SASURAI15", edited);
    result = put(image, made);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(ReadFile(made), c.container);
    WriteFile(cut.path() / "SASURAI15", original);
    result = put(made, back);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(back), c.container) << "not the same container";
    EXPECT_EQ(ReadFile(image), c.container) << "the image was changed";
  }
}

TEST_F(PutTest, AnEditChangesItsOwnBytesAndNothingElse) {
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  WriteFile(image, sample);
  ASSERT_EQ(Cut(image, files.path()).status, 0);
  const std::map<std::string, Bytes> cut = FilesIn(files.path());
  Bytes prog = cut.at("PROG");
  for (size_t i = 0; i < prog.size(); i += 97) prog[i] ^= 0xFF;  // across its two tracks
  WriteFile(files.path() / "PROG", prog);
  Bytes excite = Bytes(cut.at("EXCITE3").begin(), cut.at("EXCITE3").begin() + 1000);
  excite[999] ^= 1;  // a shorter file: the start of its run
  WriteFile(files.path() / "EXCITE3", excite);
  const ToolResult result = Put({}, made);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find(Line("put PROG into image 0, the system disk (Disk A): 11520 bytes")),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(Line("put EXCITE3 into image 1, the Excite disk (Disk B): 1000 of the "
                                 "21248 bytes its run holds; the rest stays as it was")),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(Line("24 other files unchanged")), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("wrote "), std::string::npos);

  const Bytes put = ReadFile(made);
  ASSERT_EQ(put.size(), sample.size());
  // Every byte that differs is one of the edits.
  EXPECT_EQ(Differing(put, sample), Differing(prog, cut.at("PROG")) + 1);
  ScratchDir again;
  ASSERT_EQ(Cut(made, again.path()).status, 0);
  std::map<std::string, Bytes> expected = cut;
  expected["PROG"] = prog;
  std::copy(excite.begin(), excite.end(), expected["EXCITE3"].begin());
  EXPECT_EQ(FilesIn(again.path()), expected) << "a cut of the new file gives what was put";
}

TEST_F(PutTest, ADryRunSaysWhatItWouldPutAndWritesNothing) {
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  ASSERT_EQ(Cut(image, files.path()).status, 0);
  WriteFile(files.path() / "OP", Bytes(10, 'x'));
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "-v" : "without -v");
    const ToolResult result = Put(verbose ? std::vector<std::string>{"--dry-run", "-v"}
                                          : std::vector<std::string>{"--dry-run"},
                                  made);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(
        result.out.find("would put OP into image 0, the system disk (Disk A): 10 of the 19456"),
        std::string::npos)
        << result.out;
    // Each unchanged file has a line of its own only when asked for.
    EXPECT_EQ(result.out.find("unchanged PROG in image 0") != std::string::npos, verbose);
    EXPECT_EQ(result.out.find("25 other files unchanged") != std::string::npos, !verbose);
    EXPECT_NE(result.out.find("would write "), std::string::npos);
    ExpectNothingWrittenBeside();
  }
}

TEST_F(PutTest, RefusalsWriteNothing) {
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  Disk shortData = FormattedDisk(kSystem, 1);
  shortData.tracks[5].erase(shortData.tracks[5].begin() + 4);  // DATA holds 2560 bytes
  // The ID sector's record stands inside PROG's fifth sector, where track 2
  // is made to start: a PROG that changes those bytes changes the disk.
  Bytes crafted = FormattedDisk(kSystem, 1).Build();
  const uint32_t track3 = d88::ReadLE32(crafted.data() + 0x20 + 4 * 3);
  const uint32_t inside = track3 + 4 * 272 + 16;
  const Bytes record = {1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01};
  std::copy(record.begin(), record.end(), crafted.begin() + inside);
  std::copy(kSystem, kSystem + 15, crafted.begin() + inside + 16);
  for (int i = 0; i < 4; ++i) crafted[0x20 + 4 * 2 + i] = static_cast<uint8_t>(inside >> (8 * i));
  // Track 0's records stand there instead: a PROG that changes them changes
  // what d88info lists.
  Bytes craftedTrack0 = FormattedDisk(kSystem, 1).Build();
  std::copy(record.begin(), record.end(), craftedTrack0.begin() + inside);
  craftedTrack0[inside] = 0;  // C 0 H 0 R 1
  for (int i = 0; i < 4; ++i) craftedTrack0[0x20 + i] = static_cast<uint8_t>(inside >> (8 * i));

  const auto file = [](const char* name, Bytes bytes) {
    return [=](const fs::path& dir) { WriteFile(dir / name, bytes); };
  };
  const struct {
    const char* what;
    Bytes container;
    std::function<void(const fs::path&)> setup;  // in the folder of the files
    std::vector<std::string> options;
    std::string newName;  // in the folder of the image
    std::string err;      // a part of what is said
  } cases[] = {
      {"a file one byte too long",
       sample,
       file("PROG", Bytes(11521, 1)),
       {},
       "new.d88",
       "PROG: 11521 bytes, longer than its run of 11520 bytes"},
      {"a file longer than what a short run holds",
       Concat({shortData.Build()}),
       file("DATA", Bytes(2561, 1)),
       {},
       "new.d88",
       "DATA: 2561 bytes, but image 0, the system disk (Disk A) holds only 2560 of its run's 8192"},
      {"no file to put", sample, nullptr, {}, "new.d88", "nothing to put"},
      {"no file that differs",
       sample,
       file("PROG", Bytes()),
       {},
       "new.d88",
       "nothing to put: every file in the current directory reads as "},
      {"a name close to a file's, and no file",
       sample,
       file("DATA.bin", Bytes(10, 1)),
       {},
       "new.d88",
       "DATA.bin is not a file of the system disk (Disk A); did you mean DATA?"},
#ifndef _WIN32
      // Windows' names know no case: there data is DATA.
      {"a name in another case",
       sample,
       file("data", Bytes(10, 1)),
       {},
       "new.d88",
       "data is not a file of the system disk (Disk A); did you mean DATA?"},
#endif
      {"a file that is no D88 file",
       Bytes(100, 'x'),
       file("PROG", Bytes(10, 1)),
       {},
       "new.d88",
       "disks.d88 is not a D88 file: 100 bytes, too few for an image header"},
      {"an empty new name",
       sample,
       file("PROG", Bytes(10, 1)),
       {},
       "",
       "the new file's name is empty"},
      {"a new file in a folder that is not there",
       sample,
       file("PROG", Bytes(10, 1)),
       {},
       "missing/new.d88",
       std::strerror(ENOENT)},
      {"a folder of files that is a file",
       sample,
       file("PROG", Bytes(10, 1)),
       {"-C", "PROG"},
       "new.d88",
       "PROG: " + std::string(std::strerror(ENOTDIR))},
      {"a folder in a file's name",
       sample,
       [](const fs::path& dir) { fs::create_directory(dir / "OP"); },
       {},
       "new.d88",
       "OP: " + std::string(std::strerror(EISDIR))},
      {"two system disks and no --image",
       Concat({sample, sample}),
       file("PROG", Bytes(10, 1)),
       {},
       "new.d88",
       "holds the system disk (Disk A) more than once (images 0, 2)"},
      {"a container of neither known disk",
       d88sample::Fat8Sample(),
       file("PROG", Bytes(10, 1)),
       {},
       "new.d88",
       "disks.d88 holds neither the system disk (Disk A) nor the Excite disk (Disk B), whose "
       "files d88put puts; d88fs puts the files of disk BASIC disks"},
      {"an image that is not there",
       sample,
       file("PROG", Bytes(10, 1)),
       {"--image", "5"},
       "new.d88",
       " has no image 5 (it holds 2)"},
      {"a put that reaches the ID sector",
       crafted,
       file("PROG", Bytes(11520, 0)),
       {},
       "new.d88",
       "would change the records of track 2 (C 1 H 0) of image 0"},
      {"a put that reaches track 0's records",
       craftedTrack0,
       file("PROG", Bytes(11520, 0)),
       {},
       "new.d88",
       "would change the records of track 0 (C 0 H 0) of image 0"},
      {"a file too long beside one that fits",
       sample,
       [](const fs::path& dir) {
         WriteFile(dir / "DATA", Bytes(10, 1));
         WriteFile(dir / "PROG", Bytes(11521, 1));
       },
       {},
       "new.d88",
       "PROG: 11521 bytes, longer than its run of 11520 bytes"},
      {"the new file is the image", sample, file("PROG", Bytes(10, 1)), {}, "disks.d88", "is "},
      {"the new file is a folder",
       sample,
       file("PROG", Bytes(10, 1)),
       {},
       ".",
       std::strerror(EISDIR)},
      {"an unknown option", sample, nullptr, {"--force"}, "new.d88", "unknown option --force"},
      {"an image index out of range",
       sample,
       nullptr,
       {"--image", "64"},
       "new.d88",
       "--image: 64 is no image number (0-63)"},
      {"a missing value", sample, nullptr, {"-C"}, "new.d88", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFile(image, c.container);
    if (c.setup) c.setup(files.path());
    const ToolResult result =
        Put(c.options, c.newName.empty() ? fs::path() : elsewhere.path() / c.newName);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(image), c.container);
    ExpectNothingWrittenBeside();
    fs::remove_all(files.path());
    fs::create_directory(files.path());
  }
}

TEST_F(PutTest, ANewNameThatReachesTheImageOrNothingIsRefused) {
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  const struct {
    const char* what;
    std::function<void(std::error_code&)> make;
    std::string err;
  } cases[] = {
      {"a hard link to the image",
       [&](std::error_code& error) { fs::create_hard_link(image, made, error); },
       "the image is never written"},
      {"a symbolic link to the image",
       [&](std::error_code& error) { fs::create_symlink(image, made, error); },
       "the image is never written"},
      {"a dangling link",
       [&](std::error_code& error) { fs::create_symlink("missing.d88", made, error); },
       "not writing through a dangling link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(image, sample);
    WriteFile(files.path() / "PROG", Bytes(10, 1));
    std::error_code error;
    c.make(error);
    if (error) {
      std::cout << "[  SKIPPED ] " << c.what << ": " << error.message() << "\n";
      continue;
    }
    const ToolResult result = Put({}, made);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(image), sample);
    fs::remove(made);
    ExpectNothingWrittenBeside();
  }
}

TEST_F(PutTest, AFileOfTheImagesBytesIsNeverReplaced) {
  // It may be the image itself seen through a view that shows another
  // identity; where the put makes the same bytes, it holds them already.
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  WriteFile(image, sample);
  WriteFile(made, sample);
  ASSERT_EQ(Cut(image, files.path()).status, 0);
  ToolResult result = Put({}, made);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("nothing to put"), std::string::npos) << result.err;
  WriteFile(files.path() / "PROG", Bytes(10, 1));
  result = Put({}, made);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("may be the image seen another way"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(made), sample);
  EXPECT_EQ(ReadFile(image), sample);
}

TEST_F(PutTest, AFileOfTheFolderGivenIsShownAsTheSystemJoinsThem) {
  // The folder and the name joined as the system's own programs show a path.
#ifdef _WIN32
  const std::string shown = "cut\\PROG";
#else
  const std::string shown = "cut/PROG";
#endif
  WriteFile(image, ReadFile(D88CUT_SAMPLE));
  fs::create_directory(files.path() / "cut");
  WriteFile(files.path() / "cut" / "PROG", Bytes(11521, 1));
  const ToolResult result = Put({"-C", "cut"}, made);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(
      result.err.find("d88put: " + shown + ": 11521 bytes, longer than its run of 11520 bytes"),
      std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(made));
}

// A name given on the command line, in UTF-8, as the path it names.
fs::path Utf8Path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

TEST_F(PutTest, NamesInAnyScriptAndAnExistingNewFile) {
  // On Windows the new file is replaced by MoveFileEx, and the names reach
  // the system as wide strings.
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  const std::u8string base = elsewhere.path().u8string();
  const std::string folder = std::string(base.begin(), base.end());
  const std::string from = folder + "/ディスク.d88", to = folder + "/新しい.d88";
  WriteFile(Utf8Path(from), sample);
  WriteFile(Utf8Path(to), Bytes(7, 'o'));
  WriteFile(files.path() / "EXCITE1", Bytes(5, 'x'));
  const ToolResult result = RunProgram(PutPath(), {"d88put", from, to}, files.path());
  EXPECT_EQ(result.status, 0) << result.err;
  const Bytes edited = ReadFile(Utf8Path(to));
  ASSERT_EQ(edited.size(), sample.size());
  EXPECT_EQ(Differing(edited, sample), 5u);
  EXPECT_EQ(ReadFile(Utf8Path(from)), sample);
  for (const fs::directory_entry& entry : fs::directory_iterator(elsewhere.path())) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file is left";
  }
}

TEST_F(PutTest, ASignalRemovesTheTemporaryFile) {
  if (!HaveStrace(files.path())) GTEST_SKIP() << "strace is not installed here, or may not trace";
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  WriteFile(image, sample);
  WriteFile(files.path() / "PROG", Bytes(10, 1));
  // The flush is held back, so that the signal comes while the temporary
  // file is there. Only a signal sent while the temporary file is still in
  // the folder, to a put still running, tests anything: the script says so
  // (a file "in-time"), and a run whose signal came late is made again with
  // a longer hold, a few times at most.
  // What the shell says of a program that a signal ended: 128 and its number.
  const struct {
    const char* name;
    int status;
  } signals[] = {{"TERM", 128 + 15}, {"HUP", 128 + 1}};
  constexpr int kRuns = 5;
  for (const auto& [signal, ended] : signals) {
    SCOPED_TRACE(signal);
    bool signalledInTime = false;
    for (int run = 1; run <= kRuns && !signalledInTime; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      const int seconds = run == 1 ? 3 : 6;
      WriteFile(made, Bytes(5, 'o'));
      // The run says when it is over (a file "done"), so that the wait for
      // the temporary file ends either way.
      const std::string script =
          "rm -f done in-time; (ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o "
          "/dev/null -e trace=fsync -e inject=fsync:delay_enter=" +
          std::to_string(seconds) +
          "000000 sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' \"$0\" \"$1\" \"$2\"; s=$?; "
          "touch done; exit $s) & until ls \"$3\"/.new.d88.*.tmp > /dev/null 2>&1 || [ -e done ]; "
          "do sleep 0.05; done; if ls \"$3\"/.new.d88.*.tmp > /dev/null 2>&1 && kill -" +
          signal + " $(cat pid); then touch in-time; fi; wait $!";
      const ToolResult result = RunProgram("sh",
                                           {"sh", "-c", script, PutPath().string(), image.string(),
                                            made.string(), elsewhere.path().string()},
                                           files.path());
      signalledInTime = fs::exists(files.path() / "in-time");
      if (!signalledInTime) {
        EXPECT_EQ(result.status, 0) << "a put no signal reached: " << result.err;
        continue;
      }
      EXPECT_EQ(result.status, ended) << result.err;
      EXPECT_EQ(ReadFile(made), Bytes(5, 'o'));
      for (const fs::directory_entry& entry : fs::directory_iterator(elsewhere.path())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "the temporary file is left";
      }
    }
    EXPECT_TRUE(signalledInTime) << "in " << kRuns << " runs the signal never came while the put "
                                 << "held its temporary file: nothing was tested";
  }
}

TEST_F(PutTest, AFolderSwappedForALinkMidRunRedirectsNothing) {
  if (!HaveStrace(files.path())) GTEST_SKIP() << "strace is not installed here, or may not trace";
  // NEW's folder out/ becomes a link to the image's folder A/ while the
  // flush is held back: the rename still goes into the folder that was
  // checked, and the image A/new.d88 keeps its bytes.
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  WriteFile(files.path() / "PROG", Bytes(10, 1));
  // The run says when it is over (a file "done"), so that the wait for the
  // temporary file ends either way. Only a swap made while the temporary
  // file is still in the folder, its rename not yet made, tests anything:
  // the script says so (a file "in-time"), and a run whose swap came late
  // is made again, a few times at most.
  const std::string script =
      "(ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o strace.log -e trace=fsync "
      "-e inject=fsync:delay_enter=3000000:when=1 \"$0\" -C \"$1\" A/new.d88 out/new.d88; s=$?; "
      "touch done; exit $s) & until ls out/.new.d88.*.tmp > /dev/null 2>&1 || [ -e done ]; do "
      "sleep 0.05; done; mv out out.old && ln -s A out && "
      "if ls out.old/.new.d88.*.tmp > /dev/null 2>&1; then touch in-time; fi; wait $!";
  constexpr int kRuns = 5;
  bool swappedInTime = false;
  for (int run = 1; run <= kRuns && !swappedInTime; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ScratchDir work;
    fs::create_directory(work.path() / "A");
    fs::create_directory(work.path() / "out");
    WriteFile(work.path() / "A" / "new.d88", sample);
    const ToolResult result = RunProgram(
        "sh", {"sh", "-c", script, PutPath().string(), files.path().string()}, work.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(work.path() / "A" / "new.d88"), sample) << "the image was replaced";
    const Bytes written = ReadFile(work.path() / "out.old" / "new.d88");
    EXPECT_EQ(written.size(), sample.size());
    EXPECT_NE(written, sample);
    swappedInTime = fs::exists(work.path() / "in-time");
  }
  EXPECT_TRUE(swappedInTime) << "in " << kRuns << " runs the folder was never swapped while "
                             << "the put held its temporary file: nothing was tested";
}

TEST_F(PutTest, TheImageIsCopiedByTheSystemWithItsHolesOrByReadsWhereItRefuses) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows copies through memory, and keeps no hole";
#else
  // The sample, then 64 MiB that no block holds, where the file system
  // keeps holes.
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  WriteFile(image, sample);
  constexpr uintmax_t kHole = 64u << 20;
  fs::resize_file(image, sample.size() + kHole);
  struct stat status;
  ASSERT_EQ(stat(image.c_str(), &status), 0);
  const bool holes = static_cast<uintmax_t>(status.st_blocks) * 512 < kHole / 2;
  WriteFile(files.path() / "PROG", Bytes(10, 7));
  const ToolResult result = Put({}, made);
  ASSERT_EQ(result.status, 0) << result.err;
  Bytes expected = sample;
  std::copy_n(Bytes(10, 7).begin(), 10, expected.begin() + 0x2B0 + 3 * 26 * (16 + 256) + 16);
  Bytes put = ReadFile(made);
  ASSERT_EQ(put.size(), sample.size() + kHole);
  EXPECT_TRUE(std::all_of(put.begin() + static_cast<ptrdiff_t>(sample.size()), put.end(),
                          [](uint8_t b) { return b == 0; }));
  put.resize(sample.size());
  EXPECT_EQ(put, expected) << "PROG goes where it was cut from, and nothing else changes";
  const Bytes first = put;
  if (holes) {
    ASSERT_EQ(stat(made.c_str(), &status), 0);
    EXPECT_LT(static_cast<uintmax_t>(status.st_blocks) * 512, kHole / 2) << "the hole was filled";
  }
  // Where the kernel refuses to copy by range (across file systems), the
  // bytes go by reads and writes, and come out the same; where the disk is
  // full for the copy or for the files put, NEW stays as it was.
  if (!HaveStrace(files.path())) GTEST_SKIP() << "strace is not installed here, or may not trace";
  const std::vector<std::string> argv = {PutPath().string(), image.string(), made.string()};
  for (const char* call : {"copy_file_range", "pwrite64"}) {
    SCOPED_TRACE(call);
    WriteFile(made, Bytes(5, 'o'));
    const std::vector<std::string> full =
        FailFirstCallOn(call, "/.new.d88.", "ENOSPC", argv, files.path());
    ASSERT_FALSE(full.empty()) << "no " << call << " on the new file";
    WriteFile(made, Bytes(5, 'o'));
    const ToolResult failed = RunProgram("strace", Traced(full, argv), files.path());
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find(std::strerror(ENOSPC)), std::string::npos) << failed.err;
    EXPECT_EQ(ReadFile(made), Bytes(5, 'o'));
  }
  fs::remove(made);
  const ToolResult refused =
      RunProgram("strace",
                 Traced({"-e", "trace=copy_file_range", "-e", "inject=copy_file_range:error=EXDEV"},
                        {PutPath().string(), image.string(), made.string()}),
                 files.path());
  ASSERT_EQ(refused.status, 0) << refused.err;
  Bytes again = ReadFile(made);
  ASSERT_EQ(again.size(), sample.size() + kHole);
  again.resize(sample.size());
  EXPECT_EQ(again, first);
#endif
}

TEST_F(PutTest, AnImageChangedWhileItIsCopiedIsNoImageToPutInto) {
  if (!HaveStrace(files.path())) GTEST_SKIP() << "strace is not installed here, or may not trace";
  // Too large to be held in memory: the new file is a copy of the image.
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  WriteFile(image, sample);
  fs::resize_file(image, sample.size() + (64u << 20));
  WriteFile(files.path() / "PROG", Bytes(10, 1));
  // While the new file's flush is held back, the image is changed: its
  // time of last change moves. The run says when it is over (a file
  // "done"), so that the wait for the temporary file ends either way. Only a
  // change made while the temporary file is still there, before the put
  // looks at the image again, tests anything: the script says so (a file
  // "in-time"), and a run whose change came late is made again, a few times
  // at most.
  const std::string script =
      "rm -f \"$3/done\" \"$3/in-time\"; (ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f "
      "-qq -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=3000000:when=1 \"$0\" \"$1\" "
      "\"$2\"; s=$?; touch \"$3/done\"; exit $s) & until ls \"$3\"/.new.d88.*.tmp > /dev/null 2>&1 "
      "|| [ -e \"$3/done\" ]; do sleep 0.05; done; touch -d 2001-01-01 \"$1\"; if ls "
      "\"$3\"/.new.d88.*.tmp > /dev/null 2>&1; then touch \"$3/in-time\"; fi; wait $!";
  constexpr int kRuns = 5;
  bool changedInTime = false;
  for (int run = 1; run <= kRuns && !changedInTime; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    WriteFile(made, Bytes(5, 'o'));
    const ToolResult result = RunProgram("sh",
                                         {"sh", "-c", script, PutPath().string(), image.string(),
                                          made.string(), elsewhere.path().string()},
                                         files.path());
    changedInTime = fs::exists(elsewhere.path() / "in-time");
    if (!changedInTime) continue;
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(
        result.err.find("it changed while it was copied; " + made.string() + " was not written"),
        std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile(made), Bytes(5, 'o'));
  }
  EXPECT_TRUE(changedInTime) << "in " << kRuns << " runs the image was never changed while the "
                             << "put held its temporary file: nothing was tested";
}

TEST_F(PutTest, EveryFailureSaysWhatBecameOfTheNewFile) {
  if (!HaveStrace(files.path())) GTEST_SKIP() << "strace is not installed here, or may not trace";
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  WriteFile(image, sample);
  WriteFile(files.path() / "PROG", Bytes(10, 1));
  const std::vector<std::string> argv = {PutPath().string(), image.string(), made.string()};
  // Where a call on the temporary file is failed: it has a random name, so
  // the call is found by its count in a run before.
  const auto onTemporary = [&](const char* call, const char* error, bool after = false) {
    WriteFile(made, Bytes(5, 'o'));
    return FailFirstCallOn(call, "/.new.d88.", error, argv, files.path(), after);
  };
  const auto onStdout = [&](const char* error) {
    WriteFile(made, Bytes(5, 'o'));
    return FailFirstCallOn("write", "write(1<", error, argv, files.path());
  };
  const std::vector<std::string> failedRename = {"-e", "trace=renameat", "-e",
                                                 "inject=renameat:error=EACCES"};
  std::vector<std::string> renameAndUnlink = failedRename;
  renameAndUnlink.insert(renameAndUnlink.end(),
                         {"-e", "trace=renameat,unlinkat", "-e", "inject=unlinkat:error=EPERM"});
  const struct {
    const char* what;
    std::vector<std::string> inject;
    int status;
    std::string err;  // a part of what is said
    bool written;     // NEW holds the new container; else it is as it was
    bool leftBehind;  // the temporary file stays, and is said to
  } cases[] = {
      {"a full disk", onTemporary("write", "ENOSPC"), 2, std::strerror(ENOSPC), false, false},
      {"a flush that fails",
       {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=1"},
       2,
       std::strerror(EIO),
       false,
       false},
      {"a rename that fails", failedRename, 2, std::strerror(EACCES), false, false},
      {"a rename that fails, and a temporary file that cannot be removed", renameAndUnlink, 2,
       "could not be removed (" + std::string(std::strerror(EPERM)) + ")", false, true},
      {"a read of the image that fails each time it is asked",
       {"-P", image.string(), "-e", "trace=pread64", "-e", "inject=pread64:error=EIO"},
       2,
       std::strerror(EIO),
       false,
       false},
      {"a read-back that fails", onTemporary("pread64", "EIO", true), 2,
       "cannot be read back (" + std::string(std::strerror(EIO)) + "); it was removed", false,
       false},
      // Once NEW is in place it stays: it is whole and was read back.
      {"a folder that cannot be flushed",
       {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=2"},
       2,
       "was written, but its folder could not be flushed (" + std::string(std::strerror(EIO)) + ")",
       true,
       false},
      {"a report that cannot be written", onStdout("ENOSPC"), 2,
       "d88put: standard output: " + std::string(std::strerror(ENOSPC)) + "; " + made.string() +
           " was written and read back",
       true, false},
  };
  WriteFile(made, Bytes(5, 'o'));
  ASSERT_EQ(Put({}, made).status, 0);
  const Bytes put = ReadFile(made);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.inject.empty()) << "the call to fail was not found";
    WriteFile(made, Bytes(5, 'o'));
    const ToolResult result = RunProgram("strace", Traced(c.inject, argv), files.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(made), c.written ? put : Bytes(5, 'o'));
    size_t temporaries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(elsewhere.path())) {
      if (entry.path().filename().string()[0] != '.') continue;
      ++temporaries;
      fs::remove(entry.path());
    }
    EXPECT_EQ(temporaries, c.leftBehind ? 1u : 0u);
  }
}

}  // namespace
}  // namespace d88test

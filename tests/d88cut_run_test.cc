// Runs d88cut in this process, as the browser page and the fuzz targets do:
// a run must start afresh, whatever the one before it met.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "d88cut/cutter.h"
#include "d88cut/farewell.h"
#include "d88cut/run.h"
#include "disks/known_disks.h"
#include "testing/capture.h"
#include "testing/fake_source.h"
#include "testing/image_builder.h"
#include "testing/run_tool.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// Runs d88cut on `path` in `work`, its streams captured in `logs`.
int RunCaptured(const fs::path& work, const fs::path& logs, const std::string& path,
                std::string* out, std::string* err) {
  int status;
  {
    const WorkingDirectory inWork(work);
    const CapturedOutput captured(logs / "out", logs / "err");
    std::string program = "d88cut", image = path;
    char* argv[] = {program.data(), image.data(), nullptr};
    status = d88cut::Run(2, argv);
  }
  *out = ReadText(logs / "out");
  *err = ReadText(logs / "err");
  return status;
}

TEST(RunTest, ASecondRunInOneProcessIsAFreshRun) {
  ScratchDir work, logs;
  const Bytes sample = ReadFile(D88CUT_SAMPLE);
  WriteFile(work.path() / "image.d88", sample);
  // The first image, cut off inside PROG's run, and no second one.
  WriteFile(work.path() / "short.d88", Bytes(sample.begin(), sample.begin() + 30000));
  std::string clean, out, err;
  ASSERT_EQ(RunCaptured(work.path(), logs.path(), "image.d88", &clean, &err), 0);
  ASSERT_EQ(err, "");
  EXPECT_EQ(RunCaptured(work.path(), logs.path(), "short.d88", &out, &err), 0);
  EXPECT_NE(out, clean);
  EXPECT_EQ(RunCaptured(work.path(), logs.path(), "image.d88", &out, &err), 0)
      << "nothing of the run before is left";
  EXPECT_EQ(out, clean);
  EXPECT_EQ(err, "");
}

TEST(RunTest, EachRunReportsItsOwnReadFailure) {
  ScratchDir work, logs;
  FakeSource source(ReadFile(D88CUT_SAMPLE));
  static d88::D88Image reader;  // large: a program-wide reader, as the command's
  static unsigned char buffer[disks::kTransferBufferSize];
  const std::string readFailed =
      "\x83t\x83@\x83"
      "C\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (" +
      std::string(std::strerror(EIO)) + ").\n";
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(reader.Open(source));
    source.FailReads(0, 1, EIO);  // the first read of the ID sector's walk
    {
      const WorkingDirectory inWork(work.path());
      const CapturedOutput captured(logs.path() / "out", logs.path() / "err");
      text::Printer printer(text::PipeForm::kStoredBytes);
      sys::Folder folder;
      ASSERT_EQ(folder.Open(""), 0);
      d88cut::Cutter cutter(reader, buffer, folder, printer);
      cutter.CutImage(0);
      cutter.CutImage(1);
      EXPECT_TRUE(cutter.Incomplete());
      printer.Finish();
    }
    EXPECT_EQ(ReadText(logs.path() / "err"), readFailed) << "said once a run, by each run";
    EXPECT_EQ(fs::file_size(work.path() / "EXCITE3"), 21248u) << "the second disk is cut";
  }
}

TEST(RunTest, AWindowOfItsOwnSaysWhatHappenedBeforeItCloses) {
  const d88cut::Summary cut{26, 2}, none{0, 0}, failed{0, 1};
  const struct {
    int processes, argc, status;
    d88cut::Summary summary;
    d88cut::Farewell farewell;
    std::string said;  // a part of what the window says
  } cases[] = {
      {0, 2, 0, cut, d88cut::Farewell::kNone, ""},  // no console: a pipe, a service
      {2, 2, 0, cut, d88cut::Farewell::kNone, ""},  // a Command Prompt shares its console
      {2, 1, 1, none, d88cut::Farewell::kNone, ""},
      {1, 2, 0, cut, d88cut::Farewell::kWhereTheFilesAre,
       "26 files were written to the folder C:/games"},
      {1, 2, 1, none, d88cut::Farewell::kNotOpened,
       "game.d88 could not be opened: nothing was cut."},
      {1, 2, 0, none, d88cut::Farewell::kNoKnownDisk,
       "No known disk in game.d88: nothing was cut."},  // README.txt dropped on it
      {1, 2, 2, failed, d88cut::Farewell::kNothingCut, "No file of game.d88 could be written"},
      {1, 1, 1, none, d88cut::Farewell::kHowToUse, "Drop a D88 file on d88cut.exe"},
      {1, 3, 1, none, d88cut::Farewell::kHowToUse, "Drop a D88 file on d88cut.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.processes) + " processes, argc " + std::to_string(c.argc) +
                 ", status " + std::to_string(c.status));
    const d88cut::Farewell farewell = d88cut::FarewellFor(c.processes, c.argc, c.status, c.summary);
    EXPECT_EQ(farewell, c.farewell);
    const std::string text = d88cut::FarewellText(farewell, "game.d88", "C:/games", c.summary);
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace d88test

// Runs d88cut in this process, as the browser page and the fuzz targets do:
// a run must start afresh, whatever the one before it met.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "d88cut/farewell.h"
#include "d88cut/run.h"
#include "d88cut/run_state.h"
#include "tests/capture.h"
#include "tests/image_builder.h"
#include "tests/run_tool.h"

namespace d88test {
namespace {

TEST(RunTest, ASecondRunInOneProcessIsAFreshRun) {
  ScratchDir work, logs;
  WriteFile(work.path() / "image.d88", ReadFile(D88CUT_SAMPLE));
  const auto run = [&](std::string* out, std::string* err) {
    int status;
    {
      const WorkingDirectory inWork(work.path());
      const CapturedOutput captured(logs.path() / "out", logs.path() / "err");
      std::string program = "d88cut", path = "image.d88";
      char* argv[] = {program.data(), path.data(), nullptr};
      status = d88cut::Run(2, argv);
    }
    *out = ReadText(logs.path() / "out");
    *err = ReadText(logs.path() / "err");
    return status;
  };
  std::string clean, err;
  ASSERT_EQ(run(&clean, &err), 0);
  ASSERT_EQ(err, "");

  // "イメージ 0 以降を読み込めません (...)." on each of two runs whose
  // first read keeps failing.
  const std::string indexFailed =
      "\x83"
      "C\x83\x81\x81[\x83W 0 \x88\xC8\x8D~\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
      "\x82\xF1 (" +
      std::string(std::strerror(EIO)) + ").";
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    d88cut::image.InjectReadErrors(0, d88::ImageFile::kAttempts, EIO);
    std::string out;
    EXPECT_EQ(run(&out, &err), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, indexFailed + "\n");  // captured in binary mode
  }
  std::string out;
  EXPECT_EQ(run(&out, &err), 0) << "nothing of the failed runs is left";
  EXPECT_EQ(out, clean);
  EXPECT_EQ(err, "");
}

TEST(RunTest, AWindowOfItsOwnSaysGoodbyeBeforeItCloses) {
  const struct {
    int processes, argc;
    d88cut::Farewell farewell;
  } cases[] = {
      {0, 2, d88cut::Farewell::kNone},  // no console: a pipe, a service
      {2, 2, d88cut::Farewell::kNone},  // a Command Prompt shares its console
      {2, 1, d88cut::Farewell::kNone},
      {1, 2, d88cut::Farewell::kWhereTheFilesAre},  // an image dropped on it
      {1, 1, d88cut::Farewell::kHowToUse},          // a double-click
      {1, 3, d88cut::Farewell::kHowToUse},          // two images dropped on it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.processes) + " processes, argc " + std::to_string(c.argc));
    EXPECT_EQ(d88cut::FarewellFor(c.processes, c.argc), c.farewell);
  }
}

}  // namespace
}  // namespace d88test

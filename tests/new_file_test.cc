// The writer, in this process: a temporary name that is taken is never
// written through, whatever it is, and a replaced file keeps its rights but
// never set-user-ID, set-group-ID or sticky.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sys/calls.h"
#include "sys/file.h"
#include "sys/new_file.h"
#include "testing/image_builder.h"
#include "testing/run_tool.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// The names it gives: the first all zeros (".OUT.0000000000000000.tmp"),
// each after it one more.
unsigned char nextName = 0;
// Gives every byte of one name the same value: bytes of 0 for the first, of 1 for the second. The
// counter is a single byte, so it wraps to 0 after 256 calls.
void CountingNames(unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = nextName;
  ++nextName;
}

// Gives each test a scratch directory opened as a folder, and names that can be foretold. The
// random source is set for the whole process, so TearDown takes it away again before another test
// runs.
class NewFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nextName = 0;
    sys::SetRandomSource(CountingNames);
    // A fatal failure here keeps the test body from running, so the tests can take the folder as
    // open.
    ASSERT_EQ(folder.Open(dir.path().string().c_str()), 0);
  }
  void TearDown() override { sys::SetRandomSource(nullptr); }
  // Each call has a NewFile of its own, destroyed before the result is checked, so no case hands
  // an open writer on to the next.
  sys::WriteResult Write(const char* name, const Bytes& bytes, sys::OutputRules rules = {}) {
    sys::NewFile file;
    return file.WriteAll(folder, name, bytes.data(), bytes.size(), rules);
  }

  // Members are destroyed in reverse order, so the folder goes before the directory it was opened
  // on.
  ScratchDir dir;
  sys::Folder folder;
};

TEST_F(NewFileTest, ATemporaryNameThatIsTakenIsPassedOverWhateverItIs) {
  const Bytes image(700, 'i');
  const fs::path imagePath = dir.path() / "image.d88";
  // Must be the very name the writer makes for OUT from bytes of 0. If the two drifted apart,
  // nothing would be in the way and the test would pass without a collision.
  const fs::path first = dir.path() / ".OUT.0000000000000000.tmp";
  const struct {
    const char* what;
    std::function<void(std::error_code&)> make;
  } cases[] = {
      {"a hard link to the image",
       [&](auto& error) { fs::create_hard_link(imagePath, first, error); }},
      {"a symbolic link to the image",
       [&](auto& error) { fs::create_symlink(imagePath, first, error); }},
      {"a file of someone's", [&](auto& error) { WriteFile(first, Bytes(3, 's')), error.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The write of the case before used up names. Without starting again at 0, the writer would
    // not come upon the name that is taken.
    nextName = 0;
    WriteFile(imagePath, image);
    std::error_code error;
    c.make(error);
    // Not every system or account may make links, so a case that cannot be set up is reported and
    // passed over, not failed.
    if (error) {
      std::cout << "[  SKIPPED ] " << c.what << ": " << error.message() << "\n";
      continue;
    }
    {
      // Closed before the names go: Windows removes no name of an open file.
      sys::InputFile opened;
      ASSERT_EQ(opened.Open(imagePath.string().c_str()), 0);
      sys::OutputRules rules;
      rules.image = &opened;
      const sys::WriteResult written = Write("OUT", Bytes(10, 'n'), rules);
      EXPECT_TRUE(written.ok()) << sys::ErrorText(written.error);
    }
    EXPECT_EQ(ReadFile(imagePath), image) << "the image was written through the name";
    EXPECT_EQ(ReadFile(dir.path() / "OUT"), Bytes(10, 'n'));
    // symlink_status looks at the name itself and not at what a link points to, so this asks
    // whether the link is still there.
    EXPECT_TRUE(fs::exists(fs::symlink_status(first))) << "the name that was taken is left";
    fs::remove(first);
    fs::remove(dir.path() / "OUT");
    // With the taken name and the output removed, the image is the one entry that may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "a temporary file is left";
  }
}

// The calls to fail: `count` calls of `call` with `error`, after `after` of
// them were made. Several at once, for a failure that follows another.
struct Failure {
  sys::Call call;
  int error;
  int after = 0;
  int count = 1;
};
// Worked down in place by FailAsPlanned, so each case has to assign its plan afresh.
std::vector<Failure> failures;

// Gives the error that a call is to fail with, or 0 to let it go ahead. Used-up entries are passed
// over, and one still waiting is counted down while the search goes on. With after = 2 and count =
// 1, four calls give 0, 0, the error, 0.
int FailAsPlanned(sys::Call call) {
  for (Failure& failure : failures) {
    if (failure.call != call || failure.count == 0) continue;
    if (failure.after > 0) {
      --failure.after;
      continue;
    }
    --failure.count;
    return failure.error;
  }
  return 0;
}

TEST_F(NewFileTest, EveryFailedCallLeavesTheOldFileWholeAndSaysWhy) {
  using sys::Call;
  using sys::WriteStatus;
  // More failures than the writer will ever ask for, so a case that uses it ends because the
  // writer gives up and not because the plan runs out.
  constexpr int kForever = 1 << 30;
  // The status and leftError are separate: a file can be written and still leave its temporary
  // name behind, as when a hard link is made but the unlink fails.
  const struct {
    const char* what;
    std::vector<Failure> fail;
    bool noClobber;
    WriteStatus status;
    int error;      // the result's reason
    int leftError;  // the reason a temporary file was left; 0 for none left
    bool replaced;  // the output holds the new bytes
  } cases[] = {
      {"the name cannot be asked about",
       {{Call::kStat, EIO}},
       false,
       WriteStatus::kCreateFailed,
       EIO,
       0,
       false},
      {"no temporary file can be made",
       {{Call::kCreate, ENOSPC}},
       false,
       WriteStatus::kCreateFailed,
       ENOSPC,
       0,
       false},
      {"a temporary name is taken once: another is tried",
       {{Call::kCreate, EEXIST}},
       false,
       WriteStatus::kWritten,
       0,
       0,
       true},
      {"every temporary name is taken: given up, not tried for ever",
       {{Call::kCreate, EEXIST, 0, kForever}},
       false,
       WriteStatus::kCreateFailed,
       EEXIST,
       0,
       false},
      {"the disk is full",
       {{Call::kWrite, ENOSPC}},
       false,
       WriteStatus::kWriteFailed,
       ENOSPC,
       0,
       false},
      {"the flush fails", {{Call::kSync, EIO}}, false, WriteStatus::kWriteFailed, EIO, 0, false},
      {"the close fails", {{Call::kClose, EIO}}, false, WriteStatus::kWriteFailed, EIO, 0, false},
      {"the rename fails",
       {{Call::kRename, EACCES}},
       false,
       WriteStatus::kCreateFailed,
       EACCES,
       0,
       false},
      {"the rename fails, and the temporary file cannot be removed",
       {{Call::kRename, EACCES}, {Call::kUnlink, EPERM}},
       false,
       WriteStatus::kCreateFailed,
       EACCES,
       EPERM,
       false},
      {"with -n, a name taken meanwhile is left",
       {{Call::kRename, EEXIST}},
       true,
       WriteStatus::kExists,
       EEXIST,
       0,
       false},
#ifndef _WIN32
      // Only POSIX interrupts a write.
      {"a write interrupted once is made again",
       {{Call::kWrite, EINTR}},
       false,
       WriteStatus::kWritten,
       0,
       0,
       true},
      {"a write interrupted for ever is given up",
       {{Call::kWrite, EINTR, 0, kForever}},
       false,
       WriteStatus::kWriteFailed,
       EINTR,
       0,
       false},
      {"with -n and no rename that refuses to replace: a hard link",
       {{Call::kRename, EINVAL}},
       true,
       WriteStatus::kWritten,
       0,
       0,
       true},
      {"with -n and no hard links either: a copy into a new file",
       {{Call::kRename, EINVAL}, {Call::kLink, EPERM}},
       true,
       WriteStatus::kWritten,
       0,
       0,
       true},
      {"with -n, a hard link made but its temporary name left",
       {{Call::kRename, EINVAL}, {Call::kUnlink, EPERM}},
       true,
       WriteStatus::kWritten,
       0,
       EPERM,
       true},
#endif
  };
  // In force for the whole loop, but it lets every call through while failures is empty. The list
  // is filled just before the write and cleared just after.
  sys::SetCallPlan(FailAsPlanned);
  const fs::path out = dir.path() / "OUT";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the output of the case before; the cases with -n need the name to be free.
    fs::remove(out);
    // With -n the output is new; otherwise it replaces a file that is there.
    if (!c.noClobber) WriteFile(out, Bytes(4, 'o'));
    failures = c.fail;
    sys::OutputRules rules;
    // Asked for in every case, since the case of the failing flush needs a flush to be made.
    rules.sync = true;
    rules.noClobber = c.noClobber;
    const sys::WriteResult written = Write("OUT", Bytes(10, 'n'), rules);
    failures.clear();
    EXPECT_EQ(written.status, c.status);
    EXPECT_EQ(written.error, c.error) << sys::ErrorText(written.error);
    EXPECT_EQ(written.leftError, c.leftError);
    // The name of the file left behind and the reason for it come together or not at all.
    EXPECT_EQ(written.left.empty(), c.leftError == 0) << written.left;
    if (c.replaced) {
      EXPECT_EQ(ReadFile(out), Bytes(10, 'n'));
    } else if (c.noClobber) {
      // In the case of the name taken meanwhile, EEXIST comes from the plan and no such file
      // exists, so the output must still be absent.
      EXPECT_FALSE(fs::exists(out));
    } else {
      EXPECT_EQ(ReadFile(out), Bytes(4, 'o')) << "the old file changed";
    }
    // Temporary names start with a dot and OUT does not, which tells them apart. They are removed
    // as they are counted, so that one left on purpose does not count against the next case.
    size_t temporaries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string()[0] != '.') continue;
      ++temporaries;
      fs::remove(entry.path());
    }
    EXPECT_EQ(temporaries, c.leftError != 0 ? 1u : 0u) << "temporary files left";
  }
  sys::SetCallPlan(nullptr);
}

TEST_F(NewFileTest, AReadThatFailsIsAskedAgainButNotForEver) {
  const fs::path path = dir.path() / "in";
  WriteFile(path, Bytes(100, 'r'));
  sys::InputFile file;
  ASSERT_EQ(file.Open(path.string().c_str()), 0);
  const struct {
    const char* what;
    int count;  // reads that fail
    int32_t got;
    int error;
  } cases[] = {
      {"once", 1, 100, 0},
      {"twice", 2, 100, 0},
      {"for good", sys::InputFile::kAttempts, 0, EIO},
  };
  sys::SetCallPlan(FailAsPlanned);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    failures = {{sys::Call::kRead, EIO, 0, c.count}};
    unsigned char bytes[100];
    int error = 0;
    EXPECT_EQ(file.ReadAt(0, bytes, 100, &error), c.got);
    EXPECT_EQ(error, c.error);
    failures.clear();
  }
  sys::SetCallPlan(nullptr);
}

#ifndef _WIN32
TEST_F(NewFileTest, AReplacedFileKeepsItsRightsButNoSpecialBits) {
  // The umask narrows what the temporary file is created with; the rights
  // are set again where it did. The process's own umask is taken, as the
  // writer takes it once (it is given back at once).
  const mode_t mask = umask(022);
  umask(mask);
  const struct {
    const char* what;
    int mode;  // of the file replaced; -1 for none
    int wanted;
  } cases[] = {
      {"a new file", -1, static_cast<int>(0666 & ~mask)},     {"set-user-ID", 04755, 0755},
      {"set-user-ID and set-group-ID", 06755, 0755},          {"sticky", 01777, 0777},
      {"writable by all, which a umask narrows", 0666, 0666}, {"private", 0600, 0600},
      {"no rights at all (only root may replace it)", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir.path() / "OUT";
    fs::remove(out);
    if (c.mode >= 0) {
      WriteFile(out, Bytes(4, 'o'));
      ASSERT_EQ(chmod(out.c_str(), static_cast<mode_t>(c.mode)), 0);
    }
    const sys::WriteResult written = Write("OUT", Bytes(10, 'n'));
    if (c.mode == 0 && geteuid() != 0) {
      EXPECT_EQ(written.error, EACCES);
      continue;
    }
    ASSERT_TRUE(written.ok()) << sys::ErrorText(written.error);
    struct stat status;
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(c.wanted));
  }
}

TEST_F(NewFileTest, ASignalTheCallerIgnoresStaysIgnoredWhileATemporaryFileIsKept) {
  // The handlers are set once a process, as the first temporary file is
  // made: a process of its own (the test run again) sees them set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string folderPath = dir.path().string();
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        sys::Folder in;
        if (in.Open(folderPath.c_str()) != 0) std::_Exit(3);
        sys::NewFile file;
        if (!file.Create(in, "OUT", {}).ok()) std::_Exit(4);
        // nohup's SIGHUP: the run goes on, and the temporary file with it.
        std::raise(SIGHUP);
        struct sigaction now;
        sigaction(SIGHUP, nullptr, &now);
        if (now.sa_handler != SIG_IGN) std::_Exit(5);
        // One it does not ignore still removes the temporary file and ends the run.
        std::raise(SIGTERM);
        std::_Exit(6);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    ADD_FAILURE() << "left: " << entry.path().filename().string();
  }
}
#endif

}  // namespace
}  // namespace d88test

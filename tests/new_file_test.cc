// The writer, in this process: a temporary name that is taken is never
// written through, whatever it is, and a replaced file keeps its rights but
// never set-user-ID, set-group-ID or sticky.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>

#include "sys/file.h"
#include "sys/new_file.h"
#include "tests/image_builder.h"
#include "tests/run_tool.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// The names it gives: the first all zeros (".OUT.0000000000000000.tmp"),
// each after it one more.
unsigned char nextName = 0;
void CountingNames(unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = nextName;
  ++nextName;
}

class NewFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nextName = 0;
    sys::SetRandomSource(CountingNames);
    ASSERT_EQ(folder.Open(dir.path().string().c_str()), 0);
  }
  void TearDown() override { sys::SetRandomSource(nullptr); }
  sys::WriteResult Write(const char* name, const Bytes& bytes, sys::OutputRules rules = {}) {
    sys::NewFile file;
    return file.WriteAll(folder, name, bytes.data(), bytes.size(), rules);
  }

  ScratchDir dir;
  sys::Folder folder;
};

TEST_F(NewFileTest, ATemporaryNameThatIsTakenIsPassedOverWhateverItIs) {
  const Bytes image(700, 'i');
  const fs::path imagePath = dir.path() / "image.d88";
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
    nextName = 0;
    WriteFile(imagePath, image);
    std::error_code error;
    c.make(error);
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
    EXPECT_TRUE(fs::exists(fs::symlink_status(first))) << "the name that was taken is left";
    fs::remove(first);
    fs::remove(dir.path() / "OUT");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "a temporary file is left";
  }
}

#ifndef _WIN32
TEST_F(NewFileTest, AReplacedFileKeepsItsRightsButNoSpecialBits) {
  // The umask narrows what the temporary file is created with; the rights
  // are set again where it did.
  const mode_t umaskBefore = umask(077);
  const struct {
    const char* what;
    int mode;  // of the file replaced; -1 for none
    int wanted;
  } cases[] = {
      {"a new file", -1, 0600},  // 0666 under the umask
      {"set-user-ID", 04755, 0755},
      {"set-user-ID and set-group-ID", 06755, 0755},
      {"sticky", 01777, 0777},
      {"private", 0600, 0600},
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
  umask(umaskBefore);
}
#endif

}  // namespace
}  // namespace d88test

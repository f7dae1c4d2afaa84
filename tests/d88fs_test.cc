// d88fs as a user runs it: the listing of the shipped FAT8 disk, get, put
// and rm with their lines and statuses, the refusals that write nothing,
// and a failed read of the container.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/memory_source.h"
#include "d88/writer.h"
#include "disk/disk.h"
#include "formats/formats.h"
#include "formats/imd.h"
#include "formats/raw.h"
#include "fs/fat8/fat8.h"
#include "sample/fat8_builder.h"
#include "sample/image_builder.h"
#include "sample/sample.h"
#include "testing/run_tool.h"
#include "text/digest.h"

namespace {

namespace fs = std::filesystem;
using d88sample::Bytes;
using d88sample::ReadFile;
using d88sample::ReadText;
using d88sample::WriteFile;
using d88test::FsPath;
using d88test::RunProgram;
using d88test::ScratchDir;
using d88test::ToolResult;

class FsTest : public ::testing::Test {
 protected:
  // The result with the lines ended by '\n' alone, as on Windows the C
  // runtime ends them otherwise.
  ToolResult Fs(std::vector<std::string> args) {
    args.insert(args.begin(), "d88fs");
    ToolResult result = RunProgram(FsPath(), args, dir.path());
    std::erase(result.out, '\r');
    std::erase(result.err, '\r');
    return result;
  }
  fs::path Path(const std::string& name) const { return dir.path() / name; }

  ScratchDir dir;
  const Bytes sample = ReadFile(D88CUT_FAT8);
};

// "ﾃｽﾄ.DAT" as the host names it.
const std::string kKanaName = "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84.DAT";

// What joins a folder and a name in the lines, as the system's own programs
// show a path.
#ifdef _WIN32
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

// The disks of `bytes` as `format`'s reader reads them.
std::vector<disk::Disk> DisksOf(const Bytes& bytes, const formats::Format& format) {
  d88::MemorySource source(bytes.data(), bytes.size());
  std::vector<disk::Disk> disks;
  EXPECT_TRUE(format.read(source, &disks).ok());
  return disks;
}

// `disks` as `format`'s writer writes them.
Bytes Written(const formats::Format& format, const std::vector<disk::Disk>& disks) {
  Bytes bytes;
  EXPECT_TRUE(format.write(disks, &bytes).ok());
  return bytes;
}

// A UTF-8 name as a path, on Windows too.
fs::path Utf8(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

TEST_F(FsTest, LsListsEachFileAndWithAllTheDeletedOnes) {
  WriteFile(Path("fat8.d88"), sample);
  const std::string files =
      "  HELLO.BAS      ascii                      256  0x01\n"
      "  GAME.BIN       machine                    768  0x02\n"
      "  " +
      kKanaName + "        ascii                      512  0x03\n";
  ToolResult ls = Fs({"ls", "fat8.d88"});
  EXPECT_EQ(ls.status, 0) << ls.err;
  EXPECT_EQ(ls.out, "image 0: PC-8801 2D, 4 files, 153 of 160 clusters free\n" + files +
                        "  README         ascii, read-only           256  0x04\n");
  ls = Fs({"ls", "-a", "fat8.d88"});
  EXPECT_EQ(ls.out, "image 0: PC-8801 2D, 4 files, 153 of 160 clusters free\n" + files +
                        "  %00LD.BAS      deleted, ascii               -  0x04 (in use)\n"
                        "  README         ascii, read-only           256  0x04\n");
}

TEST_F(FsTest, JsonGivesEachFileAndTheImageTheirDigests) {
  WriteFile(Path("fat8.d88"), sample);
  const ToolResult ls = Fs({"ls", "--json", "fat8.d88"});
  ASSERT_EQ(ls.status, 0) << ls.err;
  EXPECT_EQ(ls.out.rfind("{\"version\":2,\"images\":[{\"index\":0,\"file_system\":\"fat8\","
                         "\"layout\":\"PC-8801 2D\",\"cylinders\":40,\"heads\":2,\"sectors\":16,"
                         "\"clusters\":160,\"free_clusters\":153,",
                         0),
            0u)
      << ls.out;
  EXPECT_NE(
      ls.out.find(
          "{\"name\":\"HELLO.BAS\",\"name_hex\":\"48454c4c4f20424153\",\"slot\":0,"
          "\"deleted\":false,\"attribute\":0,\"attribute_words\":\"ascii\","
          "\"first_cluster\":1,\"size\":256,\"chain\":[1],\"shared_clusters\":[],\"problem\":null,"
          "\"missing\":null,\"filled\":[],\"flagged\":[],\"whole\":true,\"bytes\":256,"),
      std::string::npos)
      << ls.out;
  EXPECT_NE(ls.out.find("]}],\"not_volumes\":[]}\n"), std::string::npos) << ls.out;
  // A dump holds one disk: its image's digests are those of the whole file.
  const Bytes dump = Written(formats::RawFormat(), DisksOf(sample, formats::D88Format()));
  WriteFile(Path("fat8.2d"), dump);
  text::Digests digests;
  digests.Add(dump.data(), dump.size());
  const ToolResult dumped = Fs({"ls", "--json", "fat8.2d"});
  EXPECT_NE(dumped.out.find("\"crc32\":\"" + digests.Crc32() + "\",\"sha1\":\"" + digests.Sha1() +
                            "\",\"notes\""),
            std::string::npos)
      << dumped.out;
  WriteFile(Path("out.json"), Bytes(ls.out.begin(), ls.out.end()));
  const ToolResult checked =
      RunProgram("python3",
                 {"python3", "-c",
                  "import json,sys,zlib,hashlib\n"
                  "d=json.load(open('out.json'))\n"
                  "b=open('fat8.d88','rb').read()\n"
                  "i=d['images'][0]\n"
                  "assert i['crc32']=='%08x'%zlib.crc32(b), i['crc32']\n"
                  "assert i['sha1']==hashlib.sha1(b).hexdigest()\n"
                  "assert [f['name'] for f in "
                  "i['files']]==['HELLO.BAS','GAME.BIN','\\uff83\\uff7d\\uff84.DAT','README']\n"},
                 dir.path());
  if (checked.status == -1 || checked.err.find("not found") != std::string::npos) {
    GTEST_SKIP() << "python3 is not here to read the JSON";
  }
  EXPECT_EQ(checked.status, 0) << checked.err;
}

TEST_F(FsTest, GetWritesEachFileAsItsSectorsHoldIt) {
  WriteFile(Path("fat8.d88"), sample);
  fs::create_directory(Path("out"));
  ToolResult get = Fs({"get", "-C", "out", "fat8.d88"});
  EXPECT_EQ(get.status, 0) << get.err;
  const std::string out = "out" + kSeparator;
  EXPECT_EQ(get.out, "wrote " + out + "HELLO.BAS (256 bytes)\nwrote " + out +
                         "GAME.BIN (768 bytes)\nwrote " + out + kKanaName + " (512 bytes)\nwrote " +
                         out + "README (256 bytes)\n");
  const Bytes hello = ReadFile(Path("out") / "HELLO.BAS");
  ASSERT_EQ(hello.size(), 256u);
  EXPECT_EQ(std::string(hello.begin(), hello.begin() + 10), "10 PRINT \"");
  EXPECT_EQ(ReadFile(Path("out") / Utf8(kKanaName)).size(), 512u);
  // Asked by name, with --no-clobber leaving what is there.
  WriteFile(Path("out") / "GAME.BIN", Bytes(3, 'x'));
  get = Fs({"get", "-n", "-C", "out", "fat8.d88", "GAME.BIN", "README"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.err, "d88fs: " + out + "GAME.BIN is there already; left as it is\nd88fs: " + out +
                         "README is there already; left as it is\n");
  EXPECT_EQ(ReadFile(Path("out") / "GAME.BIN"), Bytes(3, 'x'));
  get = Fs({"get", "fat8.d88", "NONE.BAS"});
  EXPECT_EQ(get.status, 1);
  EXPECT_EQ(get.err, "d88fs: NONE.BAS: no such file in fat8.d88\n");
}

TEST_F(FsTest, SeveralFat8ImagesEachGetAFolderOfTheirOwn) {
  const Bytes known = d88sample::SampleContainer();
  WriteFile(Path("many.d88"), d88sample::Concat({sample, known, sample}));
  ToolResult get = Fs({"get", "many.d88"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out.substr(0, get.out.find('\n')),
            "wrote image-0" + kSeparator + "HELLO.BAS (256 bytes)");
  EXPECT_EQ(ReadFile(Path("image-0") / "HELLO.BAS"), ReadFile(Path("image-3") / "HELLO.BAS"));
  EXPECT_FALSE(fs::exists(Path("image-1")));
  get = Fs({"get", "--image", "3", "many.d88", "README"});
  EXPECT_EQ(get.out, "wrote README (256 bytes)\n");
  const ToolResult put = Fs({"put", "many.d88", "new.d88", "README"});
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.err, "d88fs: many.d88 holds FAT8 disks in images 0, 3: choose one with --image\n");
}

TEST_F(FsTest, PutAndRmChangeOnlyWhatTheyAreAskedTo) {
  WriteFile(Path("fat8.d88"), sample);
  ASSERT_EQ(Fs({"get", "fat8.d88"}).status, 0);
  // Every file put back as it was taken out changes nothing.
  ToolResult put =
      Fs({"put", "--force", "fat8.d88", "new.d88", "HELLO.BAS", "GAME.BIN", kKanaName, "README"});
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.err, "d88fs: nothing to put: every file reads as fat8.d88 holds it\n");
  EXPECT_FALSE(fs::exists(Path("new.d88")));

  const Bytes hello = ReadFile(Path("HELLO.BAS"));
  const std::string edited = "10 PRINT \"EDITED\"\r\n" + std::string(2100, '\'') + "\r\n\x1A";
  WriteFile(Path("HELLO.BAS"), Bytes(edited.begin(), edited.end()));
  put = Fs({"put", "fat8.d88", "new.d88", "HELLO.BAS"});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out,
            "replaced HELLO.BAS (ascii, 2304 bytes, clusters 0x01, 0x05)\nwrote new.d88\n");
  fs::create_directory(Path("back"));
  ASSERT_EQ(Fs({"get", "-C", "back", "new.d88", "HELLO.BAS"}).status, 0);
  Bytes padded(edited.begin(), edited.end());
  padded.resize(2304);
  EXPECT_EQ(ReadFile(Path("back") / "HELLO.BAS"), padded);

  // Added under another name and kind; then removed again.
  put = Fs({"put", "--as", "PROG.BAS", "--attr", "basic", "new.d88", "added.d88", "HELLO.BAS"});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out, "added PROG.BAS (basic, 2304 bytes, clusters 0x06-0x07)\nwrote added.d88\n");
  const ToolResult rm = Fs({"rm", "added.d88", "removed.d88", "PROG.BAS"});
  EXPECT_EQ(rm.status, 0) << rm.err;
  EXPECT_EQ(rm.out, "removed PROG.BAS (clusters 0x06-0x07 freed)\nwrote removed.d88\n");
  const ToolResult ls = Fs({"ls", "removed.d88"});
  EXPECT_EQ(ls.out.find("PROG.BAS"), std::string::npos);

  // The first file put back shrinks its chain back into the image's bytes.
  WriteFile(Path("HELLO.BAS"), hello);
  put = Fs({"put", "new.d88", "again.d88", "HELLO.BAS"});
  EXPECT_EQ(put.status, 0) << put.err;
  Bytes again = ReadFile(Path("again.d88"));
  EXPECT_EQ(again.size(), sample.size());
  // Only the freed cluster 0x05 keeps what the longer file left there.
  size_t differing = 0;
  for (size_t i = 0; i < sample.size(); ++i) differing += again[i] != sample[i];
  EXPECT_LE(differing, 8u * 256u);
}

// A container larger than is held in memory: the disk, then a hole.
constexpr uintmax_t kLargeContainer = 40u << 20;

TEST_F(FsTest, APutIntoALargeContainerWritesWhatTheSmallOneGetsAndKeepsItsHole) {
  WriteFile(Path("fat8.d88"), sample);
  WriteFile(Path("large.d88"), sample);
  fs::resize_file(Path("large.d88"), kLargeContainer);
  const std::string edited(3000, 'e');
  WriteFile(Path("HELLO.BAS"), Bytes(edited.begin(), edited.end()));
  ASSERT_EQ(Fs({"put", "fat8.d88", "small-new.d88", "HELLO.BAS"}).status, 0);
  const ToolResult put = Fs({"put", "large.d88", "large-new.d88", "HELLO.BAS"});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out,
            "replaced HELLO.BAS (ascii, 3072 bytes, clusters 0x01, 0x05)\nwrote large-new.d88\n");
  Bytes expected = ReadFile(Path("small-new.d88"));
  expected.resize(kLargeContainer);
  EXPECT_TRUE(ReadFile(Path("large-new.d88")) == expected);
#ifndef _WIN32
  struct stat status;
  ASSERT_EQ(stat(Path("large-new.d88").c_str(), &status), 0);
  EXPECT_LT(status.st_blocks * 512, static_cast<off_t>(kLargeContainer / 2)) << "the hole is kept";
#endif
}

// The read-only and write-protect refusals are for files that would change:
// the files got out of a disk go back in beside one that was edited.
TEST_F(FsTest, FilesPutBackAsTheyWereAreNoBarToAPut) {
  WriteFile(Path("fat8.d88"), sample);
  Bytes locked = sample;
  locked[0x1A] = 0x10;  // write-protected
  WriteFile(Path("locked.d88"), locked);
  fs::create_directory(Path("rt"));
  ASSERT_EQ(Fs({"get", "-C", "rt", "fat8.d88"}).status, 0);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"put", "fat8.d88", "new.d88", "rt/README", "rt/GAME.BIN"},
       1,
       "",
       "d88fs: nothing to put: every file reads as fat8.d88 holds it\n"},
      {{"put", "locked.d88", "new.d88", "rt/README"},
       1,
       "",
       "d88fs: nothing to put: every file reads as locked.d88 holds it\n"},
      {{"put", "--attr", "basic", "fat8.d88", "new.d88", "rt/README"},
       1,
       "",
       "d88fs: README: it is read-only on the disk (--force lifts that)\n"},
      {{"put", "fat8.d88", "new.d88", "rt/README", "rt/HELLO.BAS"},
       0,
       "README unchanged\nreplaced HELLO.BAS (ascii, 256 bytes, clusters 0x01)\nwrote new.d88\n",
       ""},
      {{"put", "locked.d88", "new.d88", "rt/README", "rt/HELLO.BAS"},
       1,
       "",
       "d88fs: locked.d88 image 0 is write-protected (--force writes into it all the same)\n"},
  };
  WriteFile(Path("rt/HELLO.BAS"), Bytes(200, 'h'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    fs::remove(Path("new.d88"));
    const ToolResult result = Fs(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(fs::exists(Path("new.d88")), c.status == 0);
  }
  EXPECT_EQ(ReadFile(Path("fat8.d88")), sample);
  EXPECT_EQ(ReadFile(Path("locked.d88")), locked);
}

// get -a writes what is left of a deleted file where no file in use took
// its first cluster, and says what is lost; where one did, nothing.
TEST_F(FsTest, GetAllRecoversWhatIsLeftOfADeletedFile) {
  const fat8::Layout& layout = fat8::kLayouts[2];
  const Bytes old(300, 'o');
  WriteFile(Path("gone.d88"),
            d88sample::Fat8Disk(layout, {{"OLD   DAT", 0, old, {10}, true},
                                         {"KEPT  DAT", 0, Bytes(10, 'k'), {}, false}})
                .Build());
  fs::create_directory(Path("out"));
  const ToolResult get = Fs({"get", "-a", "-C", "out", "gone.d88"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "wrote out" + kSeparator + "%00LD.DAT (2048 bytes)\nwrote out" + kSeparator +
                         "KEPT.DAT (256 bytes)\n");
  EXPECT_EQ(get.err, "d88fs: out" + kSeparator +
                         "%00LD.DAT: deleted: recovered its first cluster 0x0A; its size and the "
                         "rest of its chain went with its FAT entries (2048 bytes taken)\n");
  const Bytes recovered = ReadFile(Path("out/%00LD.DAT"));
  ASSERT_EQ(recovered.size(), 2048u);
  EXPECT_TRUE(std::equal(old.begin(), old.end(), recovered.begin()));
  // Without -a, and where a file in use holds the cluster now, nothing.
  fs::remove_all(Path("out"));
  fs::create_directory(Path("out"));
  EXPECT_EQ(Fs({"get", "-C", "out", "gone.d88"}).out,
            "wrote out" + kSeparator + "KEPT.DAT (256 bytes)\n");
  WriteFile(Path("fat8.d88"), sample);
  const ToolResult taken = Fs({"get", "-a", "-C", "out", "fat8.d88", "%00LD.BAS"});
  EXPECT_EQ(taken.status, 0);
  EXPECT_EQ(taken.out, "");
  EXPECT_EQ(taken.err,
            "d88fs: out" + kSeparator +
                "%00LD.BAS: deleted: its first cluster 0x04 is another file's now, or no "
                "cluster of the disk: nothing recovered\n");
}

// --text: the disk's text with LF lines on the host, and back exactly
// where the host form keeps all; what it does not keep is said.
TEST_F(FsTest, TextGoesToTheHostWithLfLinesAndBack) {
  const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  const auto padded = [](Bytes bytes) {
    bytes.resize((bytes.size() + 255) / 256 * 256);
    return bytes;
  };
  Bytes tail = text("OLD\r\x1a");
  // Old bytes after the end mark, as a machine leaves them, past the text's
  // last sector too.
  tail.resize(768, 'x');
  const fat8::Layout& layout = fat8::kLayouts[2];
  WriteFile(Path("text.d88"),
            d88sample::Fat8Disk(layout, {{"CRLF  TXT", 0, text("A\r\nB\r\n\x1a"), {}, false},
                                         {"CR    TXT", 0, text("A\rB\r\x1a"), {}, false},
                                         {"MIXED TXT", 0, text("A\r\nB\r\x1a"), {}, false},
                                         {"TAIL  TXT", 0, tail, {}, false}})
                .Build());
  fs::create_directory(Path("out"));
  const ToolResult get = Fs({"get", "--text", "-C", "out", "text.d88"});
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.err, "d88fs: out" + kSeparator +
                         "MIXED.TXT: as text it does not keep which lines end in CR LF (1) and "
                         "which in CR (1)\n"
                         "d88fs: out" +
                         kSeparator +
                         "TAIL.TXT: as text it does not keep 763 bytes other than zero after its "
                         "end mark (a put keeps them)\n");
  EXPECT_EQ(ReadFile(Path("out/CRLF.TXT")), text("A\nB\n"));
  EXPECT_EQ(ReadFile(Path("out/CR.TXT")), text("A\nB\n"));
  EXPECT_EQ(ReadFile(Path("out/TAIL.TXT")), text("OLD\n"));
  // Put back as got, each file is as it was.
  const ToolResult back =
      Fs({"put", "--text", "text.d88", "new.d88", "out/CRLF.TXT", "out/CR.TXT", "out/TAIL.TXT"});
  EXPECT_EQ(back.status, 1);
  EXPECT_EQ(back.err, "d88fs: nothing to put: every file reads as text.d88 holds it\n");
  // A new text, and a new file of other bytes, take the kind their bytes show.
  WriteFile(Path("NEW.TXT"), text("X\nY\n"));
  WriteFile(Path("NEW.BIN"), Bytes{0x00, 0xC9, 0x1A, 0x05});
  const ToolResult put = Fs({"put", "--text", "text.d88", "new.d88", "NEW.TXT"});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out,
            "added NEW.TXT (ascii, 256 bytes, clusters 0x05), the kind its bytes show\n"
            "wrote new.d88\n");
  const ToolResult cat = RunProgram(FsPath(), {"d88fs", "cat", "new.d88", "NEW.TXT"}, dir.path());
  EXPECT_TRUE(Bytes(cat.out.begin(), cat.out.end()) == padded(text("X\r\nY\r\n\x1a")));
  // In UTF-8 on the host: "ｱｲ あ" is B1 B2 20 82 A0 in Shift-JIS.
  fs::remove(Path("new.d88"));
  const std::string kana = "\uff71\uff72 \u3042\n";
  WriteFile(Path("KANA.TXT"), text(kana));
  ASSERT_EQ(Fs({"put", "--text=utf-8", "text.d88", "new.d88", "KANA.TXT"}).status, 0);
  const ToolResult stored =
      RunProgram(FsPath(), {"d88fs", "cat", "new.d88", "KANA.TXT"}, dir.path());
  EXPECT_TRUE(Bytes(stored.out.begin(), stored.out.end()) ==
              padded(Bytes{0xB1, 0xB2, 0x20, 0x82, 0xA0, 0x0D, 0x0A, 0x1A}));
  const ToolResult shown =
      RunProgram(FsPath(), {"d88fs", "cat", "--text=utf-8", "new.d88", "KANA.TXT"}, dir.path());
  EXPECT_EQ(shown.out, kana);
  WriteFile(Path("EURO.TXT"), text("\u20ac\n"));  // code page 932 has no euro sign
  const ToolResult euro = Fs({"put", "--text=utf-8", "text.d88", "euro.d88", "EURO.TXT"});
  EXPECT_EQ(euro.status, 1);
  EXPECT_EQ(euro.err, "d88fs: EURO.TXT: is no UTF-8, or holds a character that Shift-JIS lacks\n");
  EXPECT_FALSE(fs::exists(Path("euro.d88")));
  EXPECT_EQ(Fs({"cat", "--text=latin1", "text.d88", "CR.TXT"})
                .err.rfind("d88fs: --text=latin1: only utf-8 is known\n", 0),
            0u);
  fs::remove(Path("new.d88"));
  const ToolResult binary = Fs({"put", "text.d88", "new.d88", "NEW.BIN"});
  EXPECT_EQ(binary.out,
            "added NEW.BIN (machine, 256 bytes, clusters 0x05), the kind its bytes show\n"
            "wrote new.d88\n");
}

// cat gives the bytes get writes, in the order of the names, each file once.
TEST_F(FsTest, CatWritesTheFilesBytesAsTheyAre) {
  WriteFile(Path("fat8.d88"), sample);
  fs::create_directory(Path("out"));
  ASSERT_EQ(Fs({"get", "-C", "out", "fat8.d88"}).status, 0);
  const auto bytesOf = [&](const char* name) {
    const Bytes bytes = ReadFile(Path("out") / name);
    return std::string(bytes.begin(), bytes.end());
  };
  // As they are: no CR is taken out, nor one put in on Windows.
  ToolResult cat =
      RunProgram(FsPath(), {"d88fs", "cat", "fat8.d88", "README", "*.B*", "HELLO.BAS"}, dir.path());
  EXPECT_EQ(cat.status, 0) << cat.err;
  EXPECT_EQ(cat.err, "");
  EXPECT_TRUE(cat.out == bytesOf("README") + bytesOf("HELLO.BAS") + bytesOf("GAME.BIN"));
  // A file of no bytes writes nothing.
  WriteFile(Path("EMPTY"), Bytes());
  ASSERT_EQ(Fs({"put", "fat8.d88", "empty.d88", "EMPTY"}).status, 0);
  cat = RunProgram(FsPath(), {"d88fs", "cat", "empty.d88", "EMPTY"}, dir.path());
  EXPECT_EQ(cat.status, 0) << cat.err;
  EXPECT_EQ(cat.out, "");
  cat = Fs({"cat", "fat8.d88", "README", "NONE"});
  EXPECT_EQ(cat.status, 1);
  EXPECT_EQ(cat.out, "");
  EXPECT_EQ(cat.err, "d88fs: NONE: no such file in fat8.d88\n");
}

// mv and attr change a directory entry and nothing else; what they refuse
// leaves NEW unwritten.
TEST_F(FsTest, MvAndAttrChangeOneEntry) {
  WriteFile(Path("fat8.d88"), sample);
  Bytes locked = sample;
  locked[0x1A] = 0x10;  // write-protected
  WriteFile(Path("locked.d88"), locked);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err, listed;  // listed: the line ls gives of the file in NEW
  } cases[] = {
      {{"mv", "fat8.d88", "new.d88", "HELLO.BAS", "HI.BAS"},
       0,
       "renamed HELLO.BAS to HI.BAS\nwrote new.d88\n",
       "",
       "  HI.BAS         ascii                      256  0x01\n"},
      {{"mv", "fat8.d88", "new.d88", "hello.bas", "HI.BAS"},
       1,
       "",
       "d88fs: hello.bas: no such file on the disk; did you mean HELLO.BAS?\n",
       ""},
      {{"mv", "fat8.d88", "new.d88", "HELLO.BAS", "GAME.BIN"},
       1,
       "",
       "d88fs: HELLO.BAS: the disk holds a file of the new name already\n",
       ""},
      {{"mv", "fat8.d88", "new.d88", "HELLO.BAS", "TOOLONG.BAS"},
       1,
       "",
       "d88fs: TOOLONG.BAS: the disk cannot hold this name (longer than the disk's six "
       "characters of name)\n",
       ""},
      {{"mv", "fat8.d88", "new.d88", "README", "R2"},
       1,
       "",
       "d88fs: README: it is read-only on the disk (--force lifts that)\n",
       ""},
      {{"mv", "--force", "fat8.d88", "new.d88", "README", "R2"},
       0,
       "renamed README to R2\nwrote new.d88\n",
       "",
       "  R2             ascii, read-only           256  0x04\n"},
      {{"attr", "--attr", "basic", "--writable", "fat8.d88", "new.d88", "README"},
       0,
       "README: basic (was ascii, read-only)\nwrote new.d88\n",
       "",
       "  README         basic                      256  0x04\n"},
      {{"attr", "--read-only", "fat8.d88", "new.d88", "GAME.BIN"},
       0,
       "GAME.BIN: machine, read-only (was machine)\nwrote new.d88\n",
       "",
       "  GAME.BIN       machine, read-only         768  0x02\n"},
      {{"attr", "--read-only", "locked.d88", "new.d88", "HELLO.BAS"},
       1,
       "",
       "d88fs: locked.d88 image 0 is write-protected (--force writes into it all the same)\n",
       ""},
      {{"attr", "--read-only", "--force", "locked.d88", "new.d88", "HELLO.BAS"},
       0,
       "HELLO.BAS: ascii, read-only (was ascii)\nwrote new.d88\n",
       "",
       "  HELLO.BAS      ascii, read-only           256  0x01\n"},
      {{"attr", "--attr", "ascii", "fat8.d88", "new.d88", "HELLO.BAS"},
       1,
       "",
       "d88fs: nothing to change: fat8.d88 holds it so already\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    fs::remove(Path("new.d88"));
    const ToolResult result = Fs(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(Path("new.d88")));
      continue;
    }
    const ToolResult ls = Fs({"ls", "new.d88"});
    EXPECT_NE(ls.out.find(c.listed), std::string::npos) << ls.out;
    // Only the directory's sector differs from the image.
    const Bytes made = ReadFile(Path("new.d88"));
    const bool fromLocked = std::find(c.args.begin(), c.args.end(), "locked.d88") != c.args.end();
    const Bytes& from = fromLocked ? locked : sample;
    ASSERT_EQ(made.size(), from.size());
    size_t first = 0;
    while (first < made.size() && made[first] == from[first]) ++first;
    size_t last = made.size();
    while (last > first && made[last - 1] == from[last - 1]) --last;
    EXPECT_LE(last - first, 16u);
  }
}

// Names match as the disk holds them; a name that differs only in case
// gets a hint, and a pattern chooses the files whose names it matches.
TEST_F(FsTest, NamesMatchAsStoredAndPatternsChoose) {
  WriteFile(Path("fat8.d88"), sample);
  WriteFile(Path("hello.bas"), Bytes(10, 'h'));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"get", "fat8.d88", "hello.bas"},
       1,
       "",
       "d88fs: hello.bas: no such file in fat8.d88; did you mean HELLO.BAS?\n"},
      {{"get", "fat8.d88", "*.TXT"}, 1, "", "d88fs: *.TXT: no file in fat8.d88 matches it\n"},
      {{"get", "-C", "out", "fat8.d88", "G*", "*.BAS", "HELLO.BAS"},
       0,
       "wrote out" + kSeparator + "HELLO.BAS (256 bytes)\nwrote out" + kSeparator +
           "GAME.BIN (768 bytes)\n",
       ""},
      {{"rm", "fat8.d88", "new.d88", "hello.bas"},
       1,
       "",
       "d88fs: hello.bas: no such file on the disk; did you mean HELLO.BAS?\n"},
      {{"rm", "fat8.d88", "new.d88", "*.B??", "GAME.BIN"},
       0,
       "removed HELLO.BAS (clusters 0x01 freed)\nremoved GAME.BIN (clusters 0x02 freed)\n"
       "wrote new.d88\n",
       ""},
      // Overlapping names and patterns, in either order, remove each file once.
      {{"rm", "fat8.d88", "new.d88", "HELLO.BAS", "H*"},
       0,
       "removed HELLO.BAS (clusters 0x01 freed)\nwrote new.d88\n",
       ""},
      {{"rm", "fat8.d88", "new.d88", "H*", "HE*", "HELLO.BAS"},
       0,
       "removed HELLO.BAS (clusters 0x01 freed)\nwrote new.d88\n",
       ""},
      // A refusal of a file a pattern chose names the file.
      {{"rm", "fat8.d88", "new.d88", "*"},
       1,
       "",
       "d88fs: README: it is read-only on the disk (--force lifts that)\n"},
      {{"put", "fat8.d88", "new.d88", "hello.bas"},
       0,
       "added hello.bas (ascii, 256 bytes, clusters 0x05), the kind its bytes show; HELLO.BAS "
       "differs from it only in "
       "case\nwrote new.d88\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    fs::remove(Path("new.d88"));
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    const ToolResult result = Fs(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(FsTest, RefusalsWriteNothing) {
  WriteFile(Path("fat8.d88"), sample);
  Bytes locked = sample;
  locked[0x1A] = 0x10;  // write-protected
  WriteFile(Path("locked.d88"), locked);
  WriteFile(Path("known.d88"), d88sample::SampleContainer());
  WriteFile(Path("short.d88"), Bytes(100, 0));
  WriteFile(Path("README"), Bytes(10, 'r'));
  WriteFile(Path("TOOLONG.BAS"), Bytes(10, 't'));
  WriteFile(Path("BIG.DAT"), Bytes(400000, 'b'));
  WriteFile(Path("NEW.BAS"), Bytes(10, 'n'));
  WriteFile(Path("copy.d88"), sample);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"put", "fat8.d88", "new.d88", "README"},
       "d88fs: README: it is read-only on the disk (--force lifts that)\n"},
      {{"put", "locked.d88", "new.d88", "NEW.BAS"},
       "d88fs: locked.d88 image 0 is write-protected (--force writes into it all the same)\n"},
      {{"put", "fat8.d88", "new.d88", "TOOLONG.BAS"},
       "d88fs: TOOLONG.BAS: the disk cannot hold this name (longer than the disk's six "
       "characters of name)\n"},
      {{"put", "fat8.d88", "new.d88", "BIG.DAT"}, "d88fs: BIG.DAT: larger than the whole disk\n"},
      {{"put", "fat8.d88", "fat8.d88", "README"},
       "d88fs: fat8.d88 is fat8.d88: the image is never written\n"},
      {{"put", "fat8.d88", "", "NEW.BAS"}, "d88fs: the new file's name is empty\n"},
      {{"put", "fat8.d88", "NEW.BAS", "README", "NEW.BAS"},
       "d88fs: NEW.BAS is NEW.BAS, one of the files to put: name another new file\n"},
      {{"put", "fat8.d88", "copy.d88", "NEW.BAS"},
       "d88fs: copy.d88 holds the bytes of fat8.d88, and may be the image seen another way (a "
       "copy, a view): it is never replaced; remove it or name another file\n"},
      {{"rm", "fat8.d88", "new.d88", "NONE.BAS"}, "d88fs: NONE.BAS: no such file on the disk\n"},
      {{"ls", "known.d88"},
       "d88fs: no image of known.d88 is a FAT8, FAT12, Hu-BASIC or F-BASIC disk\n"
       "d88fs: image 0: no FAT copy agrees with another at cluster 0x02\n"
       "d88fs: image 1: no FAT copy agrees with another at cluster 0x02\n"},
      {{"ls", "short.d88"},
       "d88fs: short.d88 is not a D88 file: 100 bytes, too few for an image header\n"},
      {{"ls", "--image", "5", "fat8.d88"}, "d88fs: fat8.d88 has no image 5 (it holds 1)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolResult result = Fs(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fs::exists(Path("new.d88")));
  }
  EXPECT_EQ(ReadFile(Path("fat8.d88")), sample);
  EXPECT_EQ(ReadFile(Path("copy.d88")), sample);
  EXPECT_EQ(ReadFile(Path("NEW.BAS")), Bytes(10, 'n'));
}

// An edit reads its input in any format of the table and writes NEW in the
// format its extension names, or the input's: the bytes are those that
// format's writer gives of the disk the same edit makes of the D88 file.
TEST_F(FsTest, NewIsWrittenInTheFormatOfItsNameOrOfTheInput) {
  const formats::Format& d88 = formats::D88Format();
  const formats::Format& raw = formats::RawFormat();
  const formats::Format& imd = *formats::FormatCalled("IMD");
  WriteFile(Path("fat8.d88"), sample);
  const std::vector<disk::Disk> disks = DisksOf(sample, d88);
  ASSERT_EQ(disks.size(), 1u);
  ASSERT_TRUE(raw.losses(disks[0]).empty());
  ASSERT_TRUE(imd.losses(disks[0]).empty());
  WriteFile(Path("in.hdm"), Written(raw, disks));
  disk::Disk commented = disks[0];
  commented.comment = "IMD 1.18: the tests' disk\r\n";
  WriteFile(Path("in.imd"), Written(imd, {commented}));
  // The comment as the IMD file holds it, which an IMD NEW keeps.
  const std::string comment = DisksOf(ReadFile(Path("in.imd")), imd).at(0).comment;
  const Bytes added(768, 'n');  // whole sectors, as FAT8 stores a file
  WriteFile(Path("NEW.BAS"), added);
  ASSERT_EQ(Fs({"put", "fat8.d88", "put.d88", "NEW.BAS"}).status, 0);
  ASSERT_EQ(Fs({"rm", "fat8.d88", "rm.d88", "GAME.BIN"}).status, 0);
  ASSERT_EQ(Fs({"mv", "fat8.d88", "mv.d88", "GAME.BIN", "PLAY.BIN"}).status, 0);
  const std::vector<disk::Disk> put = DisksOf(ReadFile(Path("put.d88")), d88);
  std::vector<disk::Disk> removed = DisksOf(ReadFile(Path("rm.d88")), d88);
  ASSERT_EQ(removed.size(), 1u);
  removed[0].comment = comment;
  const Bytes removedImd = Written(imd, removed);
  const struct {
    std::vector<std::string> args;
    Bytes written;
    std::string err;
  } cases[] = {
      {{"put", "in.hdm", "new.hdm", "NEW.BAS"}, Written(raw, put), ""},
      {{"put", "fat8.d88", "new.hdm", "NEW.BAS"},
       Written(raw, put),
       "d88fs: note: raw keeps no disk name: that of image 0 is not written\n"},
      {{"rm", "in.imd", "new.imd", "GAME.BIN"}, removedImd, ""},
      // An input of no comment gives an IMD NEW of none.
      {{"put", "fat8.d88", "new.imd", "NEW.BAS"},
       Written(imd, put),
       "d88fs: note: IMD keeps no disk name: that of image 0 is not written\n"},
      {{"mv", "in.hdm", "new.hdm", "GAME.BIN", "PLAY.BIN"},
       Written(raw, DisksOf(ReadFile(Path("mv.d88")), d88)),
       ""},
      // A name whose extension is none of the table's keeps the input's format.
      {{"rm", "in.imd", "new", "GAME.BIN"}, removedImd, ""},
      {{"rm", "in.imd", "new.d88", "GAME.BIN"},
       Written(d88, DisksOf(removedImd, imd)),
       "d88fs: note: D88 keeps no comment: that of image 0 is not written\n"},
  };
  for (const auto& c : cases) {
    const std::string& newName = c.args[2];
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + newName);
    const ToolResult result = Fs(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_NE(result.out.find("wrote " + newName + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(Path(newName)), c.written);
    if (c.args[0] == "put") {
      // Read back as d88fs reads any input: the file put is there.
      const ToolResult cat = Fs({"cat", newName, "NEW.BAS"});
      EXPECT_EQ(cat.status, 0) << cat.err;
      EXPECT_EQ(Bytes(cat.out.begin(), cat.out.end()), added);
    }
    fs::remove(Path(newName));
  }
}

// Where NEW's format cannot hold the disk the edit makes, or its bytes
// would read back otherwise, each place is named and nothing is written.
TEST_F(FsTest, WhatNewsFormatCannotHoldIsRefusedAndNothingWritten) {
  const formats::Format& d88 = formats::D88Format();
  std::vector<disk::Disk> disks = DisksOf(sample, d88);
  ASSERT_EQ(disks.size(), 1u);
  WriteFile(Path("in.hdm"), Written(formats::RawFormat(), disks));
  WriteFile(Path("two.d88"), Written(d88, {disks[0], disks[0]}));
  // A sector that no edit here touches, of the last track, deleted.
  disk::Track& last = disks[0].tracks.at(79);
  const auto sixteenth = std::find_if(last.sectors.begin(), last.sectors.end(),
                                      [](const disk::Sector& sector) { return sector.r == 16; });
  ASSERT_NE(sixteenth, last.sectors.end());
  sixteenth->flags.deleted = disk::kDeletedData;
  const Bytes flagged = Written(d88, disks);
  WriteFile(Path("flagged.d88"), flagged);
  WriteFile(Path("NEW.BAS"), Bytes(700, 'n'));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"put", "flagged.d88", "new.hdm", "NEW.BAS"},
       "d88fs: cylinder 39 head 1 R 16: deleted data mark\n"
       "d88fs: raw cannot hold the above of flagged.d88: nothing was written\n"},
      {{"rm", "--image", "0", "two.d88", "new.hdm", "GAME.BIN"},
       "d88fs: two.d88 holds 2 images and raw one: nothing was written (d88conv --image N takes "
       "one image out first)\n"},
      // 327,680 bytes named .img are a dump of 8 sectors of 512.
      {{"put", "in.hdm", "new.img", "NEW.BAS"},
       "d88fs: new.img: a dump of 40x2x16x256 is read back by its size and name as 40x2x8x512: "
       "nothing was written\n"},
      // The input under another name is the input still.
      {{"put", "in.hdm", "./in.hdm", "NEW.BAS"},
       "d88fs: ./in.hdm is in.hdm: the image is never written\n"},
  };
  const Bytes hdm = ReadFile(Path("in.hdm"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolResult result = Fs(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"NEW.BAS", "flagged.d88", "in.hdm", "two.d88"}));
  }
  EXPECT_EQ(ReadFile(Path("in.hdm")), hdm);
  EXPECT_EQ(ReadFile(Path("flagged.d88")), flagged);
}

TEST_F(FsTest, UsageErrorsSayWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{}, "d88fs: give ls, get, put, rm, cat, mv or attr\n"},
      {{"cp", "a"}, "d88fs: cp is none of ls, get, put, rm, cat, mv, attr\n"},
      {{"mv", "a.d88", "b.d88", "A"},
       "d88fs: mv takes the image, the new file's name, the file and its new name\n"},
      {{"attr", "a.d88", "b.d88", "A"}, "d88fs: attr takes --attr, --read-only or --writable\n"},
      {{"attr", "--read-only", "--writable", "a.d88", "b.d88", "A"},
       "d88fs: --read-only and --writable are one or the other\n"},
      {{"ls", "--read-only", "a.d88"}, "d88fs: ls takes no --read-only\n"},
      {{"put", "--as", "", "a.d88", "b.d88", "F"}, "d88fs: --as: the name is empty\n"},
      {{"get", "--fill", "x", "a.d88"}, "d88fs: --fill: x is no byte (0-255, 0x00-0xFF)\n"},
      {{"cat", "a.d88"}, "d88fs: cat takes the image and the names of files\n"},
      {{"ls", "--force", "a"}, "d88fs: ls takes no --force\n"},
      {{"put", "--attr", "text", "a", "b", "c"},
       "d88fs: --attr: text is none of ascii, machine, basic, file, hidden, system, binary, "
       "data, random\n"},
      {{"ls", "--fs", "cpm", "a"}, "d88fs: --fs: cpm is none of fat8, fat12, hu, fbasic\n"},
      {{"put", "--as", "X", "a", "b", "c", "d"}, "d88fs: --as takes one FILE only\n"},
      {{"rm", "a", "b"},
       "d88fs: rm takes the image, the new file's name and the files to remove\n"},
  };
  for (const auto& c : cases) {
    const ToolResult result = Fs(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.substr(0, c.first.size()), c.first);
    EXPECT_NE(result.err.find("Usage: d88fs ls "), std::string::npos);
  }
}

TEST_F(FsTest, DamageOfTheDiskIsSaidAndFailsNothing) {
  const fat8::Layout& layout = fat8::kLayouts[2];
  d88sample::Disk disk =
      d88sample::Fat8Disk(layout, {{"LOOP  DAT", 0, Bytes(4096, 'l'), {10, 11}, false}});
  auto& meta = disk.tracks[d88sample::Fat8MetaTrack(layout)];
  for (int copy = 0; copy < 3; ++copy) meta[static_cast<size_t>(13 + copy)].data[11] = 10;
  WriteFile(Path("loop.d88"), disk.Build());
  const ToolResult get = Fs({"get", "loop.d88"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.err,
            "d88fs: LOOP.DAT: damaged: its chain loops back to cluster 0x0A; 4096 bytes taken\n");
  EXPECT_EQ(ReadFile(Path("LOOP.DAT")), Bytes(4096, 'l'));
  // A sector the image lacks: what is there before it is taken.
  disk = d88sample::Fat8Disk(layout, {{"GAP   DAT", 0, Bytes(4096, 'g'), {10, 11}, false}});
  disk.tracks[d88sample::Fat8TrackOf(layout, 11)].erase(
      disk.tracks[d88sample::Fat8TrackOf(layout, 11)].begin() + 8);
  WriteFile(Path("gap.d88"), disk.Build());
  EXPECT_NE(
      Fs({"ls", "gap.d88"}).out.find("    damaged: sector track 5 (C 2 H 1 R 9) is missing\n"),
      std::string::npos);
  const ToolResult gap = Fs({"get", "gap.d88"});
  EXPECT_EQ(gap.status, 0) << gap.err;
  // Every sector that can be read is taken, the one missing given as zeros
  // (or the byte --fill names).
  EXPECT_EQ(gap.err, "d88fs: GAP.DAT: sector track 5 (C 2 H 1 R 9) is missing; filled with 0x00\n");
  Bytes gapped(4096, 'g');
  std::fill(gapped.begin() + 2048, gapped.begin() + 2304, 0);
  EXPECT_EQ(ReadFile(Path("GAP.DAT")), gapped);
  fs::remove(Path("GAP.DAT"));
  const ToolResult filled = Fs({"get", "--fill", "0xE5", "gap.d88"});
  EXPECT_EQ(filled.status, 0);
  EXPECT_EQ(filled.err,
            "d88fs: GAP.DAT: sector track 5 (C 2 H 1 R 9) is missing; filled with 0xE5\n");
  std::fill(gapped.begin() + 2048, gapped.begin() + 2304, 0xE5);
  EXPECT_EQ(ReadFile(Path("GAP.DAT")), gapped);
  EXPECT_EQ(Fs({"get", "--fill", "256", "gap.d88"}).status, 1);
  const ToolResult put = Fs({"put", "loop.d88", "new.d88", "LOOP.DAT"});
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.err,
            "d88fs: LOOP.DAT: it is damaged on the disk (its chain loops back to cluster 0x0A)\n");
}

// A flagged sector of a file is listed as d88info lists one, key for key.
TEST_F(FsTest, JsonListsAFlaggedSectorAsD88infoDoes) {
  const fat8::Layout& layout = fat8::kLayouts[2];
  d88sample::Disk disk =
      d88sample::Fat8Disk(layout, {{"CRC   DAT", 0, Bytes(512, 'c'), {10}, false}});
  d88sample::Sector& second = disk.tracks[d88sample::Fat8TrackOf(layout, 10)][1];
  second.status = disk::kStatusDataCrcError;
  WriteFile(Path("crc.d88"), disk.Build());
  // The text listing says it too.
  const ToolResult text = Fs({"ls", "crc.d88"});
  EXPECT_NE(text.out.find("  CRC.DAT        ascii                      512  0x0A\n"
                          "    flagged: 1 sector, track 5 (C 2 H 1 R 2) (data CRC error)\n"),
            std::string::npos)
      << text.out;
  const ToolResult ls = Fs({"ls", "--json", "crc.d88"});
  ASSERT_EQ(ls.status, 0) << ls.err;
  const std::string flagged =
      "\"flagged\":[{\"track\":5,\"cylinder\":2,\"head\":1,\"sector\":2,"
      "\"where\":\"track 5 (C 2 H 1 R 2)\",\"status\":" +
      std::to_string(disk::kStatusDataCrcError) +
      ",\"deleted\":false,\"density\":0,\"flag\":\"data CRC error\"}],\"whole\":false,";
  EXPECT_NE(ls.out.find(flagged), std::string::npos) << ls.out;
}

// A put that would rewrite a flagged sector of the file it replaces, or of
// its last cluster past its end, says so, as for a flagged directory
// sector: the flag, kept, would make the new bytes read as damaged.
// --rewrite-flagged clears it.
TEST_F(FsTest, AReplacedFilesFlaggedSectorIsRewrittenOnlyWhenAsked) {
  const fat8::Layout& layout = fat8::kLayouts[2];
  const struct {
    const char* what;
    size_t sector;  // of CRC.DAT's cluster, which the image flags
    const char* named;
    size_t size;  // as put back, in whole sectors
  } cases[] = {
      {"a sector of the file", 1, "CRC.DAT sector track 5 (C 2 H 1 R 2)", 512},
      {"a sector of its cluster past its end", 2, "data sector C 2 H 1 R 3 N 1", 768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88sample::Disk disk =
        d88sample::Fat8Disk(layout, {{"CRC   DAT", 0, Bytes(512, 'c'), {10}, false}});
    disk.tracks[d88sample::Fat8TrackOf(layout, 10)][c.sector].status = disk::kStatusDataCrcError;
    WriteFile(Path("crc.d88"), disk.Build());
    WriteFile(Path("CRC.DAT"), Bytes(c.size - 200, 'd'));
    fs::remove(Path("new.d88"));
    const ToolResult refused = Fs({"put", "crc.d88", "new.d88", "CRC.DAT"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "d88fs: " + std::string(c.named) +
                               " is flagged (data CRC error): the put would rewrite it, keeping "
                               "the flag; nothing was written (--rewrite-flagged writes it with "
                               "its flag cleared)\n");
    EXPECT_FALSE(fs::exists(Path("new.d88")));
    const ToolResult put = Fs({"put", "--rewrite-flagged", "crc.d88", "new.d88", "CRC.DAT"});
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_NE(put.out.find("rewrote " + std::string(c.named) +
                           " with its flag (data CRC error) cleared\n"),
              std::string::npos)
        << put.out;
    const ToolResult ls = Fs({"ls", "new.d88"});
    EXPECT_EQ(ls.out.find("flagged"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("  CRC.DAT        ascii                      " + std::to_string(c.size) +
                          "  0x0A\n"),
              std::string::npos)
        << ls.out;
  }
}

// A directory or FAT sector that the image flags is said by ls, and an edit
// that would rewrite it is refused unless --rewrite-flagged, which clears
// its flag in the record it writes.
TEST_F(FsTest, AFlaggedDirectoryOrFatSectorIsRewrittenOnlyWhenAsked) {
  const fat8::Layout& layout = fat8::kLayouts[2];  // 16 sectors: the FAT copies are R 14-16
  const d88sample::Disk clean =
      d88sample::Fat8Disk(layout, {{"A     DAT", 0, Bytes(300, 'a'), {}, false}});
  d88sample::Disk disk = clean;
  auto& meta = disk.tracks[d88sample::Fat8MetaTrack(layout)];
  meta[0].status = disk::kStatusDataCrcError;  // the directory's first sector
  meta[14].deleted = disk::kDeletedData;       // FAT copy 2
  const Bytes flagged = disk.Build();
  WriteFile(Path("flagged.d88"), flagged);
  WriteFile(Path("NEW.BAS"), Bytes(10, 'n'));

  const std::string directory = "directory sector track 37 (C 18 H 1 R 1)";
  const std::string fat = "FAT copy 2 sector track 37 (C 18 H 1 R 15)";
  const ToolResult ls = Fs({"ls", "flagged.d88"});
  EXPECT_EQ(ls.status, 0) << ls.err;
  EXPECT_NE(ls.out.find("  note: " + directory +
                        " is flagged (data CRC error); read as the image holds it\n"
                        "  note: " +
                        fat + " is flagged (deleted data); read as the image holds it\n"),
            std::string::npos)
      << ls.out;
  const ToolResult json = Fs({"ls", "--json", "flagged.d88"});
  EXPECT_NE(json.out.find("\"flagged_metadata\":[{\"what\":\"directory\",\"track\":37,"
                          "\"cylinder\":18,\"head\":1,\"sector\":1,\"where\":\"track 37 (C 18 "
                          "H 1 R 1)\",\"status\":176,\"deleted\":false,\"flag\":\"data CRC "
                          "error\"},{\"what\":\"FAT copy 2\","),
            std::string::npos)
      << json.out;

  // Each edit rewrites the directory's first sector; a put and rm the FAT too.
  const struct {
    std::vector<std::string> args;
    const char* what;  // as the refusal names the edit
    std::string done;  // the line of the edit itself
    bool fat;          // it rewrites the FAT
  } cases[] = {
      {{"put", "flagged.d88", "new.d88", "NEW.BAS"},
       "the put",
       "added NEW.BAS (ascii, 256 bytes, clusters 0x02), the kind its bytes show\n",
       true},
      {{"rm", "flagged.d88", "new.d88", "A.DAT"},
       "the change",
       "removed A.DAT (clusters 0x01 freed)\n",
       true},
      {{"mv", "flagged.d88", "new.d88", "A.DAT", "B.DAT"},
       "the change",
       "renamed A.DAT to B.DAT\n",
       false},
      {{"attr", "--read-only", "flagged.d88", "new.d88", "A.DAT"},
       "the change",
       "A.DAT: ascii, read-only (was ascii)\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ToolResult refused = Fs(c.args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "d88fs: " + directory + " is flagged (data CRC error): " + c.what +
                               " would rewrite it, keeping the flag; nothing was written "
                               "(--rewrite-flagged writes it with its flag cleared)\n");
    EXPECT_FALSE(fs::exists(Path("new.d88")));

    std::vector<std::string> asked = c.args;
    asked.insert(asked.begin() + 1, "--rewrite-flagged");
    const ToolResult put = Fs(asked);
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(
        put.out,
        c.done + "rewrote " + directory + " with its flag (data CRC error) cleared\n" +
            (c.fat ? "rewrote " + fat + " with its flag (deleted data) cleared\n" : std::string()) +
            "wrote new.d88\n");
    // The records rewritten read as normal; one not rewritten keeps its flags.
    const Bytes made = ReadFile(Path("new.d88"));
    d88::MemorySource source(made.data(), made.size());
    const auto reader = std::make_unique<d88::D88Image>();  // megabytes of memo
    ASSERT_TRUE(reader->Open(source) && reader->SelectDisk(0));
    disk::SectorRecord records[16];
    ASSERT_EQ(reader->ReadSectorRecords(d88sample::Fat8MetaTrack(layout), records, 16), 16);
    const disk::SectorFlags normal = {0, 0, disk::kStatusNormal};
    EXPECT_EQ(records[0].flags, normal);
    const disk::SectorFlags kept = {0, disk::kDeletedData, disk::kStatusNormal};
    EXPECT_EQ(records[14].flags, c.fat ? normal : kept);
    fs::remove(Path("new.d88"));
  }
  EXPECT_EQ(ReadFile(Path("flagged.d88")), flagged);

  // A flagged sector that the edit does not rewrite is no bar to it.
  d88sample::Disk lastFlagged = clean;
  lastFlagged.tracks[d88sample::Fat8MetaTrack(layout)][11].status = disk::kStatusDataCrcError;
  WriteFile(Path("last.d88"), lastFlagged.Build());
  const ToolResult attr = Fs({"attr", "--read-only", "last.d88", "new.d88", "A.DAT"});
  EXPECT_EQ(attr.status, 0) << attr.err;
  EXPECT_EQ(attr.out, "A.DAT: ascii, read-only (was ascii)\nwrote new.d88\n");
}

// The host's denial of NEW is its failure (status 2), not a refusal.
TEST_F(FsTest, ADeniedNewFileIsStatusTwo) {
  if (!d88test::HaveStrace(dir.path()))
    GTEST_SKIP() << "strace is not installed here, or may not trace";
  WriteFile(Path("fat8.d88"), sample);
  WriteFile(Path("NEW.BAS"), Bytes(10, 'n'));
  const std::vector<std::string> argv = {FsPath().string(), "put", "fat8.d88", "new.d88",
                                         "NEW.BAS"};
  // The check of NEW's folder, which answers for the user even as root.
  const std::vector<std::string> options =
      d88test::FailFirstCallOn("faccessat2", "\".\"", "EACCES", argv, dir.path(), false);
  if (options.empty()) GTEST_SKIP() << "no faccessat2 here to fail (an older C library)";
  fs::remove(Path("new.d88"));  // the run that found the call wrote it
  const ToolResult result = RunProgram("strace", d88test::Traced(options, argv), dir.path());
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_NE(result.err.find(std::strerror(EACCES)), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(Path("new.d88")));
  // So is its denial of get's folder.
  fs::create_directory(Path("out"));
  const std::vector<std::string> get = {FsPath().string(), "get", "-C", "out", "fat8.d88"};
  const std::vector<std::string> denied =
      d88test::FailFirstCallOn("faccessat2", "\".\"", "EACCES", get, dir.path(), false);
  ASSERT_FALSE(denied.empty());
  fs::remove_all(Path("out"));
  fs::create_directory(Path("out"));
  const ToolResult got = RunProgram("strace", d88test::Traced(denied, get), dir.path());
  EXPECT_EQ(got.status, 2) << got.err;
  EXPECT_TRUE(fs::is_empty(Path("out")));
}

// Names that a host folding case would take for one are written apart, in
// a form that put reads back; a device name Windows keeps is escaped.
TEST_F(FsTest, NamesThatDifferOnlyInCaseAreWrittenApart) {
  WriteFile(Path("case.d88"),
            d88sample::Fat8Disk(fat8::kLayouts[2], {{"HELLO BAS", 0, Bytes(10, 'A'), {}, false},
                                                    {"hello BAS", 0, Bytes(10, 'b'), {}, false},
                                                    {"CONIN$   ", 0, Bytes(10, 'c'), {}, false}})
                .Build());
  fs::create_directory(Path("out"));
  const ToolResult get = Fs({"get", "-C", "out", "case.d88"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "wrote out" + kSeparator + "HELLO.BAS (256 bytes)\nwrote out" + kSeparator +
                         "%68ello.BAS (256 bytes)\nwrote out" + kSeparator +
                         "%43ONIN$ (256 bytes)\n");
  EXPECT_EQ(get.err, "d88fs: out" + kSeparator +
                         "hello.BAS: differs from a file written before only in case; written as "
                         "%68ello.BAS, which put reads back as hello.BAS\n");
  const ToolResult back =
      Fs({"put", "case.d88", "new.d88", "out/HELLO.BAS", "out/%68ello.BAS", "out/%43ONIN$"});
  EXPECT_EQ(back.status, 1);
  EXPECT_EQ(back.err, "d88fs: nothing to put: every file reads as case.d88 holds it\n");
}

// A file whose size says 0 but holds bytes is read to its end.
TEST_F(FsTest, AFileThatIsNoRegularOneIsReadToItsEnd) {
  const fs::path status = "/proc/self/status";
  if (!fs::exists(status)) GTEST_SKIP() << "no /proc/self/status here";
  WriteFile(Path("fat8.d88"), sample);
  const ToolResult put = Fs({"put", "--as", "STATUS", "fat8.d88", "new.d88", status.string()});
  ASSERT_EQ(put.status, 0) << put.err;
  const ToolResult cat = RunProgram(FsPath(), {"d88fs", "cat", "new.d88", "STATUS"}, dir.path());
  EXPECT_NE(cat.out.find("Name:\t"), std::string::npos) << "the bytes past its size of 0";
}

// A pipe, as a shell gives <(command), is read to its end.
TEST_F(FsTest, APipeIsReadToItsEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "no process substitution under wine";
#else
  WriteFile(Path("fat8.d88"), sample);
  std::string command = "'";
  command += FsPath().string();
  command += "' put --as PIPE fat8.d88 new.d88 <(printf 'piped\\r\\n\\032')";
  const ToolResult put = RunProgram("bash", {"bash", "-c", command}, dir.path());
  if (put.status == -1) GTEST_SKIP() << "bash is not here";
  ASSERT_EQ(put.status, 0) << put.err;
  const ToolResult cat = RunProgram(FsPath(), {"d88fs", "cat", "new.d88", "PIPE"}, dir.path());
  Bytes expected = {'p', 'i', 'p', 'e', 'd', '\r', '\n', 0x1A};
  expected.resize(256);
  EXPECT_TRUE(Bytes(cat.out.begin(), cat.out.end()) == expected);
#endif
}

// Several images, and a name one of them holds: only its folder is made.
TEST_F(FsTest, GetOfANameOverImagesMakesNoEmptyFolders) {
  const Bytes other =
      d88sample::Fat8Disk(fat8::kLayouts[2], {{"OTHER DAT", 0, Bytes(10, 'o'), {}, false}}).Build();
  WriteFile(Path("two.d88"), d88sample::Concat({sample, other}));
  const ToolResult get = Fs({"get", "two.d88", "OTHER.DAT"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "wrote image-1" + kSeparator + "OTHER.DAT (256 bytes)\n");
  EXPECT_FALSE(fs::exists(Path("image-0")));
}

TEST_F(FsTest, AFailedReadOfTheContainerIsStatusTwo) {
  if (!d88test::HaveStrace(dir.path()))
    GTEST_SKIP() << "strace is not installed here, or may not trace";
  WriteFile(Path("fat8.d88"), sample);
  const std::vector<std::string> argv = {FsPath().string(), "get", "fat8.d88"};
  const std::vector<std::string> options =
      d88test::FailFirstCallOn("pread64", "fat8.d88", "EIO", argv, dir.path(), true);
  if (options.empty()) GTEST_SKIP() << "no read of the container to fail";
  for (const auto& name : {"HELLO.BAS", "GAME.BIN", "README"}) fs::remove(Path(name));
  const ToolResult result = RunProgram("strace", d88test::Traced(options, argv), dir.path());
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(result.err, "d88fs: fat8.d88: cannot be read whole (Input/output error)\n");
}

// A large container is read piece by piece all through a put: whichever read
// of it fails for good, the put fails with the reason and writes nothing.
TEST_F(FsTest, AnyFailedReadOfALargeContainerFailsThePutAndWritesNothing) {
  if (!d88test::HaveStrace(dir.path()))
    GTEST_SKIP() << "strace is not installed here, or may not trace";
  WriteFile(Path("large.d88"), sample);
  fs::resize_file(Path("large.d88"), kLargeContainer);
  WriteFile(Path("HELLO.BAS"), Bytes(3000, 'e'));
  const std::vector<std::string> argv = {FsPath().string(), "put", "large.d88", "new.d88",
                                         "HELLO.BAS"};
  const fs::path log = Path("trace");
  const std::vector<std::string> count = {"-P", Path("large.d88").string(), "-e", "trace=pread64"};
  ASSERT_EQ(RunProgram("strace", d88test::Traced(count, argv, log), dir.path()).status, 0);
  const std::string traced = ReadText(log);
  const auto reads = static_cast<size_t>(std::count(traced.begin(), traced.end(), '\n'));
  ASSERT_GT(reads, 3u);
  fs::remove(Path("new.d88"));
  for (size_t n = 1; n <= reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    std::vector<std::string> inject = count;
    // Every attempt of that read fails.
    inject.insert(inject.end(), {"-e", "inject=pread64:error=EIO:when=" + std::to_string(n) + ".." +
                                           std::to_string(n + 2)});
    const ToolResult result = RunProgram("strace", d88test::Traced(inject, argv), dir.path());
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"HELLO.BAS", "large.d88", "trace"}));
  }
}

}  // namespace

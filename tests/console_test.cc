// What text a person sees: which form each stream takes, and how names and
// bytes from an image are shown.
#include "text/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "d88cut/messages.h"
#include "disks/known_disks.h"
#include "testing/image_builder.h"
#include "text/disk_words.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

using text::Sink;

TEST(ConsoleTest, EachStreamTakesWhatItsReaderShows) {
  const struct {
    const char* what;
    bool console, terminal;
    const char *lcAll, *lcCtype, *lang, *raw;
    Sink sink;
  } cases[] = {
      {"a pipe or a file", false, false, nullptr, nullptr, "C.UTF-8", nullptr, Sink::kBytes},
      {"a UTF-8 terminal", false, true, nullptr, nullptr, "C.UTF-8", nullptr, Sink::kUtf8},
      {"utf8 in any case", false, true, nullptr, nullptr, "ja_JP.utf8", nullptr, Sink::kUtf8},
      {"LC_CTYPE before LANG", false, true, nullptr, "ja_JP.SJIS", "C.UTF-8", nullptr,
       Sink::kBytes},
      {"LC_ALL before both", false, true, "en_US.UTF-8", "C", "C", nullptr, Sink::kUtf8},
      {"an empty LC_ALL counts as unset", false, true, "", nullptr, "C.UTF-8", nullptr,
       Sink::kUtf8},
      {"a terminal without a UTF-8 locale", false, true, nullptr, nullptr, "C", nullptr,
       Sink::kBytes},
      {"a terminal and no locale at all", false, true, nullptr, nullptr, nullptr, nullptr,
       Sink::kBytes},
      {"the raw bytes asked for", false, true, nullptr, nullptr, "C.UTF-8", "1", Sink::kBytes},
      {"an empty override is none", false, true, nullptr, nullptr, "C.UTF-8", "", Sink::kUtf8},
      {"a Windows console", true, false, nullptr, nullptr, nullptr, nullptr, Sink::kWideConsole},
      {"a Windows console, raw bytes asked for", true, false, nullptr, nullptr, nullptr, "1",
       Sink::kBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::ChooseSink(c.console, c.terminal, c.lcAll, c.lcCtype, c.lang, c.raw), c.sink);
  }
}

TEST(ConsoleTest, EveryKnownDiskIsKnownToTheCommandsThePageAndTheYardstick) {
  // The page's words and the benchmark's plain C yardstick are kept apart
  // from the table (one in JavaScript, one on purpose none of the project's):
  // they are held against it here.
  const std::string page = ReadText(fs::path(D88CUT_SOURCE_DIR) / "web" / "src" / "main.js");
  const std::string floor = ReadText(fs::path(D88CUT_SOURCE_DIR) / "bench" / "floor.c");
  for (const disks::KnownDisk& disk : disks::kKnownDisks) {
    SCOPED_TRACE(disk.key);
    EXPECT_NE(d88cut::RecognisedMessage(disk.key), nullptr) << "d88cut has no line for it";
    EXPECT_NE(text::DiskDescription(disk.key), nullptr) << "d88info and d88put have no words";
    EXPECT_NE(page.find(std::string("  ") + disk.key + ": ['"), std::string::npos)
        << "the page has no words for it";
    if (disk.files == nullptr) continue;
    EXPECT_NE(floor.find(std::string("\"") + disk.signature + "\""), std::string::npos)
        << "the yardstick does not know its signature";
    for (const disks::CutEntry* entry = disk.files; entry->size != 0; ++entry) {
      char line[128];
      std::snprintf(line, sizeof line, "{\"%s\", %d, %d, 0x%X}", entry->name,
                    static_cast<int>(entry->track), static_cast<int>(entry->sector),
                    static_cast<unsigned>(entry->size));
      EXPECT_NE(floor.find(line), std::string::npos) << "the yardstick's table lacks " << line;
    }
  }
}

TEST(ConsoleTest, EveryMessageSaysInUtf8WhatItsShiftJisBytesSay) {
  for (const text::Message& message : d88cut::kAllMessages) {
    SCOPED_TRACE(message.utf8);
    std::string converted;
    ASSERT_TRUE(text::Cp932ToUtf8(message.shiftJis, std::strlen(message.shiftJis), &converted));
    EXPECT_EQ(converted, message.utf8);
  }
}

TEST(ConsoleTest, BytesFromAnImageAreShownAsShiftJisAndNothingCanDriveATerminal) {
  const struct {
    const char* what;
    std::string bytes, shown;
  } cases[] = {
      {"plain ASCII", "SYSTEM 1", "SYSTEM 1"},
      {"Japanese",
       "\x83"
       "f\x83"
       "B\x83X\x83N",
       "ディスク"},
      {"half-width katakana", "\xB1\xB2", "ｱｲ"},
      {"C0 controls and DEL", "a\x1B[2J\x07\x7F", "a\\x1B[2J\\x07\\x7F"},
      {"a backslash, so that the text \\x1B differs from ESC", "\\x1B", "\\\\x1B"},
      {"bytes of the C1 range", "\x80\xA0", "\\x80\\xA0"},
      {"a lead byte at the end", "ab\x82", "ab\\x82"},
      {"a lead byte before no trail byte",
       "\x82"
       "\x20"
       "x",
       "\\x82 x"},
      {"bytes that are no Shift-JIS at all", "\xFD\xFE\xFF", "\\xFD\\xFE\\xFF"},
      {"an unassigned pair", "\x85\x40", "\\x85@"},
      {"a trail byte of 0x80", "\x81\x80", "÷"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::ShowShiftJis(c.bytes), c.shown);
  }
}

TEST(ConsoleTest, NamesAreShownAsUtf8AndNothingCanDriveATerminal) {
  const struct {
    const char* what;
    std::string bytes, shown;
  } cases[] = {
      {"Japanese", "ディスク.d88", "ディスク.d88"},
      {"C0 controls and DEL", "a\x1B]0;x\x07\x7F", "a\\x1B]0;x\\x07\\x7F"},
#ifdef _WIN32
      {"a backslash, which separates folders", "C:\\d88", "C:\\d88"},
#else
      {"a backslash", "C:\\d88", "C:\\\\d88"},
#endif
      {"C1 controls written as UTF-8",
       "a\xC2\x9B"
       "2J\xC2\x80",
       "a\\u{009B}2J\\u{0080}"},
      {"C1 controls as bytes", "a\x9B\x80", "a\\x9B\\x80"},
      {"bidi overrides and isolates",
       "\xE2\x80\xAE"
       "abc\xE2\x81\xA6",
       "\\u{202E}abc\\u{2066}"},
      {"the direction marks and the Arabic letter mark", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C",
       "\\u{200E}\\u{200F}\\u{061C}"},
      {"the line and paragraph separators", "a\xE2\x80\xA8\xE2\x80\xA9", "a\\u{2028}\\u{2029}"},
      {"every embedding and override", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
       "\\u{202A}\\u{202B}\\u{202C}\\u{202D}"},
      {"the isolates", "\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u{2067}\\u{2068}\\u{2069}"},
      {"a mark's neighbour, which is no mark", "\xE2\x80\x90", "\xE2\x80\x90"},
      {"an overlong form", "\xC0\xAF", "\\xC0\\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"the last surrogate", "\xED\xBF\xBF", "\\xED\\xBF\\xBF"},
      {"the first code point after the surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"a sequence cut short", "a\xE3\x81", "a\\xE3\\x81"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::ShowUtf8(c.bytes), c.shown);
  }
}

}  // namespace
}  // namespace d88test

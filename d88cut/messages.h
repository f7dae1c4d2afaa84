// Every text the tool prints, in the two forms it is written in: the Shift-JIS (code page 932)
// bytes that go to pipes and files as they are, and UTF-8 for a terminal or a console that would
// show those bytes as garbage. Escapes keep the Shift-JIS bytes independent of the encoding this
// file is read in; a test holds each UTF-8 form against the platform's conversion of its Shift-JIS
// bytes.
#ifndef D88CUT_MESSAGES_H_
#define D88CUT_MESSAGES_H_

#include <string_view>

#include "text/message.h"

namespace d88cut {

using text::Message;

// Each message as X(name, Shift-JIS bytes, UTF-8), with what it is for: the
// one list that both the constants below and kAllMessages are made from, so
// that no message can be left out of the test of their two forms.
#define D88CUT_MESSAGES(X)                                                                         \
  /* Wrong argument count; %s is the program name as invoked. */                                   \
  X(kUsageMessage, "Usage: %s [d88file]\n", "Usage: %s [d88file]\n")                               \
  /* The image file cannot be opened. */                                                           \
  X(kOpenFailedMessage,                                                                            \
    "\x83t\x83@\x83"                                                                               \
    "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n",         \
    "ファイルをオープンできません.\n")                                                             \
  /* A file is about to be written; %s is its name. */                                             \
  X(kCuttingMessage, "cutting ... %s\n", "cutting ... %s\n")                                       \
  /* Only part of a file could be read: name, bytes wanted, bytes written. */                      \
  X(kShortReadMessage,                                                                             \
    "%s \x82\xCD %d \x83o\x83"                                                                     \
    "C\x83g\x92\x86 %d \x83o\x83"                                                                  \
    "C\x83g\x82\xB5\x82\xA9\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n",   \
    "%s は %d バイト中 %d バイトしか読めませんでした.\n")                                          \
  /* An output file cannot be created: name, the system's reason. */                               \
  X(kCreateFailedMessage,                                                                          \
    "%s \x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1 (%s).\n",                 \
    "%s を作成できません (%s).\n")                                                                 \
  /* An output file cannot be written or closed: name, the system's reason. */                     \
  X(kWriteFailedMessage,                                                                           \
    "%s \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (%s).\n",                 \
    "%s に書き込めません (%s).\n")                                                                 \
  /* The image file could not be read: the system's reason. */                                     \
  X(kReadFailedMessage,                                                                            \
    "\x83t\x83@\x83"                                                                               \
    "C\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (%s).\n",           \
    "ファイルを読み込めません (%s).\n")                                                            \
  /* Indexing stopped at an image whose header could not be read: its index, the system's reason.  \
   * No image from there on is read. */                                                            \
  X(kIndexReadFailedMessage,                                                                       \
    "\x83"                                                                                         \
    "C\x83\x81\x81[\x83W %d "                                                                      \
    "\x88\xC8\x8D~\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (%s).\n",       \
    "イメージ %d 以降を読み込めません (%s).\n")                                                    \
  /* An output file is the image being read, and was not written: name. */                         \
  X(kImageLeftAloneMessage,                                                                        \
    "%s \x82\xCD\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\x86\x82\xCC\x83"                              \
    "C\x83\x81\x81[\x83W\x83t\x83@\x83"                                                            \
    "C\x83\x8B\x82\xC8\x82\xCC\x82\xC5\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xDC\x82\xB9\x82\xF1"    \
    "\x82"                                                                                         \
    "\xC5\x82\xB5\x82\xBD.\n",                                                                     \
    "%s は読み込み中のイメージファイルなので上書きしませんでした.\n")                              \
  /* A file written holds sectors that the image flags (a CRC error, no data mark, deleted data):  \
   * name, how many, the first and its flags. */                                                   \
  X(kFlaggedMessage,                                                                               \
    "%s "                                                                                          \
    "\x82\xC9\x82\xCD\x88\xD9\x8F\xED\x82\xCC\x8BL\x98^\x82\xB3\x82\xEA\x82\xBD\x83Z\x83N\x83^"    \
    "\x82\xAA %d \x8C\xC2\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (\x8D\xC5\x8F\x89\x82\xCD %s).\n",       \
    "%s には異常の記録されたセクタが %d 個あります (最初は %s).\n")                                \
  /* With --no-clobber, a file of a cut file's name was there and is left: name. */                \
  X(kNoClobberMessage,                                                                             \
    "%s "                                                                                          \
    "\x82\xCD\x8A\xF9\x82\xC9\x82\xA0\x82\xE9\x82\xCC\x82\xC5\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82" \
    "\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n",                                             \
    "%s は既にあるので上書きしませんでした.\n")                                                    \
  /* An option that d88cut does not know: the option. */                                           \
  X(kUnknownOptionMessage,                                                                         \
    "\x95s\x96\xBE\x82\xC8\x83I\x83v\x83V\x83\x87\x83\x93\x82\xC5\x82\xB7: %s\n",                  \
    "不明なオプションです: %s\n")                                                                  \
  /* An option given without its value: the option. */                                             \
  X(kMissingValueMessage,                                                                          \
    "\x83I\x83v\x83V\x83\x87\x83\x93 %s "                                                          \
    "\x82\xC9\x82\xCD\x92l\x82\xAA\x95K\x97v\x82\xC5\x82\xB7.\n",                                  \
    "オプション %s には値が必要です.\n")                                                           \
  /* --image given something that is no image's number: the value. */                              \
  X(kNoImageNumberMessage,                                                                         \
    "--image: %s \x82\xCD\x83"                                                                     \
    "C\x83\x81\x81[\x83W\x94\xD4\x8D\x86 (0-63) "                                                  \
    "\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n",                                 \
    "--image: %s はイメージ番号 (0-63) ではありません.\n")                                         \
  /* The folder of -C is missing or cannot be written: the folder, the reason. */                  \
  X(kFolderMessage,                                                                                \
    "\x83t\x83H\x83\x8B\x83_ %s \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 " \
    "(%s).\n",                                                                                     \
    "フォルダ %s に書き込めません (%s).\n")                                                        \
  /* --image names an image the file does not hold: the index, the count. */                       \
  X(kNoSuchImageMessage,                                                                           \
    "\x83"                                                                                         \
    "C\x83\x81\x81[\x83W %d \x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 "                     \
    "(\x82\xB1\x82\xCC\x83t\x83@\x83"                                                              \
    "C\x83\x8B\x82\xCC\x83"                                                                        \
    "C\x83\x81\x81[\x83W\x82\xCD %d \x8C\xC2\x82\xC5\x82\xB7).\n",                                 \
    "イメージ %d はありません (このファイルのイメージは %d 個です).\n")                            \
  /* A temporary file could not be removed and is left: its name, the reason. */                   \
  X(kTemporaryLeftMessage,                                                                         \
    "\x88\xEA\x8E\x9E\x83t\x83@\x83"                                                               \
    "C\x83\x8B %s \x82\xF0\x8D\xED\x8F\x9C\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1 (%s).\n",       \
    "一時ファイル %s を削除できません (%s).\n")                                                    \
  /* A system disk was recognised. */                                                              \
  X(kSystemDiskMessage,                                                                            \
    "Disk A \x82\xF0\x94"                                                                          \
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",                                                \
    "Disk A を認識しました.\n")                                                                    \
  /* An Excite disk was recognised. */                                                             \
  X(kExciteDiskMessage,                                                                            \
    "Disk B (\x83G\x83L\x83T\x83"                                                                  \
    "C\x83g) \x82\xF0\x94"                                                                         \
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",                                                \
    "Disk B (エキサイト) を認識しました.\n")                                                       \
  /* A user disk was recognised: it has no files to cut. */                                        \
  X(kUserDiskMessage,                                                                              \
    "\x83\x86\x81[\x83U\x81[\x83"                                                                  \
    "f\x83"                                                                                        \
    "B\x83X\x83N\x82\xF0\x94"                                                                      \
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",                                                \
    "ユーザーディスクを認識しました.\n")

#define D88CUT_DEFINE_MESSAGE(name, shiftJis, utf8) \
  inline constexpr Message name = {shiftJis, utf8};
D88CUT_MESSAGES(D88CUT_DEFINE_MESSAGE)
#undef D88CUT_DEFINE_MESSAGE

// --help: what the tool does, then its options (cli::Help), then where the
// files go and what the exit status says. ASCII: the same in both forms.
// --version is answered as every command answers it (cli/opening.h).
inline constexpr char kHelpIntro[] =
    "Usage: d88cut d88file\n"
    "       d88cut [-C DIR] [--image N]... [-n] [--] d88file\n"
    "       d88cut -h | --help | --version\n"
    "\n"
    "Cuts the data files of the system disk (Disk A) and the Excite disk (Disk B)\n"
    "out of a D88 disk-image file, which may hold up to 64 images, and writes them\n"
    "into the current directory: PROG, DATA, OP, NORMAL1, NORMAL2, POCO1 to POCO3\n"
    "and SASURAI1 to SASURAI15 from the system disk, EXCITE1 to EXCITE3 from the\n"
    "Excite disk. A file of one of those names is replaced. The image file is\n"
    "only read. On a terminal the messages are written in UTF-8 (D88CUT_RAW=1\n"
    "keeps their Shift-JIS bytes); to pipes and files, in Shift-JIS.\n"
    "\n";
inline constexpr char kHelpOutro[] =
    "The options are taken when more than one argument is given.\n"
    "\n"
    "Exit status: 0 when every file was written with all that the image holds\n"
    "for it; 1 for a usage error, an image that cannot be opened, a missing or\n"
    "unwritable DIR or an image N that is not there; 2\n"
    "when the run could not write all that the image holds (a read failure, a\n"
    "file that could not be created, written or closed, or a lost line).\n"
    "\n"
    "A file named -h, --help or --version is given as ./-h, ./--help or ./--version.\n";

// The line that says a known disk (disks/known_disks.h) was recognised, by
// its key; nullptr for a key with none (a test holds every known disk
// against this).
inline const Message* RecognisedMessage(std::string_view key) {
  if (key == "system") return &kSystemDiskMessage;
  if (key == "excite") return &kExciteDiskMessage;
  if (key == "user") return &kUserDiskMessage;
  return nullptr;
}

// Every message of the list, for the test that checks their two forms.
#define D88CUT_LIST_MESSAGE(name, shiftJis, utf8) name,
inline constexpr Message kAllMessages[] = {D88CUT_MESSAGES(D88CUT_LIST_MESSAGE)};
#undef D88CUT_LIST_MESSAGE

}  // namespace d88cut

#endif  // D88CUT_MESSAGES_H_

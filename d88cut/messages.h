// Every text the tool prints, as Shift-JIS bytes. Escapes keep the bytes
// independent of the encoding this file is read in; the text is shown in the
// comment above each one.
#ifndef D88CUT_MESSAGES_H_
#define D88CUT_MESSAGES_H_

namespace d88cut {

// Wrong argument count; %s is the program name as invoked.
// "Usage: %s [d88file]\n"
inline constexpr char kUsageMessage[] = "Usage: %s [d88file]\n";

// The image file cannot be opened.
// "ファイルをオープンできません.\n"
inline constexpr char kOpenFailedMessage[] =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";

// An image is the system disk (Disk A).
// "Disk A を認識しました.\n"
inline constexpr char kSystemDiskMessage[] =
    "Disk A \x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

// An image is the Excite disk (Disk B).
// "Disk B (エキサイト) を認識しました.\n"
inline constexpr char kExciteDiskMessage[] =
    "Disk B (\x83G\x83L\x83T\x83"
    "C\x83g) \x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

// An image is a user disk.
// "ユーザーディスクを認識しました.\n"
inline constexpr char kUserDiskMessage[] =
    "\x83\x86\x81[\x83U\x81[\x83"
    "f\x83"
    "B\x83X\x83N\x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

// A file is about to be written; %s is its name.
// "cutting ... %s\n"
inline constexpr char kCuttingMessage[] = "cutting ... %s\n";

// Only part of a file could be read: name, bytes wanted, bytes written.
// "%s は %d バイト中 %d バイトしか読めませんでした.\n"
inline constexpr char kShortReadMessage[] =
    "%s \x82\xCD %d \x83o\x83"
    "C\x83g\x92\x86 %d \x83o\x83"
    "C\x83g\x82\xB5\x82\xA9\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n";

// An output file cannot be created: name, the system's reason.
// "%s を作成できません (%s).\n"
inline constexpr char kCreateFailedMessage[] =
    "%s \x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1 (%s).\n";

// An output file cannot be written or closed: name, the system's reason.
// "%s に書き込めません (%s).\n"
inline constexpr char kWriteFailedMessage[] =
    "%s \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (%s).\n";

// The image file could not be read: the system's reason.
// "ファイルを読み込めません (%s).\n"
inline constexpr char kReadFailedMessage[] =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (%s).\n";

// Indexing stopped at an image whose header could not be read: its index, the
// system's reason. No image from there on is read.
// "イメージ %d 以降を読み込めません (%s).\n"
inline constexpr char kIndexReadFailedMessage[] =
    "\x83"
    "C\x83\x81\x81[\x83W %d \x88\xC8\x8D~\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
    "\x82\xF1 (%s).\n";

// An output file is the image being read, and was not written: name.
// "%s は読み込み中のイメージファイルなので上書きしませんでした.\n"
inline constexpr char kImageLeftAloneMessage[] =
    "%s \x82\xCD\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\x86\x82\xCC\x83"
    "C\x83\x81\x81[\x83W\x83t\x83@\x83"
    "C\x83\x8B\x82\xC8\x82\xCC\x82\xC5\x8F\xE3\x8F\x91\x82\xAB"
    "\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n";

}  // namespace d88cut

#endif  // D88CUT_MESSAGES_H_

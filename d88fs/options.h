// d88fs's options, as its command line, --help, the completions and the
// manual page know them, and which of its verbs takes each.
#ifndef D88FS_OPTIONS_H_
#define D88FS_OPTIONS_H_

#include "cli/command_line.h"

namespace d88fs {

enum OptionId {
  kImage,
  kJson,
  kAll,
  kDirectory,
  kNoClobber,
  kAs,
  kAttr,
  kForce,
  kReadOnly,
  kWritable,
  kText,
  kFill,
  kFs,
  kRewriteFlagged,
  kLoad,
  kExec,
};

inline constexpr cli::Option kOptions[] = {
    {kImage, "--image", 0, cli::Takes::kImage, "N", "only image N (0-63, as d88info lists them)"},
    {kFs, "--fs", 0, cli::Takes::kText, "NAME",
     "read the images as the file system NAME only, where\nmore than one reads them (the manual "
     "lists the names)"},
    {kJson, "--json", 0, cli::Takes::kNothing, nullptr,
     "ls: one JSON document, with each file's and image's\nCRC-32 and SHA-1"},
    {kAll, "--all", 'a', cli::Takes::kNothing, nullptr,
     "ls, get: the deleted entries too (get: what is left of\neach)"},
    {kDirectory, "--directory", 'C', cli::Takes::kText, "DIR",
     "get: write the files into DIR, which must exist"},
    {kNoClobber, "--no-clobber", 'n', cli::Takes::kNothing, nullptr,
     "get: leave a file that is already there as it is"},
    {kAs, "--as", 0, cli::Takes::kText, "NAME", "put: store the one FILE given as NAME"},
    {kAttr, "--attr", 0, cli::Takes::kText, "KIND",
     "put, attr: store the files as ascii, machine or basic\n(default: a replaced file's own; "
     "ascii); on FAT12\ndisks as file, hidden or system"},
    {kReadOnly, "--read-only", 0, cli::Takes::kNothing, nullptr, "attr: mark the file read-only"},
    {kWritable, "--writable", 0, cli::Takes::kNothing, nullptr, "attr: clear its read-only mark"},
    {kText, "--text", 0, cli::Takes::kOptionalText, "[=utf-8]",
     "get, cat, put: text with LF line ends on the host, CR LF\nand an end mark on the disk; "
     "=utf-8: in UTF-8 on the\nhost, Shift-JIS on the disk"},
    {kFill, "--fill", 0, cli::Takes::kText, "BYTE",
     "get, cat: give a sector that cannot be read as 256\nBYTEs (0x00 unless given; 0-255 "
     "or 0x00-0xFF)"},
    {kLoad, "--load", 0, cli::Takes::kText, "ADDR",
     "put: give the files the load address ADDR (hex, 0-FFFF;\nHu-BASIC disks)"},
    {kExec, "--exec", 0, cli::Takes::kText, "ADDR",
     "put: give the files the execution address ADDR (hex,\n0-FFFF; Hu-BASIC disks)"},
    {kForce, "--force", 0, cli::Takes::kNothing, nullptr,
     "put, rm, mv: replace, remove or rename read-only files\ntoo; put, rm, mv, attr: write "
     "into a write-protected\nimage"},
    {kRewriteFlagged, "--rewrite-flagged", 0, cli::Takes::kNothing, nullptr,
     "put, rm, mv, attr: rewrite a directory or FAT sector\nthat the image flags (a CRC error, "
     "deleted data),\nwith its flag cleared"},
};
inline constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

// The verbs, with the options each takes.
struct Verb {
  const char* name;
  const char* operands;  // for the usage line
  OptionId takes[9];
  int count;
};
inline constexpr Verb kVerbs[] = {
    {"ls", "[--image N] [--fs NAME] [--json] [-a] IMAGE.d88", {kImage, kJson, kAll, kFs}, 4},
    {"get",
     "[--image N] [--fs NAME] [-C DIR] [-n] [-a] [--text] [--fill BYTE]\n"
     "          IMAGE.d88 [NAME...]",
     {kImage, kDirectory, kNoClobber, kAll, kText, kFill, kFs},
     7},
    {"put",
     "[--image N] [--fs NAME] [--as NAME] [--attr KIND] [--text] [--force]\n"
     "          [--rewrite-flagged] [--load ADDR] [--exec ADDR] IMAGE.d88 NEW.d88 FILE...",
     {kImage, kAs, kAttr, kText, kForce, kFs, kRewriteFlagged, kLoad, kExec},
     9},
    {"rm",
     "[--image N] [--fs NAME] [--force] [--rewrite-flagged] IMAGE.d88 NEW.d88\n"
     "          NAME...",
     {kImage, kForce, kFs, kRewriteFlagged},
     4},
    {"cat",
     "[--image N] [--fs NAME] [--text] [--fill BYTE] IMAGE.d88 NAME...",
     {kImage, kText, kFill, kFs},
     4},
    {"mv",
     "[--image N] [--fs NAME] [--force] [--rewrite-flagged] IMAGE.d88 NEW.d88\n"
     "          OLD NEWNAME",
     {kImage, kForce, kFs, kRewriteFlagged},
     4},
    {"attr",
     "[--image N] [--fs NAME] [--attr KIND] [--read-only|--writable] [--force]\n"
     "          [--rewrite-flagged] IMAGE.d88 NEW.d88 NAME",
     {kImage, kAttr, kReadOnly, kWritable, kForce, kFs, kRewriteFlagged},
     7},
};

}  // namespace d88fs

#endif  // D88FS_OPTIONS_H_

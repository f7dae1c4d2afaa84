#include "d88fs/run.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/end_run.h"
#include "cli/exit_status.h"
#include "cli/opening.h"
#include "d88fs/fs.h"
#include "d88fs/options.h"
#include "fs/file_systems.h"
#include "fs/host_names.h"
#include "text/console.h"
#include "text/printer.h"

namespace d88fs {
namespace {

constexpr char kHelp[] =
    "\n"
    "Lists, takes out and puts back the files of the disk BASIC (FAT8) disks of a\n"
    "D88 file: N-BASIC, N88-BASIC and N88-BASIC(86) disks of the PC-8801, PC-8001\n"
    "and PC-9801, in the layouts PC-9801 2HD (77 x 2 x 26), PC-9801 2DD (80 x 2 x\n"
    "16), PC-8801 2D (40 x 2 x 16) and PC-8801 1D (35 x 1 x 16); of MS-DOS\n"
    "(FAT12) disks, their folders as DIR/NAME; of the Sharp X1's Hu-BASIC disks;\n"
    "and of the FM-7's F-BASIC disks. Where two read an image, --fs chooses. The\n"
    "image may be a D88 file or a dump of another format that d88conv reads.\n"
    "\n"
    "  ls   lists each file: its name, its kind, its size, its clusters\n"
    "  get  writes each file (or the NAMEs) into the current directory or DIR;\n"
    "       with several images, each image's into image-N/\n"
    "  put  writes NEW.d88: IMAGE.d88 with each FILE stored, replacing the file\n"
    "       of its name or added\n"
    "  rm   writes NEW.d88: IMAGE.d88 without the NAMEs\n"
    "  cat  writes the NAMEs' bytes to standard output\n"
    "  mv   writes NEW.d88: IMAGE.d88 with OLD renamed NEWNAME\n"
    "  attr writes NEW.d88: IMAGE.d88 with NAME's kind or read-only mark changed\n"
    "\n"
    "IMAGE.d88 is only read. NEW.d88 is written as a new file, flushed, read back\n"
    "and only then renamed into place; nothing but the files' sectors, the\n"
    "directory and the FAT changes. Names are written as on the disk: printable\n"
    "ASCII as it is, half-width katakana as such, any other byte as %XX.\n"
    "IMAGE.d88 may be of any format d88conv reads; NEW.d88 is written in the\n"
    "format its extension names, or else IMAGE.d88's, and refused where that\n"
    "format cannot hold the disk (each place named, as d88conv names it).\n"
    "\n";
constexpr char kStatus[] =
    "Exit status: 0 when all was done (damage of the disk is said, and fails\n"
    "nothing); 1 for a usage error or a refusal, nothing to put among them: nothing\n"
    "was written; 2 when IMAGE.d88 could not be read whole, a file or NEW.d88 not\n"
    "written, the host denied NEW.d88's folder or DIR, or a line was lost.\n";
constexpr cli::Command kCommand = {"d88fs", kOptions, kOptionCount, kHelp, kStatus};

// The usage lines after the program's name: one for each verb.
std::vector<std::string> UsageForms() {
  std::vector<std::string> forms;
  for (const Verb& verb : kVerbs) forms.push_back(std::string(verb.name) + " " + verb.operands);
  return forms;
}

// "ls, get, put, rm" with `last` before the last verb.
std::string VerbList(const char* last) {
  std::string list;
  const int count = sizeof kVerbs / sizeof kVerbs[0];
  for (int i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 == count ? last : ", ";
    list += kVerbs[i].name;
  }
  return list;
}

const Verb* FindVerb(const char* name) {
  for (const Verb& verb : kVerbs) {
    if (std::strcmp(verb.name, name) == 0) return &verb;
  }
  return nullptr;
}

bool Takes(const Verb& verb, int id) {
  return std::find(verb.takes, verb.takes + verb.count, id) != verb.takes + verb.count;
}

const char* LongName(int id) {
  for (const cli::Option& option : kOptions) {
    if (option.id == id) return option.name;
  }
  return "";
}

// "ascii, machine, basic": the kinds of file that some file system knows.
std::string Kinds() {
  std::vector<std::string> kinds;
  for (const fs::FileSystem* system : fs::FileSystems()) {
    for (const char* kind : system->kinds) {
      if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    }
  }
  std::string words;
  for (const std::string& kind : kinds) words += (words.empty() ? "" : ", ") + kind;
  return words;
}

// 0-255 in decimal, or 0x00-0xFF; -1 for anything else.
int ByteOf(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 3) return -1;
  int value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return -1;
    value = value * (hex ? 16 : 10) + digit;
  }
  return value <= 255 ? value : -1;
}

// An address as ls shows it: one to four hex digits, after 0x or not
// (0x8000, 8000); -1 for anything else.
int32_t AddressOf(const std::string& text) {
  const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = prefixed ? text.substr(2) : text;
  if (digits.empty() || digits.size() > 4) return -1;
  int32_t value = 0;
  for (const char c : digits) {
    const int digit = fs::HexDigit(c);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool KnownKind(const std::string& word) {
  for (const fs::FileSystem* system : fs::FileSystems()) {
    for (const char* kind : system->kinds) {
      if (word == kind) return true;
    }
  }
  return false;
}

}  // namespace

int Run(int argc, char** argv) {
  text::Printer printer(text::PipeForm::kUtf8);
  const cli::Opening opening(printer, kCommand, UsageForms(), argc, argv);
  cli::CommandLine line;
  if (const int ended = opening.Read(&line); ended >= 0) return ended;
  if (line.operands.empty()) return opening.UsageError("give " + VerbList(" or "));
  const Verb* verb = FindVerb(line.operands[0]);
  if (verb == nullptr) {
    return opening.UsageError(text::ShowUtf8(line.operands[0]) + " is none of " + VerbList(", "));
  }
  FsOptions options;
  for (const cli::CommandLine::Given& given : line.given) {
    if (!Takes(*verb, given.id)) {
      return opening.UsageError(std::string(verb->name) + " takes no " + LongName(given.id));
    }
    if (given.id == kImage) options.image = given.image;
    if (given.id == kJson) options.json = true;
    if (given.id == kAll) options.all = true;
    if (given.id == kDirectory) options.folder = given.value;
    if (given.id == kNoClobber) options.noClobber = true;
    if (given.id == kAs) {
      if (given.value.empty()) return opening.UsageError("--as: the name is empty");
      options.as = given.value;
    }
    if (given.id == kForce) options.force = true;
    if (given.id == kRewriteFlagged) options.rewriteFlagged = true;
    if (given.id == kFill) {
      const int byte = ByteOf(given.value);
      if (byte < 0) {
        return opening.UsageError("--fill: " + text::ShowUtf8(given.value) +
                                  " is no byte (0-255, 0x00-0xFF)");
      }
      options.fill = static_cast<uint8_t>(byte);
    }
    if (given.id == kLoad || given.id == kExec) {
      const int32_t address = AddressOf(given.value);
      if (address < 0) {
        return opening.UsageError(std::string(given.id == kLoad ? "--load: " : "--exec: ") +
                                  text::ShowUtf8(given.value) + " is no address (hex, 0-FFFF)");
      }
      (given.id == kLoad ? options.load : options.exec) = address;
    }
    if (given.id == kText) {
      if (!given.value.empty() && given.value != "utf-8") {
        return opening.UsageError("--text=" + text::ShowUtf8(given.value) +
                                  ": only utf-8 is known");
      }
      options.text = true;
      options.utf8 = given.value == "utf-8";
    }
    if (given.id == kReadOnly || given.id == kWritable) {
      const int readOnly = given.id == kReadOnly ? 1 : 0;
      if (options.readOnly >= 0 && options.readOnly != readOnly) {
        return opening.UsageError("--read-only and --writable are one or the other");
      }
      options.readOnly = readOnly;
    }
    if (given.id == kFs) {
      for (const fs::FileSystem* system : fs::FileSystems()) {
        if (given.value == system->name) options.system = system;
      }
      if (options.system == nullptr) {
        std::string names;
        for (const fs::FileSystem* system : fs::FileSystems()) {
          names += (names.empty() ? "" : ", ") + std::string(system->name);
        }
        return opening.UsageError("--fs: " + text::ShowUtf8(given.value) + " is none of " + names);
      }
    }
    if (given.id == kAttr) {
      if (!KnownKind(given.value)) {
        return opening.UsageError("--attr: " + text::ShowUtf8(given.value) + " is none of " +
                                  Kinds());
      }
      options.kind = given.value;
    }
  }
  const std::vector<const char*> args(line.operands.begin() + 1, line.operands.end());
  const std::string name = verb->name;
  Fs fs(printer);
  sys::Status status;
  if (name == "ls") {
    if (args.size() != 1) return opening.UsageError("ls takes one image");
    status = fs.List(args[0], options);
  } else if (name == "cat") {
    if (args.size() < 2) return opening.UsageError("cat takes the image and the names of files");
    status = fs.Cat(args[0], std::vector<const char*>(args.begin() + 1, args.end()), options);
  } else if (name == "mv") {
    if (args.size() != 4) {
      return opening.UsageError(
          "mv takes the image, the new file's name, the file and its new name");
    }
    status = fs.Rename(args[0], args[1], {args[2], args[3]}, options);
  } else if (name == "attr") {
    if (args.size() != 3) {
      return opening.UsageError("attr takes the image, the new file's name and the file");
    }
    if (options.kind.empty() && options.readOnly < 0) {
      return opening.UsageError("attr takes --attr, --read-only or --writable");
    }
    status = fs.SetAttribute(args[0], args[1], {args[2]}, options);
  } else if (name == "get") {
    if (args.empty())
      return opening.UsageError("get takes the image, and the names of files to get");
    status = fs.Get(args[0], std::vector<const char*>(args.begin() + 1, args.end()), options);
  } else {
    if (args.size() < 3) {
      return opening.UsageError(name + " takes the image, the new file's name and the files to " +
                                (name == "put" ? "put" : "remove"));
    }
    if (!options.as.empty() && args.size() != 3)
      return opening.UsageError("--as takes one FILE only");
    const std::vector<const char*> rest(args.begin() + 2, args.end());
    status = name == "put" ? fs.Put(args[0], args[1], rest, options)
                           : fs.Remove(args[0], args[1], rest, options);
  }
  return cli::EndRun(printer, "d88fs", status, fs.Wrote(),
                     fs.Wrote() ? text::ShowUtf8(args[1]) : std::string(), fs.KeptOff());
}

}  // namespace d88fs

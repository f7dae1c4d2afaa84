// One way for every command to read its command line: a table of its options
// (their names, whether they take a value, their help lines), and one of the
// options every command takes (-h, --help, --version, --), from which the
// parser, --help, and the test that holds the completions and the manual
// pages against them all read. Every command takes "--name=value" and
// "--name value" alike.
#ifndef CLI_COMMAND_LINE_H_
#define CLI_COMMAND_LINE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

enum class Takes {
  kNothing,
  kText,          // any text: a folder's name
  kImage,         // an image's number, 0 to 63, as d88info lists them
  kOptionalText,  // "--text" alone, or "--text=utf-8": a value only after "="
};

struct Option {
  int id;            // the command's own name for it
  const char* name;  // its long form: "--directory"
  char letter;       // its short form ('C' for -C), or 0 for none
  Takes takes;
  const char* valueName;  // what the help calls its value ("DIR"); nullptr for none
  const char* help;       // its help, lines joined by '\n'
};

// The options every command takes, which the parser answers itself rather
// than handing them to the command; the help lists them after the command's.
enum CommonId { kHelpOption, kVersionOption, kOptionsEnd };
inline constexpr Option kCommonOptions[] = {
    {kHelpOption, "--help", 'h', Takes::kNothing, nullptr, "show this text"},
    {kVersionOption, "--version", 0, Takes::kNothing, nullptr, "show the version"},
    {kOptionsEnd, "--", 0, Takes::kNothing, nullptr,
     "the arguments after it are names, even if they start with -"},
};
inline constexpr int kCommonOptionCount = sizeof kCommonOptions / sizeof kCommonOptions[0];

// What a command line holds, read against a table.
struct CommandLine {
  struct Given {
    int id;
    std::string value;  // "" for an option that takes none
    int32_t image;      // the number, for Takes::kImage
  };
  std::vector<Given> given;           // in the order given
  std::vector<const char*> operands;  // the arguments that are no options, in order
  bool help = false, version = false;
};

enum class Problem {
  kNone,
  kUnknownOption,  // `what` is the argument
  kMissingValue,   // `what` is the option as given
  kNoImageNumber,  // `what` is the value given
};

struct ReadResult {
  Problem problem = Problem::kNone;
  std::string what;
  bool ok() const { return problem == Problem::kNone; }
};

// What `result`'s problem is, in the English of d88info and d88put, with
// `shown` (its `what` as the command shows a name) in it: "unknown option
// --x", "option -C needs a value", "--image: x is no image number (0-63)".
std::string Words(const ReadResult& result, const std::string& shown);

// Reads argv[1] to argv[argc - 1] against the `count` options of `table`
// and kCommonOptions. Options may stand anywhere before "--"; a lone "-" is
// an operand. On a problem, *line holds what was read up to it.
ReadResult Read(const Option* table, int count, int argc, char** argv, CommandLine* line);

// The help lines for the options of `table` and then kCommonOptions, each
// option's names in a column of their own.
std::string Help(const Option* table, int count);

// The option of kCommonOptions that `arg` is, exactly as written ("-h",
// "--help"), or nullptr.
const Option* FindCommon(const char* arg);

// A number as --image takes it: decimal digits, 0 to 63; -1 for anything else.
int32_t ImageNumber(const char* text);

}  // namespace cli

#endif  // CLI_COMMAND_LINE_H_

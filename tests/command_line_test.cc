// The one command line: every form of an option read alike, the same words
// from every command for the same mistake, and the completions and manual
// pages naming every option of the tables that the commands read.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "d88conv/options.h"
#include "d88cut/options.h"
#include "d88fs/options.h"
#include "d88info/options.h"
#include "d88put/options.h"
#include "disks/known_disks.h"
#include "testing/image_builder.h"
#include "testing/run_tool.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;

// Reads `args` as d88put's command line; *line points into `args`, which
// must outlive it.
cli::ReadResult ReadPut(std::vector<std::string>& args, cli::CommandLine* line) {
  args.insert(args.begin(), "d88put");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return cli::Read(d88put::kOptions, d88put::kOptionCount, static_cast<int>(argv.size()),
                   argv.data(), line);
}

TEST(CommandLineTest, EveryFormOfAnOptionReadsAlike) {
  const struct {
    std::vector<std::string> args;
    cli::Problem problem;
    std::string what;
    // The options read, "id=value" each, then "|" and the operands, then
    // " +help" and " +version" where those were asked for.
    std::string read;
  } cases[] = {
      {{"--image", "3", "a"}, cli::Problem::kNone, "", "1=3 |a"},
      {{"--image=3", "a"}, cli::Problem::kNone, "", "1=3 |a"},
      {{"-C", "dir", "--directory=d2", "a"}, cli::Problem::kNone, "", "0=dir 0=d2 |a"},
      {{"a", "-v", "b", "--dry-run"}, cli::Problem::kNone, "", "3= 2= |a b"},
      {{"--", "-v", "-"}, cli::Problem::kNone, "", "|-v -"},
      {{"--image", "63"}, cli::Problem::kNone, "", "1=63 |"},
      {{"--image", "64"}, cli::Problem::kNoImageNumber, "64", ""},
      {{"--image", "x"}, cli::Problem::kNoImageNumber, "x", ""},
      {{"--image", "-1"}, cli::Problem::kNoImageNumber, "-1", ""},
      {{"--image", "1e1"}, cli::Problem::kNoImageNumber, "1e1", ""},
      {{"--image", ""}, cli::Problem::kNoImageNumber, "", ""},
      {{"--image", "+1"}, cli::Problem::kNoImageNumber, "+1", ""},
      {{"--image", "2147483648"}, cli::Problem::kNoImageNumber, "2147483648", ""},
      {{"--image="}, cli::Problem::kNoImageNumber, "", ""},
      {{"a", "b", "-C"}, cli::Problem::kMissingValue, "-C", ""},
      {{"--image"}, cli::Problem::kMissingValue, "--image", ""},
      {{"--dry-run=yes"}, cli::Problem::kUnknownOption, "--dry-run=yes", ""},
      {{"--dry"}, cli::Problem::kUnknownOption, "--dry", ""},
      {{"-Cdir"}, cli::Problem::kUnknownOption, "-Cdir", ""},
      // The options every command takes, from their own table.
      {{"-h", "a"}, cli::Problem::kNone, "", "|a +help"},
      {{"a", "--help"}, cli::Problem::kNone, "", "|a +help"},
      {{"--version", "-v"}, cli::Problem::kNone, "", "3= | +version"},
      {{"--", "--help", "--version", "--"}, cli::Problem::kNone, "", "|--help --version --"},
      {{"--help=yes"}, cli::Problem::kUnknownOption, "--help=yes", ""},
      {{"--version=1"}, cli::Problem::kUnknownOption, "--version=1", ""},
      {{"--vers"}, cli::Problem::kUnknownOption, "--vers", ""},
      {{"-hv"}, cli::Problem::kUnknownOption, "-hv", ""},
      {{"---"}, cli::Problem::kUnknownOption, "---", ""},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    SCOPED_TRACE(shown);
    cli::CommandLine line;
    std::vector<std::string> args = c.args;
    const cli::ReadResult result = ReadPut(args, &line);
    EXPECT_EQ(result.problem, c.problem);
    EXPECT_EQ(result.what, c.what);
    if (c.problem != cli::Problem::kNone) continue;
    std::string read;
    for (const cli::CommandLine::Given& given : line.given) {
      read += std::to_string(given.id) + "=" + given.value + " ";
    }
    read += "|";
    for (size_t i = 0; i < line.operands.size(); ++i) {
      if (i > 0) read += ' ';
      read += line.operands[i];
    }
    if (line.help) read += " +help";
    if (line.version) read += " +version";
    EXPECT_EQ(read, c.read);
  }
}

// d88cut's one-argument form rests on it: only those exact words are an
// option there, anything else the image.
TEST(CommandLineTest, FindCommonTakesAnArgumentOnlyAsWritten) {
  const struct {
    const char* arg;
    bool help, version;
  } cases[] = {
      {"-h", true, false},      {"--help", true, false}, {"--version", false, true},
      {"--", false, false},     {"-", false, false},     {"--help=1", false, false},
      {"--vers", false, false}, {"-hv", false, false},   {"-C", false, false},
      {"h", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const cli::Option* common = cli::FindCommon(c.arg);
    EXPECT_EQ(common != nullptr && common->id == cli::kHelpOption, c.help);
    EXPECT_EQ(common != nullptr && common->id == cli::kVersionOption, c.version);
  }
}

TEST(CommandLineTest, TheHelpListsTheCommonOptionsAfterTheCommandsOwn) {
  const std::string common =
      "  -h, --help           show this text\n"
      "  --version            show the version\n"
      "  --                   the arguments after it are names, even if they start with -\n";
  EXPECT_EQ(cli::Help(nullptr, 0), common);
  const std::string help = cli::Help(d88info::kOptions, d88info::kOptionCount);
  ASSERT_GE(help.size(), common.size());
  EXPECT_EQ(help.substr(help.size() - common.size()), common);
  EXPECT_EQ(help.find("  --tracks "), 0u);
}

TEST(CommandLineTest, EveryCommandSaysTheSameOfTheSameMistake) {
  ScratchDir work;
  WriteFile(work.path() / "a.d88", ReadFile(D88CUT_SAMPLE));
  // d88cut says it in Japanese, in Shift-JIS to a file.
  const std::string notNumber =
      " \x82\xCD\x83"
      "C\x83\x81\x81[\x83W\x94\xD4\x8D\x86 (0-63) \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9"
      "\x82\xF1.";
  const struct {
    fs::path program;
    std::vector<std::string> args;
    int status;
    std::string err;  // how standard error starts
  } cases[] = {
      {ToolPath(), {"--image", "99", "a.d88"}, 1, Line("--image: 99" + notNumber)},
      {PutPath(),
       {"--image", "99", "a.d88", "b.d88"},
       1,
       "d88put: --image: 99 is no image number (0-63)"},
      {ToolPath(), {"--image", "x", "a.d88"}, 1, Line("--image: x" + notNumber)},
      {PutPath(),
       {"--image=x", "a.d88", "b.d88"},
       1,
       "d88put: --image: x is no image number (0-63)"},
      {InfoPath(), {"--tracks=1", "a.d88"}, 1, "d88info: unknown option --tracks=1"},
      {PutPath(), {"a.d88", "b.d88", "-C"}, 1, "d88put: option -C needs a value"},
      {FsPath(), {"ls", "--image=x", "a.d88"}, 1, "d88fs: --image: x is no image number (0-63)"},
      {FsPath(), {"ls", "--json=1", "a.d88"}, 1, "d88fs: unknown option --json=1"},
      {InfoPath(), {"-h"}, 0, ""},
      {PutPath(), {"-h"}, 0, ""},
      {FsPath(), {"-h"}, 0, ""},
      // An image's number that the file does not hold is no usage error.
      {ToolPath(), {"--image=5", "a.d88"}, 1, "\x83"},
      {PutPath(), {"--image=5", "a.d88", "b.d88"}, 1, "d88put: a.d88 has no image 5 (it holds "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.filename().string() + " " + c.args[0]);
    std::vector<std::string> argv = {c.program.filename().string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    if (c.program == PutPath()) WriteFile(work.path() / "PROG", Bytes(3, 'x'));
    const ToolResult result = RunProgram(c.program, argv, work.path());
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(work.path() / "b.d88"));
  }
}

TEST(CommandLineTest, EveryCommandAnswersTheCommonOptionsAlike) {
  ScratchDir work;
  const ToolResult cutVersion = RunProgram(ToolPath(), {"d88cut", "--version"}, work.path());
  ASSERT_EQ(cutVersion.status, 0);
  ASSERT_EQ(cutVersion.out.rfind("d88cut ", 0), 0u) << cutVersion.out;
  const std::string afterName = cutVersion.out.substr(std::string("d88cut").size());
  const struct {
    fs::path program;
    const char* name;
  } commands[] = {
      {ToolPath(), "d88cut"},
      {InfoPath(), "d88info"},
      {PutPath(), "d88put"},
      {FsPath(), "d88fs"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    const auto run = [&](const std::vector<std::string>& args) {
      std::vector<std::string> argv = {command.name};
      argv.insert(argv.end(), args.begin(), args.end());
      return RunProgram(command.program, argv, work.path());
    };
    // The version line is d88cut's with the command's name.
    const ToolResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(command.name + afterName, version.out);
    EXPECT_EQ(version.err, "");
    // -h is --help, and the help lists the common options.
    const ToolResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(run({"-h"}).out, help.out);
    for (const cli::Option& option : cli::kCommonOptions) {
      EXPECT_NE(help.out.find(std::string(" ") + option.name + " "), std::string::npos)
          << option.name << " is not in the help";
    }
  }
}

TEST(CommandLineTest, TheHelpOfD88cutNamesEveryFileOfTheDiskTable) {
  ScratchDir work;
  const ToolResult help = RunProgram(ToolPath(), {"d88cut", "--help"}, work.path());
  ASSERT_EQ(help.status, 0);
  // The help names runs of numbered files as "SASURAI1 to SASURAI15".
  std::string text;
  for (const char c : help.out) text += c == '\n' || c == '\r' ? ' ' : c;
  const auto named = [&](const std::string& name) {
    if (text.find(name + ",") != std::string::npos || text.find(name + " ") != std::string::npos) {
      return true;
    }
    const size_t digits = name.find_first_of("0123456789");
    if (digits == std::string::npos) return false;
    const std::string stem = name.substr(0, digits);
    const int number = std::stoi(name.substr(digits));
    for (size_t at = text.find(stem + "1 to " + stem); at != std::string::npos;
         at = text.find(stem + "1 to " + stem, at + 1)) {
      const int last = std::atoi(text.c_str() + at + 2 * stem.size() + 5);
      if (number >= 1 && number <= last) return true;
    }
    return false;
  };
  for (const disks::KnownDisk& disk : disks::kKnownDisks) {
    for (const disks::CutEntry* entry = disk.files; entry != nullptr && entry->size != 0; ++entry) {
      EXPECT_TRUE(named(entry->name)) << entry->name << " is not in d88cut --help";
    }
  }
}

// `name` as a manual page writes it: each "-" as "\\-".
std::string InRoff(const std::string& name) {
  std::string roff;
  for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

// Whether `text` holds `name` as a name of its own: not the start of a
// longer one ("--image" in "--images", "--" in "--help", "-n" in "-nx").
bool Names(const std::string& text, const std::string& name) {
  const auto inName = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '\\';
  };
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !inName(text[at - 1])) && (end == text.size() || !inName(text[end]))) {
      return true;
    }
  }
  return false;
}

TEST(CommandLineTest, TheCompletionsAndManualPagesNameEveryOption) {
  const fs::path source = D88CUT_SOURCE_DIR;
  const std::string bash = ReadText(source / "completion" / "d88cut.bash");
  const std::string zsh = ReadText(source / "completion" / "_d88cut");
  const struct {
    const char* command;
    const cli::Option* options;
    int count;
  } commands[] = {
      {"d88cut", d88cut::kOptions, d88cut::kOptionCount},
      {"d88info", d88info::kOptions, d88info::kOptionCount},
      {"d88put", d88put::kOptions, d88put::kOptionCount},
      {"d88fs", d88fs::kOptions, d88fs::kOptionCount},
      {"d88conv", d88conv::kOptions, d88conv::kOptionCount},
  };
  for (const auto& command : commands) {
    const std::string manual = ReadText(source / "man" / (std::string(command.command) + ".1.in"));
    // Each command's part of the completions, from its name to the next's.
    const auto part = [&](const std::string& text, const std::string& start) {
      const size_t at = text.find(start);
      return at == std::string::npos ? std::string() : text.substr(at, text.find(";;", at) - at);
    };
    const bool info = command.command == std::string("d88info");  // the completions' last case
    const std::string bashPart =
        part(bash, info ? "*) options" : std::string(command.command) + ")");
    const std::string zshPart =
        part(zsh, info ? "  *)" : std::string("  ") + command.command + ")");
    // The command's own options, then the ones every command takes.
    std::vector<const cli::Option*> options;
    for (int i = 0; i < command.count; ++i) options.push_back(&command.options[i]);
    for (const cli::Option& option : cli::kCommonOptions) options.push_back(&option);
    for (const cli::Option* option : options) {
      std::vector<std::string> names = {option->name};
      if (option->letter != 0) names.push_back(std::string("-") + option->letter);
      for (const std::string& name : names) {
        SCOPED_TRACE(std::string(command.command) + " " + name);
        EXPECT_TRUE(Names(manual, InRoff(name))) << "not in the manual page";
        EXPECT_TRUE(Names(bashPart, name)) << "not in the bash completion";
        // zsh's _arguments offers no "--"; told -S, it takes one as the end
        // of the options, as the commands do.
        EXPECT_TRUE(Names(zshPart, name == "--" ? "-S" : name)) << "not in the zsh completion";
      }
    }
  }
}

// The part of `text` from `start` to the ")" that closes the "(" that
// `start` ends with; the brackets within quotes are none.
std::string Bracketed(const std::string& text, const std::string& start) {
  const size_t at = text.find(start);
  if (at == std::string::npos) return std::string();
  int depth = 0;
  char quote = 0;
  for (size_t i = at + start.size() - 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return text.substr(at, i + 1 - at);
    }
  }
  return std::string();
}

TEST(CommandLineTest, TheCompletionsOfd88fsOfferEachVerbItsOwnOptions) {
  const fs::path source = D88CUT_SOURCE_DIR;
  const std::string bash = ReadText(source / "completion" / "d88cut.bash");
  const std::string zsh = ReadText(source / "completion" / "_d88cut");
  for (const d88fs::Verb& verb : d88fs::kVerbs) {
    // bash's line for the verb, 'NAME:OPERANDS:OPTIONS'; zsh's verb_NAME.
    std::string line = "'";
    line += verb.name;
    line += ':';
    const size_t at = bash.find(line);
    const std::string bashPart =
        at == std::string::npos ? std::string() : bash.substr(at, bash.find('\'', at + 1) - at);
    const std::string zshPart = Bracketed(zsh, "verb_" + std::string(verb.name) + "=(");
    EXPECT_FALSE(bashPart.empty()) << verb.name << " has no line in the bash completion";
    EXPECT_FALSE(zshPart.empty()) << verb.name << " has no verb_" << verb.name << " in zsh's";
    for (const cli::Option& option : d88fs::kOptions) {
      const bool takes =
          std::find(verb.takes, verb.takes + verb.count, option.id) != verb.takes + verb.count;
      std::vector<std::string> names = {option.name};
      if (option.letter != 0) names.push_back(std::string("-") + option.letter);
      for (const std::string& name : names) {
        SCOPED_TRACE(std::string("d88fs ") + verb.name + " " + name);
        EXPECT_EQ(Names(bashPart, name), takes) << "in the bash completion";
        EXPECT_EQ(Names(zshPart, name), takes) << "in the zsh completion";
      }
    }
  }
}

// Each manual page points, under SEE ALSO, to the pages of the other
// commands.
TEST(CommandLineTest, EveryManualPageSeesTheOtherCommands) {
  const fs::path source = D88CUT_SOURCE_DIR;
  const char* const commands[] = {"d88cut", "d88info", "d88put", "d88fs"};
  for (const char* command : commands) {
    const std::string manual = ReadText(source / "man" / (std::string(command) + ".1.in"));
    const size_t at = manual.find(".SH SEE ALSO\n");
    ASSERT_NE(at, std::string::npos) << command << "(1) has no SEE ALSO";
    const std::string seeAlso = manual.substr(at, manual.find(".SH ", at + 1) - at);
    for (const char* other : commands) {
      if (std::string(other) == command) continue;
      EXPECT_NE(seeAlso.find(std::string("\n.BR ") + other + " (1)"), std::string::npos)
          << command << "(1)'s SEE ALSO does not name " << other << "(1)";
    }
  }
}

}  // namespace
}  // namespace d88test

// What d88info, d88put and d88fs answer to --help and --version, in one way,
// and the name their usage line gives them.
#ifndef CLI_ANSWERS_H_
#define CLI_ANSWERS_H_

#include <string>

#include "cli/command_line.h"
#include "text/printer.h"

namespace cli {

// The program's name as its usage line shows it: argv[0], shown safely, or
// `command` where the system gave none.
std::string ProgramName(int argc, char** argv, const char* command);

// Where `line` asks for --help or --version, writes `help` (the command's
// whole help text) or `command`'s version, copyright and licence, and
// returns the exit status: 0, or 1 where the text was lost. -1 where `line`
// asks for neither.
int AnswerHelpOrVersion(text::Printer& printer, const CommandLine& line, const char* command,
                        const std::string& help);

}  // namespace cli

#endif  // CLI_ANSWERS_H_

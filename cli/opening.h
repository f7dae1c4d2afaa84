// The start of every command's run, the same for each: the broken-pipe
// setting, the program's name and usage lines, the command line read against
// the command's options and the common ones, and the answers to a usage
// error, --help and --version. A command's Run then does only its own work.
#ifndef CLI_OPENING_H_
#define CLI_OPENING_H_

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "text/printer.h"

namespace cli {

// What the start of a run needs of a command.
struct Command {
  const char* name;       // "d88put": its version line and its English messages name it so
  const Option* options;  // its own options; kCommonOptions come with them
  int count;
  const char* about;   // --help's text before the option lines, after any usage lines
  const char* status;  // --help's text after the option lines: what the exit status says
};

class Opening {
 public:
  // Ignores SIGPIPE where the platform has it, so that a reader that goes
  // away (`| head`) costs the lines it would have read, not the rest of the
  // run. `forms` are the usage lines after the program's name ("[--json]
  // FILE..."); none for a command that words its usage itself. `of` must
  // outlive the opening.
  Opening(text::Printer& lines, const Command& of, const std::vector<std::string>& forms, int argc,
          char** argv);

  // argv[0] as the system gave it, or the command's name where it gave none.
  const char* Invoked() const { return invoked; }
  // "Usage: PROGRAM FORM\n", then "       PROGRAM FORM\n" for each further
  // form, with Invoked() shown safely as PROGRAM; "" for no forms.
  const std::string& Usage() const { return usage; }

  // Reads the command line into *line. A problem with it is a usage error
  // (UsageError, in English); -h, --help and --version are answered. Returns
  // the exit status the run ends with there, or -1 where it goes on.
  int Read(CommandLine* line) const;

  // Writes "NAME: what" and the usage lines to standard error; returns 1.
  int UsageError(const std::string& what) const;

  // Where `line` asks for --help or --version, writes the help (the usage
  // lines, the command's about, its option lines and its status) or the
  // version, copyright and licence, and returns 0, or 1 where the text was
  // lost; -1 where `line` asks for neither.
  int Answer(const CommandLine& line) const;

 private:
  text::Printer& printer;
  const Command& command;
  int argCount;
  char** args;
  const char* invoked;
  std::string usage;
};

}  // namespace cli

#endif  // CLI_OPENING_H_

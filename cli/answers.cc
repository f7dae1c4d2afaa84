#include "cli/answers.h"

#include "cli/exit_status.h"
#include "text/console.h"

namespace cli {

std::string ProgramName(int argc, char** argv, const char* command) {
  const bool named = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0';
  return text::ShowUtf8(named ? argv[0] : command);
}

int AnswerHelpOrVersion(text::Printer& printer, const CommandLine& line, const char* command,
                        const std::string& help) {
  if (line.help) {
    printer.OutText(help);
  } else if (line.version) {
    printer.OutText(std::string(command) + " " + D88CUT_VERSION +
                    "\nCopyright (c) 2026 the d88cut authors\nLicense: MIT\n");
  } else {
    return -1;
  }
  return printer.Finish() == 0 ? kExitSuccess : kExitRefused;
}

}  // namespace cli

#include "cli/opening.h"

#include <csignal>

#include "cli/exit_status.h"
#include "text/console.h"

namespace cli {

Opening::Opening(text::Printer& lines, const Command& of, const std::vector<std::string>& forms,
                 int argc, char** argv)
    : printer(lines), command(of), argCount(argc), args(argv) {
#ifdef SIGPIPE
  // Set at every run, not once a process: a run starts afresh, whatever a
  // host that runs the commands in process did to the signal in between.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const bool named = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0';
  invoked = named ? argv[0] : command.name;
  const std::string program = text::ShowUtf8(invoked);
  for (const std::string& form : forms) {
    usage += (usage.empty() ? "Usage: " : "       ") + program + " " + form + "\n";
  }
}

int Opening::Read(CommandLine* line) const {
  const ReadResult read = cli::Read(command.options, command.count, argCount, args, line);
  if (!read.ok()) return UsageError(Words(read, text::ShowUtf8(read.what)));
  return Answer(*line);
}

int Opening::UsageError(const std::string& what) const {
  printer.ErrText(std::string(command.name) + ": " + what + "\n" + usage);
  // Ended as every run ends, so that a host that runs the commands in
  // process (the page) starts the next one with standard output clean.
  printer.Finish();
  return kExitRefused;
}

int Opening::Answer(const CommandLine& line) const {
  if (line.help) {
    printer.OutText(usage + command.about + Help(command.options, command.count) + "\n" +
                    command.status);
  } else if (line.version) {
    printer.OutText(std::string(command.name) + " " + D88CUT_VERSION +
                    "\nCopyright (c) 2026 the d88cut authors\nLicense: MIT\n");
  } else {
    return -1;
  }
  return printer.Finish() == 0 ? kExitSuccess : kExitRefused;
}

}  // namespace cli

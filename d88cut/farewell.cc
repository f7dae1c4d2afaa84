#include "d88cut/farewell.h"

#include <string>

#include "sys/console.h"

namespace d88cut {

Farewell FarewellFor(int consoleProcesses, int argc) {
  if (consoleProcesses != 1) return Farewell::kNone;
  return argc == 2 ? Farewell::kWhereTheFilesAre : Farewell::kHowToUse;
}

void SayFarewell(int argc) {
  const Farewell farewell = FarewellFor(sys::ConsoleProcessCount(), argc);
  if (farewell == Farewell::kNone) return;
  std::string text;
  if (farewell == Farewell::kWhereTheFilesAre) {
    text = "\nThe files were written to the folder " + sys::CurrentDirectory() + "\n";
  } else {
    text =
        "\nd88cut cuts the data files of the system disk and the Excite disk out of a D88\n"
        "disk image. Drop a D88 file on d88cut.exe, or run it from a Command Prompt:\n"
        "  d88cut IMAGE.d88\n"
        "The files are written into the current folder.\n";
  }
  sys::ShowAndWaitForEnter(text + "\nPress Enter to close this window.\n");
}

}  // namespace d88cut

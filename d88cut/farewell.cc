/*
 * Chooses and shows the closing words of a run that has its console window to itself. SayFarewell
 * asks FarewellFor which case applies, has FarewellText word it, then shows the text and waits for
 * Enter. With kNone it returns before any text is built.
 */
#include "d88cut/farewell.h"

#include "sys/console.h"
#include "text/console.h"

namespace d88cut {

Farewell FarewellFor(int consoleProcesses, int argc, int status, const Summary& summary) {
  if (consoleProcesses != 1) return Farewell::kNone;
  if (argc != 2) return Farewell::kHowToUse;
  // Tested before the status, so a run that wrote 3 files and ended with status 2 still says where
  // they are.
  if (summary.filesWritten > 0) return Farewell::kWhereTheFilesAre;
  // Tested before disksCut, since a run that opened no image has cut no disk either and would get
  // kNoKnownDisk.
  if (status == 1) return Farewell::kNotOpened;
  return summary.disksCut == 0 ? Farewell::kNoKnownDisk : Farewell::kNothingCut;
}

std::string FarewellText(Farewell farewell, const std::string& image, const std::string& folder,
                         const Summary& summary) {
  const std::string name = text::ShowUtf8(image);
  switch (farewell) {
    case Farewell::kNone:
      return "";
    case Farewell::kWhereTheFilesAre: {
      // Appended piece by piece: GCC 12 takes "..." + a temporary string for
      // an overlapping copy when it optimises (a false -Wrestrict).
      std::string said = "\n";
      said += std::to_string(summary.filesWritten);
      // A count of 1 gives "1 file was", and 3 gives "3 files were".
      said += summary.filesWritten == 1 ? " file was" : " files were";
      return said + " written to the folder " + text::ShowUtf8(folder) + "\n";
    }
    case Farewell::kNotOpened:
      return "\n" + name + " could not be opened: nothing was cut.\n";
    case Farewell::kNoKnownDisk:
      return "\nNo known disk in " + name + ": nothing was cut.\n";
    case Farewell::kNothingCut:
      return "\nNo file of " + name + " could be written: the lines above say why.\n";
    case Farewell::kHowToUse:
      break;
  }
  return "\nd88cut cuts the data files of the system disk and the Excite disk out of a D88\n"
         "disk image. Drop a D88 file on d88cut.exe, or run it from a Command Prompt:\n"
         "  d88cut IMAGE.d88\n"
         "The files are written into the current folder.\n";
}

void SayFarewell(int argc, char** argv, int status, const Summary& summary) {
  const Farewell farewell = FarewellFor(sys::ConsoleProcessCount(), argc, status, summary);
  if (farewell == Farewell::kNone) return;
  // argv[1] is read only when there is exactly one argument. Any other count has led to kHowToUse,
  // whose words name no image.
  const std::string text =
      FarewellText(farewell, argc == 2 ? argv[1] : "", sys::CurrentDirectory(), summary);
  sys::ShowAndWaitForEnter(text + "\nPress Enter to close this window.\n");
}

}  // namespace d88cut

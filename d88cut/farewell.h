// d88cut started from Explorer (a double-click, or an image dropped on it)
// runs in a console window of its own, which closes the moment it exits:
// before that it says what happened, or how to use it, and waits.
#ifndef D88CUT_FAREWELL_H_
#define D88CUT_FAREWELL_H_

#include <string>

#include "d88cut/run.h"

namespace d88cut {

enum class Farewell {
  kNone,              // a Command Prompt, a pipe or a script: nothing waits
  kWhereTheFilesAre,  // files were cut
  kNotOpened,         // the file dropped could not be opened
  kNoKnownDisk,       // it holds no disk that d88cut cuts
  kNothingCut,        // it holds one, but no file could be written
  kHowToUse,          // no image was given, or more than one
};

// What to say, from the number of processes that share the console (0 with
// none; 1 when it is d88cut's alone), the argument count the run had, its
// status and what it did.
Farewell FarewellFor(int consoleProcesses, int argc, int status, const Summary& summary);

// The words for `farewell`, of the image `image` (as given) whose files went
// into the folder `folder`.
std::string FarewellText(Farewell farewell, const std::string& image, const std::string& folder,
                         const Summary& summary);

// On Windows, when the console is d88cut's alone, says what FarewellFor
// calls for and waits for Enter. Elsewhere it does nothing.
void SayFarewell(int argc, char** argv, int status, const Summary& summary);

}  // namespace d88cut

#endif  // D88CUT_FAREWELL_H_

// d88cut started from Explorer (a double-click, or an image dropped on it)
// runs in a console window of its own, which closes the moment it exits:
// before that it says where the files went, or how to use it, and waits.
#ifndef D88CUT_FAREWELL_H_
#define D88CUT_FAREWELL_H_

namespace d88cut {

enum class Farewell {
  kNone,              // a Command Prompt, a pipe or a script: nothing waits
  kWhereTheFilesAre,  // an image was given
  kHowToUse,          // none was, or more than one
};

// What to say, from the number of processes that share the console (0 with
// none; 1 when it is d88cut's alone) and the argument count the run had.
Farewell FarewellFor(int consoleProcesses, int argc);

// On Windows, when the console is d88cut's alone, says what FarewellFor
// calls for and waits for Enter. Elsewhere it does nothing.
void SayFarewell(int argc);

}  // namespace d88cut

#endif  // D88CUT_FAREWELL_H_

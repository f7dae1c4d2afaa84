#include "d88conv/run.h"
#include "sys/console.h"
#include "sys/entry.h"

int CommandMain(int argc, char** argv) {
  const int status = d88conv::Run(argc, argv);
  // Started from Explorer, its window would close before anyone read it.
  if (sys::ConsoleProcessCount() == 1)
    sys::ShowAndWaitForEnter("\nPress Enter to close this window.\n");
  return status;
}

#include <cstdio>
#include <cstdlib>

#include "d88cut/farewell.h"
#include "d88cut/run.h"
#include "sys/entry.h"

int CommandMain(int argc, char** argv) {
  d88cut::Summary summary;
  const int status = d88cut::Run(argc, argv, &summary);
  d88cut::SayFarewell(argc, argv, status, summary);
  // The run has written out what it printed and said what it lost: what is
  // left open, the image, the process's end closes.
  std::fflush(nullptr);
  std::_Exit(status);
}

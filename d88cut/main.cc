#include "d88cut/farewell.h"
#include "d88cut/run.h"
#include "sys/entry.h"

int CommandMain(int argc, char** argv) {
  const int status = d88cut::Run(argc, argv);
  d88cut::SayFarewell(argc);
  return status;
}

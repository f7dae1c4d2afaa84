#include "d88put/run.h"
#include "sys/entry.h"

int CommandMain(int argc, char** argv) { return d88put::Run(argc, argv); }

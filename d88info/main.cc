#include "d88info/run.h"
#include "sys/entry.h"

int CommandMain(int argc, char** argv) { return d88info::Finish(d88info::Run(argc, argv)); }

#include "d88info/run.h"

int main(int argc, char** argv) { return d88info::Run(argc, argv); }

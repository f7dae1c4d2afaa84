#include "tool/d88cut.h"

int main(int argc, char** argv) { return d88cut::Run(argc, argv); }

#include "d88/file_name.h"
#include "d88cut/farewell.h"
#include "d88cut/run.h"

#ifdef _WIN32
// Windows hands the command line over as wide strings; taken as UTF-8, a file
// name in any script reaches the system whole, whatever its code page.
int wmain(int argc, wchar_t** argv) {
  const int status = d88::RunWithUtf8Arguments(argc, argv, d88cut::Run);
  d88cut::SayFarewell(argc);
  return status;
}
#else
int main(int argc, char** argv) { return d88cut::Run(argc, argv); }
#endif

#include "d88/file_name.h"
#include "d88info/run.h"

#ifdef _WIN32
// Windows hands the command line over as wide strings; taken as UTF-8, a file
// name in any script reaches the system whole, whatever its code page.
int wmain(int argc, wchar_t** argv) {
  return d88info::Finish(d88::RunWithUtf8Arguments(argc, argv, d88info::Run));
}
#else
int main(int argc, char** argv) { return d88info::Finish(d88info::Run(argc, argv)); }
#endif

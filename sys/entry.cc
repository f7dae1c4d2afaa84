#include "sys/entry.h"

#include "sys/streams.h"

#ifdef _WIN32
#include <string>
#include <vector>

#include "sys/wide_names.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(sys::Utf8Of(argv[i]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  sys::SecureStandardStreams();
  return CommandMain(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  sys::SecureStandardStreams();
  return CommandMain(argc, argv);
}
#endif

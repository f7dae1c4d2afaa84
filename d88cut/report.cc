#include "d88cut/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "d88cut/messages.h"
#include "d88cut/run_state.h"

namespace d88cut {

void Report(const char* format, ...) {
  std::fflush(stdout);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

void ReportReadError() {
  static bool reported = false;
  if (reported || image.GetError() == 0) return;
  reported = true;
  Report(kReadFailedMessage, std::strerror(image.GetError()));
}

}  // namespace d88cut

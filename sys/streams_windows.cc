#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "sys/streams.h"

namespace sys {
namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

void SecureStandardStreams() {
  // Windows hands out no small numbers for new files: nothing can land on
  // a missing standard stream, which the C runtime marks as no descriptor.
  closedAtStart[0] = _fileno(stdin) < 0 || _get_osfhandle(0) == -2;
  closedAtStart[1] = _fileno(stdout) < 0 || _get_osfhandle(1) == -2;
  closedAtStart[2] = _fileno(stderr) < 0 || _get_osfhandle(2) == -2;
}

bool WasClosedAtStart(int fd) { return fd >= 0 && fd < 3 && closedAtStart[fd]; }

}  // namespace sys

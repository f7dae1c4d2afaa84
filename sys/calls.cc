#include "sys/calls.h"

#include <cerrno>

namespace sys {
namespace {

CallPlan callPlan = nullptr;

}  // namespace

void SetCallPlan(CallPlan plan) { callPlan = plan; }

int Planned(Call call) {
  const int error = callPlan != nullptr ? callPlan(call) : 0;
  if (error != 0) errno = error;
  return error;
}

}  // namespace sys

// Times two commands as whole processes in alternation, so that the noise of
// a shared machine falls on both alike, and prints the medians and the
// median of the per-pair ratios.
//
//   paired_runs RUNS COMMAND_A... -- COMMAND_B...
//
// Both run in the current directory with standard output and error sent to
// /dev/null.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Runs `argv` to its end and returns the wall time in microseconds.
double TimeRun(char** argv) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "paired_runs: %s did not run\n", argv[0]);
    std::exit(1);
  }
  return std::chrono::duration<double, std::micro>(end - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int split = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) split = i;
  }
  if (argc < 5 || split <= 2 || split == argc - 1) {
    std::fprintf(stderr, "usage: %s RUNS COMMAND_A... -- COMMAND_B...\n", argv[0]);
    return 1;
  }
  const int runs = std::atoi(argv[1]);
  argv[split] = nullptr;
  char** a = argv + 2;
  char** b = argv + split + 1;

  std::vector<double> timesA, timesB, ratios;
  for (int i = 0; i < runs; ++i) {
    // Alternate which goes first, so that neither always follows the other.
    double ta = 0, tb = 0;
    if (i % 2 == 0) {
      ta = TimeRun(a);
      tb = TimeRun(b);
    } else {
      tb = TimeRun(b);
      ta = TimeRun(a);
    }
    timesA.push_back(ta);
    timesB.push_back(tb);
    ratios.push_back(ta / tb);
  }
  std::printf("runs: %d pairs\n", runs);
  std::printf("median A: %.0f us  (%s)\n", Median(timesA), a[0]);
  std::printf("median B: %.0f us  (%s)\n", Median(timesB), b[0]);
  std::printf("median of A/B per pair: %.3f\n", Median(ratios));
  return 0;
}

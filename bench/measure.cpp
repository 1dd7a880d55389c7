// measure FILE PROGRAM [ARGS...]: runs PROGRAM and writes to FILE what the run cost, as
//   wall_us=... user_us=... sys_us=... maxrss_kb=... status=...
// Wall time runs on the monotonic clock from just before the program is spawned to just after it
// has been reaped, so whatever set up the environment around this wrapper (a network namespace,
// a bind-mounted hosts file) is not counted. CPU time and peak resident memory are the kernel's
// own accounting for the child, from wait4. The program's streams are this wrapper's.
//
// Built statically and kept free of the C++ runtime: a spawned child starts out sharing this
// process's memory, so the wrapper's own size is a floor under the peak the child reports.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

long long microseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

long long microseconds(const timeval& t) {
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure FILE PROGRAM [ARGS...]\n");
    return 64;
  }
  const char* report = argv[1];

  timespec started{};
  clock_gettime(CLOCK_MONOTONIC, &started);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ);
  if (spawned != 0) {
    std::fprintf(stderr, "measure: cannot start %s: %s\n", argv[2], std::strerror(spawned));
    return 127;
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("measure: wait4");
      return 127;
    }
  }
  timespec ended{};
  clock_gettime(CLOCK_MONOTONIC, &ended);

  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::FILE* out = std::fopen(report, "w");
  if (out == nullptr) {
    std::perror("measure: report file");
    return 127;
  }
  std::fprintf(out, "wall_us=%lld user_us=%lld sys_us=%lld maxrss_kb=%ld status=%d\n",
               microseconds(ended) - microseconds(started), microseconds(usage.ru_utime),
               microseconds(usage.ru_stime), usage.ru_maxrss, code);
  std::fclose(out);
  return code;
}

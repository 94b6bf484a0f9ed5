// exameval-timed-runs RUNS PROGRAM [ARG...]: starts PROGRAM RUNS times, one
// after another, and prints each run's wall time in milliseconds, from its
// start to its exit, one line a run. Its output goes to /dev/null and its
// environment is this one's. Fails (status 1) when a run cannot start or
// exits with a status other than 0.
//
// bench/run times with this rather than with its own shell: bash forks itself
// to start a program, and the copy-on-write faults of that fork cost some
// tenths of a millisecond on this machine, which is the shell's time, not the
// program's. posix_spawn starts the program without copying this one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

extern char** environ;  // the environment, as POSIX declares it

namespace {

int fail(const char* what, const char* detail) {
  std::fprintf(stderr, "exameval-timed-runs: %s%s\n", what, detail);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: exameval-timed-runs RUNS PROGRAM [ARG...]", "");
  const std::string_view count(argv[1]);
  int runs = 0;
  const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), runs);
  if (error != std::errc() || end != count.data() + count.size() || runs < 1) {
    return fail("RUNS must be a positive integer, not ", argv[1]);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  int status = 0;
  for (int run = 0; run < runs && status == 0; ++run) {
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[2], &actions, nullptr, argv + 2, environ);
    if (spawned != 0) {
      status = fail("cannot start: ", std::strerror(spawned));
      break;
    }
    int waited = 0;
    while (waitpid(child, &waited, 0) < 0) {
      if (errno != EINTR) {
        status = fail("cannot wait: ", std::strerror(errno));
        break;
      }
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (status == 0 && (!WIFEXITED(waited) || WEXITSTATUS(waited) != 0)) {
      status = fail("a run failed: ", argv[2]);
    }
    if (status == 0) std::printf("%.3f\n", took.count());
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

/*
 * Settles the number of threads from the environment, the affinity mask and the cgroup quota.
 * evaluationThreads() gathers the three on its first call and threadsFrom() picks among them; the
 * parsers work on text alone. A setting or quota that is absent or not understood becomes nullopt
 * and drops out of the choice, while an unreadable affinity mask counts as one CPU.
 */
#include "evaluator/thread_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace exameval {

namespace {

// A decimal number that is the whole of text.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first non-digit and reports overflow, so "12x", "max" and a number
  // beyond 64 bits all give nullopt.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::string> fileText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned affinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

// The tightest quota of the process's cgroup and of every cgroup above it.
std::optional<unsigned> quotaCpus() {
  const std::optional<std::string> self = fileText("/proc/self/cgroup");
  if (!self) return std::nullopt;
  std::optional<std::string> path = cgroupPathOf(*self);
  if (!path) return std::nullopt;
  std::optional<unsigned> tightest;
  // For "/a/b" this reads the limits of /a/b, /a and the root, whose path is empty, then stops. A
  // level with no readable file or no quota leaves the minimum as it is.
  for (;;) {
    const std::optional<std::string> cpuMax = fileText("/sys/fs/cgroup" + *path + "/cpu.max");
    const std::optional<unsigned> cpus = cpuMax ? cpusOfCpuMax(*cpuMax) : std::nullopt;
    if (cpus && (!tightest || *cpus < *tightest)) tightest = cpus;
    const std::size_t slash = path->find_last_of('/');
    if (path->empty() || slash == std::string::npos) break;
    path->resize(slash);
  }
  return tightest;
}

}  // namespace

std::optional<unsigned> parseThreadSetting(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Held at kMaxThreads + 1 rather than left early, so a long number cannot overflow and a bad
    // character after it is still found.
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'), kMaxThreads + 1);
  }
  if (value == 0) return std::nullopt;
  return static_cast<unsigned>(std::min<std::uint64_t>(value, kMaxThreads));
}

std::optional<unsigned> cpusOfCpuMax(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> quota = wholeNumber(text.substr(0, blank));
  const std::optional<std::uint64_t> period = wholeNumber(text.substr(blank + 1));
  if (!quota || !period || *period == 0) return std::nullopt;
  // Rounded up: a quota of 1.5 CPUs keeps two threads busy for most of each period.
  const std::uint64_t cpus = std::max<std::uint64_t>((*quota + *period - 1) / *period, 1);
  // A quota of 150000 over 100000 gives 249999 / 100000 = 2 here; a quota of 0 gives 1.
  return static_cast<unsigned>(std::min<std::uint64_t>(cpus, kMaxThreads));
}

std::optional<std::string> cgroupPathOf(std::string_view procSelfCgroup) {
  while (!procSelfCgroup.empty()) {
    const std::size_t end = std::min(procSelfCgroup.find('\n'), procSelfCgroup.size());
    const std::string_view line = procSelfCgroup.substr(0, end);
    // Lines of v1 hierarchies have another prefix and are passed over; substr(3) keeps the leading
    // slash.
    if (line.starts_with("0::/")) {
      std::string_view path = line.substr(3);
      // The root is "/": kept as the empty path, to which "/cpu.max" is appended.
      if (path == "/") path = {};
      return std::string(path);
    }
    procSelfCgroup.remove_prefix(std::min(end + 1, procSelfCgroup.size()));
  }
  return std::nullopt;
}

unsigned threadsFrom(std::optional<unsigned> setting, unsigned affinityCpus,
                     std::optional<unsigned> quotaCpus) {
  // A setting overrides both limits: 16 stays 16 on 8 CPUs, whereas without one, 8 CPUs and a
  // quota of 2 give 2.
  const unsigned threads =
      setting ? *setting : std::min(affinityCpus, quotaCpus.value_or(affinityCpus));
  return std::clamp(threads, 1U, kMaxThreads);
}

unsigned evaluationThreads() {
  // Initialised once even with concurrent callers; later changes to the environment or the quota
  // have no effect.
  static const unsigned threads = [] {
    // Read once, before any thread of ours exists.
    const char* setting = std::getenv("EXAMEVAL_THREADS");  // NOLINT(concurrency-mt-unsafe)
    return threadsFrom(setting != nullptr ? parseThreadSetting(setting) : std::nullopt,
                       affinityCpus(), quotaCpus());
  }();
  return threads;
}

}  // namespace exameval

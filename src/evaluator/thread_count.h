#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace exameval {

// How many threads an evaluation may use: EXAMEVAL_THREADS when it holds a
// count, else the CPUs this process may run on, which are those of its
// affinity mask bounded by the CPU quota of its cgroup (v2). Worked out once
// per process; at least 1 and at most kMaxThreads.
unsigned evaluationThreads();

inline constexpr unsigned kMaxThreads = 256;

// The parts of that policy, apart so that tests can feed them text.

// EXAMEVAL_THREADS: a decimal count from 1 ("1" is the single-threaded run),
// capped at kMaxThreads. nullopt for anything else (empty, 0, signs, blanks,
// other characters), which leaves the default.
std::optional<unsigned> parseThreadSetting(std::string_view text);

// The whole CPUs that a cgroup v2 cpu.max ("QUOTA PERIOD" in microseconds, or
// "max PERIOD") allows: the quota over the period rounded up, at least 1.
// nullopt when there is no quota or the text is not of that form.
std::optional<unsigned> cpusOfCpuMax(std::string_view text);

// This process's cgroup v2 path from the text of /proc/self/cgroup (the line
// "0::/PATH"); nullopt without one.
std::optional<std::string> cgroupPathOf(std::string_view procSelfCgroup);

// The policy itself: the setting when given, else the affinity's CPUs bounded
// by the quota; clamped to 1 to kMaxThreads.
unsigned threadsFrom(std::optional<unsigned> setting, unsigned affinityCpus,
                     std::optional<unsigned> quotaCpus);

}  // namespace exameval

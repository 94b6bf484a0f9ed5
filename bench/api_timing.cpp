// The C++ side of bench/python_bench.py: the same calls through the public API
// on the same data, timed in-process.
//   exameval-api-timing BASE CANDIDATES REPEATS
// CANDIDATES holds int32 pairs (exam, period), native byte order. Prints one
// line of medians: load_ms penalty_us move_delta_ns (per candidate, over the
// whole batch).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "exameval/exameval.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Needs repeats of at least 1, as the median is read from a non-empty list. For an even number it
// takes the upper middle value: with 4 runs, the third smallest.
template <class Work>
double medianSeconds(int repeats, Work&& work) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: exameval-api-timing BASE CANDIDATES REPEATS\n");
    return 2;
  }
  const std::string base = argv[1];
  // atoi gives 0 for text that is not a number, so such input means one run.
  const int repeats = std::max(1, std::atoi(argv[3]));
  std::ifstream file(argv[2], std::ios::binary);
  std::vector<std::int32_t> pairs;
  // An incomplete value at the end fails the read and is dropped.
  for (std::int32_t value = 0; file.read(reinterpret_cast<char*>(&value), sizeof value);) {
    pairs.push_back(value);
  }
  // Integer division ignores an unpaired last value: 7 values make 3 pairs.
  const std::size_t count = pairs.size() / 2;

  try {
    // Writes to a volatile must be carried out, which keeps the timed calls' results in use.
    volatile std::int32_t sink = 0;
    const double load =
        medianSeconds(repeats, [&] { sink = exameval::Instance::load(base).examCount(); });
    const exameval::Instance instance = exameval::Instance::load(base);
    const std::vector<exameval::Period> periods = exameval::readSolution(instance, base + ".sol");
    volatile double value = 0;
    const double penalty = medianSeconds(repeats, [&] { value = instance.penalty(periods); });

    const exameval::Timetable timetable(instance, periods);
    // Allocated before timing, so the batch below measures the calls and plain stores only.
    std::vector<std::int64_t> clashes(count);
    std::vector<std::int64_t> sums(count);
    const double deltas = medianSeconds(repeats, [&] {
      for (std::size_t i = 0; i < count; ++i) {
        const exameval::Cost delta = timetable.moveDelta(pairs[2 * i], pairs[2 * i + 1]);
        clashes[i] = delta.clashingExams;
        sums[i] = delta.weightedSum;
      }
    });
    (void)sink;
    (void)value;
    // The batch time is divided by the candidates: 0.001 s for 50000 gives 20 ns. Without
    // candidates it prints 0 rather than dividing by zero.
    std::printf("%.6f %.6f %.3f\n", load * 1e3, penalty * 1e6,
                count > 0 ? deltas * 1e9 / static_cast<double>(count) : 0.0);
  } catch (const exameval::Error& error) {
    std::fprintf(stderr, "exameval-api-timing: %s\n", error.what());
    return error.status();
  }
  return 0;
}

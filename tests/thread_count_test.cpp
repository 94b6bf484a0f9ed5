/*
 * Checks how the evaluator chooses its thread count and how its worker team shares out tasks. The
 * parsing and policy functions get literal text and numbers, so their expected values do not
 * depend on the machine. evaluationThreads reads the real surroundings, so just its range is
 * checked. One Workers object serves the whole last test, which also shows that a team can be
 * reused.
 */
#include "evaluator/thread_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "evaluator/parallel.h"

namespace exameval {
namespace {

TEST(ThreadSetting, TakesAPositiveCountAndIgnoresAnythingElse) {
  // Values above 256 are cut to 256, even twenty digits that overflow 64 bits. Zero, signs, spaces
  // and trailing text give nullopt.
  const std::pair<std::string, std::optional<unsigned>> cases[] = {
      {"1", 1U},
      {"8", 8U},
      {"0015", 15U},
      {"256", 256U},
      {"257", 256U},
      {"99999999999999999999", 256U},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"-2", std::nullopt},
      {"+3", std::nullopt},
      {" 4", std::nullopt},
      {"4 ", std::nullopt},
      {"4x", std::nullopt},
      {"four", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parseThreadSetting(text), expected) << "'" << text << "'";
  }
}

TEST(CpuQuota, RoundsTheQuotaUpToWholeCpus) {
  // 150000 / 100000 is 1.5 and gives 2; 1 / 100000 still gives 1, not 0. A zero period or a
  // missing field gives nullopt.
  const std::pair<std::string, std::optional<unsigned>> cases[] = {
      {"max 100000\n", std::nullopt}, {"200000 100000\n", 2U},      {"150000 100000", 2U},
      {"50000 100000\n", 1U},         {"1 100000\n", 1U},           {"1500000 100000\n", 15U},
      {"100000 0\n", std::nullopt},   {"", std::nullopt},           {"100000\n", std::nullopt},
      {"x 100000\n", std::nullopt},   {"100000 y\n", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(cpusOfCpuMax(text), expected) << "'" << text << "'";
  }
}

TEST(CpuQuota, FindsTheUnifiedHierarchyPath) {
  // The root gives an empty path, distinct from nullopt, which means no "0::" line was found.
  EXPECT_EQ(cgroupPathOf("0::/\n"), "");
  EXPECT_EQ(cgroupPathOf("0::/user.slice/session-1.scope\n"), "/user.slice/session-1.scope");
  EXPECT_EQ(cgroupPathOf("12:cpu,cpuacct:/a\n0::/b/c\n"), "/b/c");
  EXPECT_EQ(cgroupPathOf("9:name=systemd:/\n8:pids:/\n"), std::nullopt);
  EXPECT_EQ(cgroupPathOf(""), std::nullopt);
}

TEST(ThreadPolicy, TheSettingWinsElseAffinityBoundedByTheQuota) {
  // The setting of 4 holds even above the quota of 2.
  EXPECT_EQ(threadsFrom(4U, 15, 2U), 4U);
  EXPECT_EQ(threadsFrom(1U, 15, std::nullopt), 1U);
  EXPECT_EQ(threadsFrom(std::nullopt, 15, 2U), 2U);
  EXPECT_EQ(threadsFrom(std::nullopt, 4, 8U), 4U);
  EXPECT_EQ(threadsFrom(std::nullopt, 15, std::nullopt), 15U);
  EXPECT_EQ(threadsFrom(std::nullopt, 0, std::nullopt), 1U);
  EXPECT_EQ(threadsFrom(std::nullopt, 1000, std::nullopt), kMaxThreads);
  const unsigned threads = evaluationThreads();
  EXPECT_GE(threads, 1U);
  EXPECT_LE(threads, kMaxThreads);
}

TEST(Workers, RunEveryTaskOnceAndRethrowTheFirstFailure) {
  Workers workers(4);
  for (const unsigned limit : {1U, 2U, 4U, 9U}) {
    std::vector<std::atomic<int>> done(1000);
    std::atomic<unsigned> largestWorker{0};
    TaskCounter tasks(done.size());
    workers.run(
        [&](unsigned worker) {
          for (std::size_t task = 0; tasks.next(task);) ++done[task];
          // A failed exchange reloads seen, so the loop ends once the maximum is at least this
          // worker's index.
          unsigned seen = largestWorker;
          while (worker > seen && !largestWorker.compare_exchange_weak(seen, worker)) {
          }
        },
        limit);
    for (const auto& count : done) ASSERT_EQ(count, 1) << "limit " << limit;
    // Indices start at 0, and a limit of 9 still leaves four workers.
    EXPECT_LT(largestWorker, std::min(limit, 4U));
  }
  // A worker takes part when it wakes while the step is open; worker 0 keeps
  // it open here until worker 1 has thrown.
  std::atomic<bool> thrown{false};
  EXPECT_THROW(workers.run([&](unsigned worker) {
    if (worker == 0) {
      while (!thrown) std::this_thread::yield();
    } else if (worker == 1) {
      // Set before throwing, or worker 0 would spin forever.
      thrown = true;
      throw std::runtime_error("worker 1");
    }
  }),
               std::runtime_error);
  // The team goes on serving after a failure, every worker of it.
  std::atomic<int> ran{0};
  // Each call waits for all four, so early workers cannot close the step before the others join.
  workers.run([&](unsigned /*worker*/) {
    ++ran;
    while (ran < 4) std::this_thread::yield();
  });
  EXPECT_EQ(ran, 4);
}

}  // namespace
}  // namespace exameval

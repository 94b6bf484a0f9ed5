/*
 * Improves a clash-free timetable by simulated annealing. calibrate samples moves of a state to
 * choose the temperatures and the share of Kempe chains; Chain::run then works in blocks, takes
 * one temperature per block from the Schedule, and accepts or refuses random moves against
 * thresholds from a table of logarithms. The chain's state moves on through worse timetables while
 * the best one is copied aside, and atomic copies of the step count and the sum let other threads
 * follow the run.
 */
#include "search/anneal.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace exameval {

namespace {

constexpr int kAcceptBits = 12;
// Kempe steps of 65536, times the entries a chain walks: as many entries as
// about 10240 single moves of ten entries each, so that the chains take about
// as much time as the single moves.
constexpr double kKempeWork = 10240.0 * 64;

// -ln(u) for u at the middle of each of 4096 equal steps of (0, 1): a move
// that worsens by d passes when d < temperature x this, with probability
// exp(-d / temperature) up to the steps' width.
const std::array<double, 1 << kAcceptBits>& negativeLogs() {
  // Built once, on the first call, even if several chains arrive together.
  static const std::array<double, 1 << kAcceptBits> table = [] {
    std::array<double, 1 << kAcceptBits> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The half step keeps the logarithm away from 0. Entry 0 is ln(8192), about 9.01, and entry
      // 2048 about 0.69, so a move that worsens by more than 9.01 temperatures is refused whatever
      // the draw.
      values[i] = -std::log((static_cast<double>(i) + 0.5) / static_cast<double>(values.size()));
    }
    return values;
  }();
  return table;
}

}  // namespace

// Geometric cooling: from 100 to 1, half way gives 100 x 0.01^0.5 = 10. Planned steps take
// precedence over planned time, and start must not be 0.
double Schedule::temperature(std::int64_t done, SteadyClock::time_point now) const {
  double fraction = 0;
  if (steps > 0) {
    fraction = static_cast<double>(done) / static_cast<double>(steps);
  } else if (timed) {
    const double span = std::chrono::duration<double>(until - begin).count();
    // An empty time span counts as finished, which avoids dividing by zero.
    fraction = span > 0 ? std::chrono::duration<double>(now - begin).count() / span : 1;
  } else {
    // The remainder sends the temperature back to start after each cycle.
    fraction = static_cast<double>(done % kCycleSteps) / static_cast<double>(kCycleSteps);
  }
  // Holds the end temperature once the plan is exceeded.
  fraction = std::clamp(fraction, 0.0, 1.0);
  return start * std::pow(end / start, fraction);
}

// The best values are read from state_, not from the moved parameter, so state_ must stay declared
// before them.
Chain::Chain(SearchState state, std::uint64_t seed)
    : state_(std::move(state)),
      random_(seed),
      bestSum_(state_.sum()),
      bestPeriods_(state_.periods()) {
  publishedSum_.store(bestSum_);
}

void Chain::saveBest(SteadyClock::time_point solveBegin) {
  bestSum_ = state_.sum();
  bestPeriods_ = state_.periods();
  bestSeconds_ = std::chrono::duration<double>(SteadyClock::now() - solveBegin).count();
}

void Chain::run(std::int64_t count, const Schedule& schedule, std::atomic<bool>& halt,
                SteadyClock::time_point deadline, SteadyClock::time_point solveBegin) {
  const std::span<const ExamNumber> movable = state_.movable();
  const Period periodCount = state_.periodCount();
  if (movable.empty() || periodCount < 2) {
    // Nothing can move, but the steps count as done so that the totals still advance.
    steps_ += count;
    publishedSteps_.store(steps_, std::memory_order_relaxed);
    return;
  }
  const auto movableCount = static_cast<std::uint32_t>(movable.size());
  const auto otherPeriods = static_cast<std::uint32_t>(periodCount - 1);
  const double* negLog = negativeLogs().data();
  const std::uint32_t kempeShare = schedule.kempeShare;
  constexpr std::int64_t kBlock = 1024;
  std::int64_t done = 0;
  while (done < count) {
    // The clock, the halt flag and the temperature are looked at once per block, so a stop may
    // come up to 1024 steps late.
    const SteadyClock::time_point now = SteadyClock::now();
    if (halt.load(std::memory_order_relaxed)) break;
    if (now >= deadline) {
      // Also stops other chains that run with the same flag.
      halt.store(true, std::memory_order_relaxed);
      break;
    }
    const double temperature = schedule.temperature(steps_, now);

    const std::int64_t block = std::min(kBlock, count - done);
    for (std::int64_t k = 0; k < block; ++k) {
      const std::uint64_t r = random_.next();
      // Multiply and shift maps 32 random bits to an index below the count without a division; the
      // other half of r picks the period.
      const ExamNumber exam = movable[((r >> 32) * movableCount) >> 32];
      const Period from = state_.period(exam);
      auto to = static_cast<Period>(((r & 0xffffffffULL) * otherPeriods) >> 32);
      // Skips the exam's own period: with five periods and from 2, draws 0, 1, 2, 3 become 0, 1,
      // 3, 4.
      to += to >= from ? 1 : 0;
      const std::uint64_t s = random_.next();
      // The threshold uses the top 12 bits of s and the choice of a Kempe chain the low 16, so the
      // two do not overlap.
      const double threshold = temperature * negLog[s >> (64 - kAcceptBits)];
      if ((s & 0xffff) < kempeShare) {
        std::int64_t delta = 0;
        if (!state_.kempeDelta(exam, to, delta)) continue;
        if (delta > 0) {
          if (static_cast<double>(delta) >= threshold) continue;
          // The best is copied only when a worsening move is about to leave it: a descent 500,
          // 480, 470 costs one copy, not two.
          if (state_.sum() < bestSum_) saveBest(solveBegin);
        }
        state_.applyKempe(from, to, delta);
        continue;
      }
      // Refusing clashing periods keeps the timetable clash-free; the refused try still counts as
      // a step.
      if (state_.costs().conflicts(exam, to) != 0) continue;
      const std::int64_t delta = state_.moveDelta(exam, to);
      if (delta > 0) {
        if (static_cast<double>(delta) >= threshold) continue;
        if (state_.sum() < bestSum_) saveBest(solveBegin);
      }
      state_.move(exam, to, delta);
    }
    done += block;
    steps_ += block;
    publishedSteps_.store(steps_, std::memory_order_relaxed);
    publishedSum_.store(state_.sum(), std::memory_order_relaxed);
  }
  // Catches a best that the run ended on and never left.
  if (state_.sum() < bestSum_) saveBest(solveBegin);
}

Schedule calibrate(SearchState state, std::uint64_t seed) {
  Schedule schedule;
  const std::span<const ExamNumber> movable = state.movable();
  const Period periodCount = state.periodCount();
  if (movable.empty() || periodCount < 2) return schedule;
  Random random(seed ^ 0x5ca1ab1eULL);
  std::vector<std::int64_t> worse;
  // Samples are priced but not applied, so all are measured from the same state.
  for (int sample = 0; sample < 20000 && worse.size() < 2000; ++sample) {
    const ExamNumber exam = movable[random.below(static_cast<std::uint32_t>(movable.size()))];
    auto to = static_cast<Period>(random.below(static_cast<std::uint32_t>(periodCount - 1)));
    to += to >= state.period(exam) ? 1 : 0;
    if (state.costs().conflicts(exam, to) != 0) continue;
    const std::int64_t delta = state.moveDelta(exam, to);
    if (delta > 0) worse.push_back(delta);
  }
  // Entries a Kempe chain walks, against about ten for a single move.
  std::int64_t entries = 0;
  constexpr int kChains = 64;
  for (int sample = 0; sample < kChains; ++sample) {
    const ExamNumber exam = movable[random.below(static_cast<std::uint32_t>(movable.size()))];
    auto to = static_cast<Period>(random.below(static_cast<std::uint32_t>(periodCount - 1)));
    to += to >= state.period(exam) ? 1 : 0;
    std::int64_t delta = 0;
    state.kempeDelta(exam, to, delta);
    for (const ExamNumber member : state.chain()) {
      entries += static_cast<std::int64_t>(state.evaluator().conflictList(member).size());
    }
  }
  // At least 1, to keep the division defined. With 512 entries per chain the share is 655360 / 512
  // = 1280; 40 or fewer reach the cap, a quarter of the steps.
  const double perChain = std::max(1.0, static_cast<double>(entries) / kChains);
  schedule.kempeShare =
      static_cast<std::uint32_t>(std::clamp(std::lround(kKempeWork / perChain), 1L, 16384L));
  // Without a worsening sample the default temperatures stay, with the share just computed.
  if (worse.empty()) return schedule;
  std::sort(worse.begin(), worse.end());
  const auto typical = static_cast<double>(worse[worse.size() / 2]);
  const auto smallest = static_cast<double>(worse.front());
  // Below about a fiftieth of a typical worsening move nothing improves any
  // more on instances like the real ones: the cooling stops there.
  schedule.start = typical / std::log(2.0);
  // With a median of 100 and a smallest of 1 the cooling runs from about 144 to 2. The smallest
  // never exceeds the median, so end stays below start.
  schedule.end = std::max(typical / 50, smallest / 10);
  return schedule;
}

}  // namespace exameval

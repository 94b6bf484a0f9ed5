// Exams and students. Students come in cohorts (programmes): a cohort has a pool of exams and its
// students mostly take exams of their pool, the pool's first exams most often, with now and then
// an exam of the whole institution drawn by a Zipf-like popularity. This gives what the real
// instances show: dense conflicts inside a programme, sparse ones across, a few very large exams,
// a long tail of small ones, the odd exam nobody takes, and student numbers that run in blocks.

#include <algorithm>
#include <numeric>

#include "model.hpp"
#include "rng.hpp"

namespace itcgen {
namespace {

constexpr std::pair<std::uint32_t, std::uint32_t> kExamDurations[] = {
    {60, 8},  {75, 2},   {90, 10}, {105, 2}, {120, 40}, {135, 2},
    {150, 5}, {180, 28}, {195, 1}, {210, 1}, {240, 1}};
// Mean 4.0, as in the real files (2.2 to 5.6).
constexpr std::pair<std::uint32_t, std::uint32_t> kExamsPerStudent[] = {
    {1, 8}, {2, 14}, {3, 24}, {4, 20}, {5, 13}, {6, 9}, {7, 6}, {8, 3}, {9, 2}, {10, 1}};
// How many times its pool's share of students a cohort gets.
constexpr std::pair<std::uint32_t, std::uint32_t> kCohortFactor[] = {
    {1, 30}, {2, 35}, {3, 20}, {4, 10}, {6, 5}};

constexpr std::uint64_t kScale = std::uint64_t{1} << 32;
constexpr std::uint32_t kEmptyPermille = 6;
constexpr std::uint32_t kOutsidePermille = 50;

// The index of the entry of [first, last) that cumulative weight r falls into.
std::size_t drawIndex(const std::uint64_t* first, const std::uint64_t* last, std::uint64_t r) {
  return static_cast<std::size_t>(std::upper_bound(first, last, r) - first);
}

}  // namespace

void makeEnrolment(const Shape& shape, std::uint64_t seed, Instance& inst) {
  Rng rng(seed, 2);
  const std::uint32_t n = shape.exams;
  std::uint32_t longest = 0;
  for (const Period& p : inst.periods) longest = std::max(longest, p.duration);
  inst.duration.resize(n);
  for (auto& d : inst.duration) {
    do d = rng.pick(kExamDurations);
    while (d > longest);
  }

  // Pools: a random order of the exams cut into blocks. A pool is about a clique of the
  // conflict graph, so it stays well below the number of periods.
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  rng.shuffle(order);
  const std::uint32_t pool = std::clamp(shape.periods * 2 / 5, 2u, 25u);
  std::vector<std::uint32_t> cohort_start;
  for (std::uint32_t i = 0; i < n; i += rng.between(std::max(1u, pool / 2), pool * 3 / 2)) {
    cohort_start.push_back(i);
  }
  cohort_start.push_back(n);
  const std::size_t cohorts = cohort_start.size() - 1;

  std::vector<bool> empty(n);
  for (std::uint32_t e = 0; e < n; ++e) empty[e] = rng.permille(kEmptyPermille);
  // A pool's exams by position in `order`: about 1/r^2 for the r-th, a core taken by nearly
  // everyone and electives taken by few.
  std::vector<std::uint64_t> pool_weight(n, 0);
  std::vector<std::uint64_t> pool_total(cohorts, 0);
  for (std::size_t c = 0; c < cohorts; ++c) {
    for (std::uint32_t i = cohort_start[c]; i < cohort_start[c + 1]; ++i) {
      const std::uint64_t rank = i - cohort_start[c] + 1;
      if (!empty[order[i]]) pool_weight[i] = kScale / (rank * (rank + 1));
      pool_total[c] += pool_weight[i];
    }
  }
  std::vector<std::uint32_t> by_rank(n);
  std::iota(by_rank.begin(), by_rank.end(), 0u);
  rng.shuffle(by_rank);
  std::vector<std::uint64_t> global_cum(n);
  std::uint64_t global_total = 0;
  for (std::uint32_t r = 0; r < n; ++r) {
    if (!empty[by_rank[r]]) global_total += kScale / (r + 5);
    global_cum[r] = global_total;
  }

  std::vector<std::uint64_t> cohort_cum(cohorts);
  std::uint64_t cohort_total = 0;
  for (std::size_t c = 0; c < cohorts; ++c) {
    cohort_total += std::uint64_t{cohort_start[c + 1] - cohort_start[c]} * rng.pick(kCohortFactor);
    cohort_cum[c] = cohort_total;
  }
  std::vector<std::uint32_t> cohort_students(cohorts);
  for (std::uint32_t s = 0; s < shape.students; ++s) {
    ++cohort_students[drawIndex(cohort_cum.data(), cohort_cum.data() + cohorts,
                                rng.below(cohort_total))];
  }

  // Students cohort by cohort, so numbers run in blocks, with a few numbers skipped.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> enrolments;  // (exam, student)
  enrolments.reserve(std::size_t{shape.students} * 4 + 16);
  inst.student_id.clear();
  inst.student_id.reserve(shape.students);
  std::uint32_t next_id = rng.below32(2);
  const std::uint32_t most = std::min<std::uint32_t>(shape.periods, 10);
  std::vector<std::uint32_t> mine;          // the student's exams
  std::vector<std::uint32_t> mine_in_pool;  // positions in `order` of those from the pool
  for (std::size_t c = 0; c < cohorts; ++c) {
    const std::uint32_t lo = cohort_start[c];
    for (std::uint32_t k = 0; k < cohort_students[c]; ++k) {
      const auto student = static_cast<std::uint32_t>(inst.student_id.size());
      inst.student_id.push_back(next_id);
      next_id += rng.permille(30) ? rng.between(2, 4) : 1;
      const std::uint32_t wanted = std::min(rng.pick(kExamsPerStudent), most);
      mine.clear();
      mine_in_pool.clear();
      std::uint64_t pool_left = pool_total[c];
      for (std::uint32_t attempt = 0; mine.size() < wanted && attempt < 4 * wanted; ++attempt) {
        std::uint32_t exam;
        if (pool_left > 0 && !rng.permille(kOutsidePermille)) {
          // Without replacement: a pool is short, so a scan is cheap.
          std::uint64_t r = rng.below(pool_left);
          std::uint32_t i = lo;
          for (;; ++i) {
            if (std::find(mine_in_pool.begin(), mine_in_pool.end(), i) != mine_in_pool.end()) {
              continue;
            }
            if (r < pool_weight[i]) break;
            r -= pool_weight[i];
          }
          mine_in_pool.push_back(i);
          pool_left -= pool_weight[i];
          exam = order[i];
        } else if (global_total > 0) {
          exam =
              by_rank[drawIndex(global_cum.data(), global_cum.data() + n, rng.below(global_total))];
        } else {
          break;
        }
        if (std::find(mine.begin(), mine.end(), exam) != mine.end()) continue;
        mine.push_back(exam);
        enrolments.emplace_back(exam, student);
      }
    }
  }

  // Per exam, students ascending: a counting sort by exam keeps the student order.
  inst.exam_start.assign(std::size_t{n} + 1, 0);
  for (const auto& [exam, student] : enrolments) ++inst.exam_start[exam + 1];
  for (std::uint32_t e = 0; e < n; ++e) inst.exam_start[e + 1] += inst.exam_start[e];
  inst.takers.resize(enrolments.size());
  std::vector<std::uint64_t> fill(inst.exam_start.begin(), inst.exam_start.end() - 1);
  for (const auto& [exam, student] : enrolments) inst.takers[fill[exam]++] = student;
}

}  // namespace itcgen

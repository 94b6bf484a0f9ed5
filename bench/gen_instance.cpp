// exameval-gen: writes a synthetic examination timetable instance for benchmarking.
//
// For an output base name B it writes four text files:
//   B.RES  the number of periods
//   B.exm  one line "EXAM VALUE" per exam 1..E, VALUE = number of students enrolled in the exam
//   B.stu  one line "STUDENT EXAM" per enrolment; the lines of one student are consecutive
//   B.sol  one line "EXAM PERIOD" per exam 1..E, periods 0..P-1
//
// How an instance is built:
//   1. Exam popularity is Zipf-like: the exam of popularity rank r (1-based) has the integer
//      weight 2^40 / (r + 4), so a handful of exams are taken by many students and most exams are
//      small. Ranks are dealt to exam numbers by a random permutation. With --popularity uniform
//      every exam has the same weight, so every exam has about as many students as any other.
//   2. Every exam gets a period before any student is drawn: exams are taken in rank order and each
//      goes to the period with the least total weight so far (ties: lowest period). This spreads
//      the popular exams over the periods.
//   3. Each student draws exams by weight, keeping only exams whose period the student does not use
//      yet; as every exam has a single period, the student's exams are distinct too. After 32
//      rejected draws the exam is drawn directly among the periods still free, which gives the same
//      distribution without looping for long. Student i starts with exam i for i = 1..E (if
//      there are at least as many students as exams, no exam is left empty). Student identifiers
//      are the decimal numbers 1..N. The preset small gives each student 1 to 7 exams (4 on
//      average); all other shapes give every student exactly the per-student count.
//   4. The solution is the period assignment of step 2, so it has no clash at all.
//   5. With --clashes K, exactly K clashing exam pairs are made, each taken together by exactly one
//      student, and no student gets three exams in one period. First exams are moved, one at a
//      time in random order, into another period: an exam is moved only if it has no clash in its
//      own period and the target period holds exactly one exam it shares students with, through
//      exactly one student; each move then adds exactly one clashing pair and the enrolments stay
//      as they are. Where that runs out (dense instances such as wide have no such move), students
//      without a clash, in random order, swap one of their exams z for an exam x of the period of
//      another of their exams y; z keeps at least one student, and nobody else takes both x and y.
//      This changes B.stu and B.exm but still leaves B.sol as the assignment of step 2. If even
//      that cannot reach K, the program fails without writing.
//
// Everything is driven by one xoshiro256** generator seeded through splitmix64 (default seed 1) and
// by integer arithmetic only, so the same arguments give byte-identical files on every platform.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "usage: exameval-gen SIZE OUTBASE [--seed N] [--clashes K] [--popularity zipf|uniform]\n"
    "       exameval-gen custom OUTBASE --students N --exams N --per-student N --periods N"
    " [--seed N] [--clashes K] [--popularity zipf|uniform]\n"
    "       exameval-gen REAL OUTBASE [--seed N] [--periods N] [--stats]\n"
    "SIZE is one of: small classic large large2s large2e wide\n"
    "REAL is one of: real-dense-80 real-sparse-140 real-tight-180 real-mid-180 real-mid-190\n"
    "                real-sparse-380 real-680 real-2400\n"
    "--stats prints the instance's size, conflict density and a greedy colouring's colour"
    " count\n";

// Failure with a message for standard error; the program then exits with status 2.
class GenError : public std::exception {
 public:
  explicit GenError(std::string message, bool show_usage = false)
      : message_(std::move(message)), show_usage_(show_usage) {}
  const char* what() const noexcept override { return message_.c_str(); }
  bool show_usage() const { return show_usage_; }

 private:
  std::string message_;
  bool show_usage_;
};

struct Shape {
  std::uint64_t students = 0;
  std::uint64_t exams = 0;
  std::uint64_t periods = 0;
  // Each student takes between min_per_student and max_per_student exams, uniformly.
  std::uint64_t min_per_student = 0;
  std::uint64_t max_per_student = 0;
  bool uniform = false;  // every exam equally popular, instead of Zipf-like
};

struct Preset {
  std::string_view name;
  Shape shape;
};

constexpr Preset kPresets[] = {
    {"small", {600, 140, 13, 1, 7}},
    {"classic", {30'000, 2'400, 42, 4, 4}},
    {"large", {1'000'000, 10'000, 60, 5, 5}},
    {"large2s", {2'000'000, 10'000, 60, 5, 5}},
    {"large2e", {1'000'000, 20'000, 60, 5, 5}},
    {"wide", {50'000, 1'500, 80, 40, 40}},
};

struct CohortShape {
  std::uint64_t students = 0;
  std::uint32_t exams = 0;
  std::uint32_t periods = 0;
  std::uint32_t cohorts = 0;
  std::uint32_t min_per_student = 0;
  std::uint32_t max_per_student = 0;
  std::uint32_t mean_tenths = 0;       // mean exams per student, in tenths
  std::uint32_t outside_permille = 0;  // share of draws from all exams rather than the pool
};

struct CohortPreset {
  std::string_view name;
  CohortShape shape;
};

// Measured with --stats at the default seed (density: share of exam pairs with a common
// student; greedy: the colours of a saturation-degree (DSatur) colouring; clique: a greedy one):
//   name             exams students enrolments density greedy clique periods
//   real-dense-80       80    2 800     10 494  41.5 %     18     17      18
//   real-sparse-140    140      600      2 410  14.3 %     12     11      13
//   real-tight-180     180    2 750      9 064   7.9 %     11     10      10
//   real-mid-180       180      940      4 874  28.7 %     19     17      21
//   real-mid-190       190    1 125      5 605  27.9 %     20     17      24
//   real-sparse-380    380    2 730     10 937   6.5 %     18     14      18
//   real-680           680   16 900     64 164  11.7 %     35     25      35
//   real-2400        2 400   30 000    126 163   3.0 %     28     23      30
// Fields: students, exams, periods, cohorts, exams per student (min, max, mean in tenths), and
// the share of draws from all exams in thousandths.
constexpr CohortPreset kCohortPresets[] = {
    {"real-dense-80", {2'800, 80, 18, 5, 1, 8, 37, 35}},
    {"real-sparse-140", {600, 140, 13, 8, 1, 7, 40, 80}},
    {"real-tight-180", {2'750, 180, 10, 22, 1, 6, 33, 10}},
    {"real-mid-180", {940, 180, 21, 6, 1, 9, 52, 400}},
    {"real-mid-190", {1'125, 190, 24, 6, 1, 9, 50, 300}},
    {"real-sparse-380", {2'730, 380, 18, 20, 1, 7, 40, 40}},
    {"real-680", {16'900, 680, 35, 30, 1, 9, 38, 120}},
    {"real-2400", {30'000, 2'400, 30, 60, 1, 9, 42, 150}},
};

// Limits that keep indices in 32 bits and allocations sane.
constexpr std::uint64_t kMaxStudents = 100'000'000;
constexpr std::uint64_t kMaxExams = 10'000'000;
constexpr std::uint64_t kMaxPeriods = 10'000'000;
constexpr std::uint64_t kMaxEnrolments = 1'000'000'000;
static_assert(kMaxStudents < UINT32_MAX && kMaxExams < UINT32_MAX && kMaxPeriods < UINT32_MAX);

struct Options {
  Shape shape;
  std::string out_base;
  std::uint64_t seed = 1;
  std::uint64_t clashes = 0;
  bool stats = false;   // print the instance's statistics on standard output
  bool cohort = false;  // one of the cohort family: cohort_shape applies, not shape
  CohortShape cohort_shape;
};

// ---------------------------------------------------------------------------------------------
// Random numbers

std::uint64_t splitmix64(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    std::uint64_t state = seed;
    for (auto& word : s_) word = splitmix64(state);
  }

  // xoshiro256**
  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // Uniform in [0, bound), bound > 0, without modulo bias: values below 2^64 mod bound are
  // rejected, which leaves a multiple of bound equally likely values.
  std::uint64_t below(std::uint64_t bound) {
    const std::uint64_t threshold = (0 - bound) % bound;
    std::uint64_t r = next();
    while (r < threshold) r = next();
    return r % bound;
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t s_[4];
};

template <typename T>
void shuffle(std::vector<T>& items, Rng& rng) {
  for (std::size_t i = items.size(); i > 1; --i) {
    const std::size_t j = static_cast<std::size_t>(rng.below(i));
    std::swap(items[i - 1], items[j]);
  }
}

// Index of the first entry of the ascending table [first, last) that is greater than r.
std::size_t upperIndex(const std::uint64_t* first, const std::uint64_t* last, std::uint64_t r) {
  return static_cast<std::size_t>(std::upper_bound(first, last, r) - first);
}

// ---------------------------------------------------------------------------------------------
// Instance

struct Instance {
  std::uint32_t exam_count = 0;
  std::uint32_t period_count = 0;
  std::vector<std::uint32_t> period_of;    // per exam (0-based)
  std::vector<std::uint64_t> first_of;     // per student, plus one: its enrolments' start
  std::vector<std::uint32_t> enrolments;   // exams (0-based) of all students, student by student
  std::vector<std::uint32_t> students_of;  // per exam: the number of students taking it
};

class Builder {
 public:
  Builder(const Shape& shape, Rng& rng)
      : shape_(shape),
        rng_(rng),
        exams_(static_cast<std::uint32_t>(shape.exams)),
        periods_(static_cast<std::uint32_t>(shape.periods)) {}

  Instance build() {
    makeWeights();
    assignPeriods();
    indexPeriods();
    drawStudents();
    return std::move(instance_);
  }

 private:
  static constexpr std::uint64_t kWeightScale = std::uint64_t{1} << 40;
  static constexpr std::uint64_t kRankOffset = 4;
  static constexpr int kRejections = 32;

  void makeWeights() {
    exam_of_rank_.resize(exams_);
    for (std::uint32_t i = 0; i < exams_; ++i) exam_of_rank_[i] = i;
    shuffle(exam_of_rank_, rng_);
    weight_of_exam_.assign(exams_, 0);
    cumulative_.resize(exams_);
    std::uint64_t total = 0;
    for (std::uint32_t rank = 0; rank < exams_; ++rank) {
      const std::uint64_t weight = shape_.uniform ? kWeightScale / (1 + kRankOffset)
                                                  : kWeightScale / (rank + 1 + kRankOffset);
      weight_of_exam_[exam_of_rank_[rank]] = weight;
      total += weight;
      cumulative_[rank] = total;
    }
  }

  void assignPeriods() {
    instance_.exam_count = exams_;
    instance_.period_count = periods_;
    instance_.period_of.assign(exams_, 0);
    period_weight_.assign(periods_, 0);
    using Load = std::pair<std::uint64_t, std::uint32_t>;  // (weight so far, period)
    std::priority_queue<Load, std::vector<Load>, std::greater<Load>> lightest;
    for (std::uint32_t p = 0; p < periods_; ++p) lightest.push({0, p});
    for (std::uint32_t rank = 0; rank < exams_; ++rank) {
      const std::uint32_t exam = exam_of_rank_[rank];
      const auto [load, period] = lightest.top();
      lightest.pop();
      instance_.period_of[exam] = period;
      period_weight_[period] = load + weight_of_exam_[exam];
      lightest.push({period_weight_[period], period});
    }
  }

  // Per period, its exams in rank order with a cumulative weight table, for direct draws.
  void indexPeriods() {
    period_start_.assign(periods_ + 1, 0);
    for (std::uint32_t e = 0; e < exams_; ++e) ++period_start_[instance_.period_of[e] + 1];
    for (std::uint32_t p = 0; p < periods_; ++p) period_start_[p + 1] += period_start_[p];
    period_exams_.resize(exams_);
    period_cumulative_.resize(exams_);
    std::vector<std::uint64_t> fill(period_start_.begin(), period_start_.end() - 1);
    std::vector<std::uint64_t> running(periods_, 0);
    for (std::uint32_t rank = 0; rank < exams_; ++rank) {
      const std::uint32_t exam = exam_of_rank_[rank];
      const std::uint32_t p = instance_.period_of[exam];
      running[p] += weight_of_exam_[exam];
      period_exams_[fill[p]] = exam;
      period_cumulative_[fill[p]] = running[p];
      ++fill[p];
    }
  }

  // An exam drawn by weight among the periods not marked in used_period_ for `mark`.
  std::uint32_t drawFreeExam(std::uint32_t mark) {
    for (int attempt = 0; attempt < kRejections; ++attempt) {
      const std::uint64_t r = rng_.below(cumulative_.back());
      const std::uint32_t exam =
          exam_of_rank_[upperIndex(cumulative_.data(), cumulative_.data() + exams_, r)];
      if (used_period_[instance_.period_of[exam]] != mark) return exam;
    }
    std::uint64_t free_weight = 0;
    for (std::uint32_t p = 0; p < periods_; ++p) {
      if (used_period_[p] != mark) free_weight += period_weight_[p];
    }
    if (free_weight == 0) throw GenError("internal error: a student has no free period left");
    std::uint64_t r = rng_.below(free_weight);
    std::uint32_t p = 0;
    for (;; ++p) {
      if (used_period_[p] == mark) continue;
      if (r < period_weight_[p]) break;
      r -= period_weight_[p];
    }
    const std::uint64_t* first = period_cumulative_.data() + period_start_[p];
    const std::uint64_t* last = period_cumulative_.data() + period_start_[p + 1];
    return period_exams_[period_start_[p] + upperIndex(first, last, r)];
  }

  void drawStudents() {
    const std::uint64_t students = shape_.students;
    instance_.first_of.assign(students + 1, 0);
    instance_.enrolments.clear();
    instance_.enrolments.reserve(students * (shape_.min_per_student + shape_.max_per_student) / 2 +
                                 students);
    instance_.students_of.assign(exams_, 0);
    used_period_.assign(periods_, 0);
    const std::uint64_t spread = shape_.max_per_student - shape_.min_per_student + 1;
    for (std::uint64_t s = 0; s < students; ++s) {
      // Marks grow with the student, so the table never needs clearing.
      const std::uint32_t mark = static_cast<std::uint32_t>(s + 1);
      const std::uint64_t count =
          spread == 1 ? shape_.min_per_student : shape_.min_per_student + rng_.below(spread);
      for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint32_t exam =
            (k == 0 && s < exams_) ? static_cast<std::uint32_t>(s) : drawFreeExam(mark);
        used_period_[instance_.period_of[exam]] = mark;
        instance_.enrolments.push_back(exam);
        ++instance_.students_of[exam];
      }
      instance_.first_of[s + 1] = instance_.enrolments.size();
    }
  }

  const Shape& shape_;
  Rng& rng_;
  std::uint32_t exams_;
  std::uint32_t periods_;
  Instance instance_;
  std::vector<std::uint32_t> exam_of_rank_;
  std::vector<std::uint64_t> weight_of_exam_;
  std::vector<std::uint64_t> cumulative_;         // by rank
  std::vector<std::uint64_t> period_weight_;      // total weight of each period's exams
  std::vector<std::uint64_t> period_start_;       // CSR offsets into period_exams_
  std::vector<std::uint32_t> period_exams_;       // exams grouped by period, in rank order
  std::vector<std::uint64_t> period_cumulative_;  // cumulative weights within each period
  std::vector<std::uint32_t> used_period_;        // == mark: the current student uses the period
};

// Makes exactly `wanted` clashing exam pairs (see the comment at the top).
class ClashMaker {
 public:
  ClashMaker(Instance& inst, Rng& rng)
      : inst_(inst),
        rng_(rng),
        exams_(inst.exam_count),
        students_(inst.first_of.size() - 1),
        involved_(students_, 0) {}

  void make(std::uint64_t wanted) {
    if (wanted == 0) return;
    indexTakers();
    moveExams(wanted);
    rewriteEnrolments(wanted);
    if (made_ < wanted) {
      throw GenError("cannot make " + std::to_string(wanted) +
                     " clashing exam pairs (found room for " + std::to_string(made_) + ")");
    }
  }

 private:
  std::uint64_t key(std::uint32_t a, std::uint32_t b) const {
    return std::uint64_t{std::min(a, b)} * exams_ + std::max(a, b);
  }

  bool takes(std::uint32_t student, std::uint32_t exam) const {
    for (std::uint64_t i = inst_.first_of[student]; i < inst_.first_of[student + 1]; ++i) {
      if (inst_.enrolments[i] == exam) return true;
    }
    return false;
  }

  // Students of each exam.
  void indexTakers() {
    take_start_.assign(exams_ + std::size_t{1}, 0);
    for (std::uint32_t e = 0; e < exams_; ++e) {
      take_start_[e + 1] = take_start_[e] + inst_.students_of[e];
    }
    takers_.resize(inst_.enrolments.size());
    std::vector<std::uint64_t> fill(take_start_.begin(), take_start_.end() - 1);
    for (std::uint64_t s = 0; s < students_; ++s) {
      for (std::uint64_t i = inst_.first_of[s]; i < inst_.first_of[s + 1]; ++i) {
        takers_[fill[inst_.enrolments[i]]++] = static_cast<std::uint32_t>(s);
      }
    }
  }

  // First phase: move exams, in random order, into a period where they clash with exactly one
  // exam through exactly one student. The enrolments stay as they are.
  void moveExams(std::uint64_t wanted) {
    std::vector<std::uint32_t> order(exams_);
    for (std::uint32_t e = 0; e < exams_; ++e) order[e] = e;
    shuffle(order, rng_);
    std::vector<std::uint32_t> shared(exams_, 0);  // students shared with the candidate exam
    std::vector<std::uint32_t> neighbours;
    std::vector<std::uint32_t> in_period(inst_.period_count, 0);  // neighbours per period
    std::vector<std::uint32_t> lone_of(inst_.period_count, 0);    // a neighbour in that period
    std::vector<std::uint32_t> touched_periods;
    std::vector<std::uint32_t> targets;
    for (const std::uint32_t exam : order) {
      if (made_ == wanted) break;
      neighbours.clear();
      for (std::uint64_t t = take_start_[exam]; t < take_start_[exam + 1]; ++t) {
        const std::uint32_t s = takers_[t];
        for (std::uint64_t i = inst_.first_of[s]; i < inst_.first_of[s + 1]; ++i) {
          const std::uint32_t other = inst_.enrolments[i];
          if (other == exam) continue;
          if (shared[other]++ == 0) neighbours.push_back(other);
        }
      }
      touched_periods.clear();
      for (const std::uint32_t other : neighbours) {
        const std::uint32_t p = inst_.period_of[other];
        if (in_period[p]++ == 0) touched_periods.push_back(p);
        lone_of[p] = other;
      }
      if (in_period[inst_.period_of[exam]] == 0) {
        targets.clear();
        for (const std::uint32_t p : touched_periods) {
          if (in_period[p] == 1 && shared[lone_of[p]] == 1) targets.push_back(p);
        }
        if (!targets.empty()) {
          const std::uint32_t target =
              targets[static_cast<std::size_t>(rng_.below(targets.size()))];
          const std::uint32_t other = lone_of[target];
          inst_.period_of[exam] = target;
          for (std::uint64_t t = take_start_[exam]; t < take_start_[exam + 1]; ++t) {
            if (takes(takers_[t], other)) involved_[takers_[t]] = 1;
          }
          clash_pairs_.insert(key(exam, other));
          ++made_;
        }
      }
      for (const std::uint32_t other : neighbours) shared[other] = 0;
      for (const std::uint32_t p : touched_periods) in_period[p] = 0;
    }
  }

  // Second phase, for instances too dense for the first: students without a clash, in random
  // order, swap one of their exams z (kept only if z has other students) for an exam x that sits
  // in the period of another of their exams y. The student then has x and y at the same time, and
  // nobody else takes both as x and y were in one period and did not clash yet.
  void rewriteEnrolments(std::uint64_t wanted) {
    if (made_ == wanted) return;
    std::vector<std::uint64_t> period_start(inst_.period_count + std::size_t{1}, 0);
    for (std::uint32_t e = 0; e < exams_; ++e) ++period_start[inst_.period_of[e] + 1];
    for (std::uint32_t p = 0; p < inst_.period_count; ++p) {
      period_start[p + 1] += period_start[p];
    }
    std::vector<std::uint32_t> period_exams(exams_);
    {
      std::vector<std::uint64_t> fill(period_start.begin(), period_start.end() - 1);
      for (std::uint32_t e = 0; e < exams_; ++e) period_exams[fill[inst_.period_of[e]]++] = e;
    }

    std::vector<std::uint32_t> order(students_);
    for (std::uint64_t s = 0; s < students_; ++s) order[s] = static_cast<std::uint32_t>(s);
    shuffle(order, rng_);
    for (const std::uint32_t s : order) {
      if (made_ == wanted) break;
      if (involved_[s] != 0) continue;
      const std::uint64_t first = inst_.first_of[s];
      const std::uint64_t count = inst_.first_of[s + 1] - first;
      if (count < 2) continue;
      const std::uint64_t iy = rng_.below(count);
      std::uint64_t iz = rng_.below(count - 1);
      if (iz >= iy) ++iz;
      const std::uint32_t y = inst_.enrolments[first + iy];
      const std::uint32_t z = inst_.enrolments[first + iz];
      const std::uint32_t p = inst_.period_of[y];
      const std::uint64_t members = period_start[p + 1] - period_start[p];
      if (inst_.students_of[z] < 2 || members < 2) continue;
      // Uniform among the exams of period p other than y.
      const std::uint32_t* in_p = period_exams.data() + period_start[p];
      const std::uint64_t j = rng_.below(members - 1);
      const std::uint32_t x = in_p[j] == y ? in_p[members - 1] : in_p[j];
      const std::uint64_t pair = key(x, y);
      if (!clash_pairs_.insert(pair).second) continue;
      inst_.enrolments[first + iz] = x;
      --inst_.students_of[z];
      ++inst_.students_of[x];
      involved_[s] = 1;
      ++made_;
    }
  }

  Instance& inst_;
  Rng& rng_;
  std::uint32_t exams_;
  std::uint64_t students_;
  std::vector<std::uint64_t> take_start_;  // CSR offsets into takers_
  std::vector<std::uint32_t> takers_;      // students grouped by exam
  std::vector<std::uint8_t> involved_;     // per student: has a clash already
  std::set<std::uint64_t> clash_pairs_;    // the clashing pairs made so far
  std::uint64_t made_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The cohort family: instances shaped like university exam data.
//
// Students of one programme and year take mostly the same exams, which is why real conflict
// graphs are dense although each student takes only a few exams. So:
//   1. The exams, in a random order, are cut into cohort pools of varied sizes (half of the
//      average size each, the rest dealt by random cuts). Every exam has a hidden period: the
//      exams of a pool take a random permutation of the periods in turn, so a pool no larger than
//      the timetable can become a clique, and the hidden periods are a clash-free timetable.
//   2. Popularity is Zipf-like over all exams (weight 2^40 / (rank + 3), ranks dealt at random),
//      and a cohort's weight is its pool's size times a random factor 1 to 8: a few big exams,
//      many small ones, cohorts of varied sizes.
//   3. A student joins a cohort by weight (student i joins the cohort of the i-th exam of the
//      random order first, and takes that exam, so that no exam is left empty) and takes
//      min + Binomial(max - min, p) exams, p set by the mean. Each exam is drawn by popularity,
//      from the cohort's pool or, with the preset's outside share, from all exams; a draw whose
//      hidden period the student already uses is drawn again (after 32 tries: by popularity
//      among all exams of the free hidden periods).
//   4. B.sol is a trivial timetable (exam e in period (e - 1) mod P), not the hidden one: the
//      solver is to find a timetable itself.

class CohortBuilder {
 public:
  CohortBuilder(const CohortShape& shape, Rng& rng) : shape_(shape), rng_(rng) {}

  Instance build() {
    makePools();
    makeWeights();
    drawStudents();
    writeTrivialSolution();
    return std::move(instance_);
  }

 private:
  static constexpr std::uint64_t kWeightScale = std::uint64_t{1} << 40;
  static constexpr std::uint64_t kRankOffset = 3;
  static constexpr int kRejections = 32;

  void makePools() {
    const std::uint32_t exams = shape_.exams;
    const std::uint32_t cohorts = shape_.cohorts;
    order_.resize(exams);
    for (std::uint32_t e = 0; e < exams; ++e) order_[e] = e;
    shuffle(order_, rng_);
    // Pool c holds order_[pool_start_[c] .. pool_start_[c + 1]).
    const std::uint32_t base = std::max<std::uint32_t>(1, exams / cohorts / 2);
    const std::uint32_t rest = exams - base * cohorts;
    std::vector<std::uint32_t> cuts(cohorts - 1);
    for (auto& cut : cuts) cut = static_cast<std::uint32_t>(rng_.below(rest + std::uint64_t{1}));
    std::sort(cuts.begin(), cuts.end());
    pool_start_.assign(cohorts + 1, 0);
    for (std::uint32_t c = 1; c < cohorts; ++c) pool_start_[c] = base * c + cuts[c - 1];
    pool_start_[cohorts] = exams;
    pool_of_.assign(exams, 0);
    hidden_.assign(exams, 0);
    std::vector<std::uint32_t> periods(shape_.periods);
    for (std::uint32_t c = 0; c < cohorts; ++c) {
      for (std::uint32_t p = 0; p < shape_.periods; ++p) periods[p] = p;
      shuffle(periods, rng_);
      for (std::uint32_t i = pool_start_[c]; i < pool_start_[c + 1]; ++i) {
        pool_of_[order_[i]] = c;
        hidden_[order_[i]] = periods[(i - pool_start_[c]) % shape_.periods];
      }
    }
  }

  void makeWeights() {
    const std::uint32_t exams = shape_.exams;
    std::vector<std::uint32_t> rank(exams);
    for (std::uint32_t e = 0; e < exams; ++e) rank[e] = e;
    shuffle(rank, rng_);
    weight_.resize(exams);
    for (std::uint32_t e = 0; e < exams; ++e) weight_[e] = kWeightScale / (rank[e] + kRankOffset);
    // Cumulative tables over order_: the whole table for draws from all exams, and its pieces,
    // restarted at each pool, for draws from one pool.
    all_cumulative_.resize(exams);
    pool_cumulative_.resize(exams);
    std::uint64_t total = 0;
    for (std::uint32_t c = 0; c < shape_.cohorts; ++c) {
      std::uint64_t in_pool = 0;
      for (std::uint32_t i = pool_start_[c]; i < pool_start_[c + 1]; ++i) {
        total += weight_[order_[i]];
        in_pool += weight_[order_[i]];
        all_cumulative_[i] = total;
        pool_cumulative_[i] = in_pool;
      }
    }
    cohort_cumulative_.resize(shape_.cohorts);
    std::uint64_t cohorts_total = 0;
    for (std::uint32_t c = 0; c < shape_.cohorts; ++c) {
      cohorts_total += (pool_start_[c + 1] - pool_start_[c]) * (1 + rng_.below(8));
      cohort_cumulative_[c] = cohorts_total;
    }
  }

  std::uint32_t drawFromAll() {
    const std::uint64_t r = rng_.below(all_cumulative_.back());
    return order_[upperIndex(all_cumulative_.data(), all_cumulative_.data() + shape_.exams, r)];
  }

  std::uint32_t drawFromPool(std::uint32_t c) {
    const std::uint64_t* first = pool_cumulative_.data() + pool_start_[c];
    const std::uint64_t* last = pool_cumulative_.data() + pool_start_[c + 1];
    return order_[pool_start_[c] + upperIndex(first, last, rng_.below(*(last - 1)))];
  }

  // By popularity among all exams whose hidden period the student does not use.
  std::uint32_t drawFree(std::uint32_t mark) {
    std::uint64_t free_weight = 0;
    for (std::uint32_t e = 0; e < shape_.exams; ++e) {
      if (used_[hidden_[e]] != mark) free_weight += weight_[e];
    }
    if (free_weight == 0) throw GenError("internal error: a student has no free period left");
    std::uint64_t r = rng_.below(free_weight);
    for (std::uint32_t e = 0;; ++e) {
      if (used_[hidden_[e]] == mark) continue;
      if (r < weight_[e]) return e;
      r -= weight_[e];
    }
  }

  void drawStudents() {
    const std::uint64_t students = shape_.students;
    instance_.exam_count = shape_.exams;
    instance_.period_count = shape_.periods;
    instance_.first_of.assign(students + 1, 0);
    instance_.enrolments.clear();
    instance_.enrolments.reserve(students * shape_.max_per_student);
    instance_.students_of.assign(shape_.exams, 0);
    used_.assign(shape_.periods, 0);
    const std::uint32_t trials = shape_.max_per_student - shape_.min_per_student;
    const std::uint64_t success = shape_.mean_tenths - std::uint64_t{10} * shape_.min_per_student;
    for (std::uint64_t s = 0; s < students; ++s) {
      const std::uint32_t mark = static_cast<std::uint32_t>(s + 1);
      std::uint32_t cohort = 0;
      if (s < shape_.exams) {
        cohort = pool_of_[order_[s]];
      } else {
        const std::uint64_t r = rng_.below(cohort_cumulative_.back());
        cohort = static_cast<std::uint32_t>(
            upperIndex(cohort_cumulative_.data(), cohort_cumulative_.data() + shape_.cohorts, r));
      }
      std::uint32_t count = shape_.min_per_student;
      for (std::uint32_t t = 0; t < trials; ++t) {
        if (rng_.below(std::uint64_t{10} * trials) < success) ++count;
      }
      for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t exam = 0;
        if (k == 0 && s < shape_.exams) {
          exam = order_[s];
        } else {
          int attempt = 0;
          for (; attempt < kRejections; ++attempt) {
            exam =
                rng_.below(1000) < shape_.outside_permille ? drawFromAll() : drawFromPool(cohort);
            if (used_[hidden_[exam]] != mark) break;
          }
          if (attempt == kRejections) exam = drawFree(mark);
        }
        used_[hidden_[exam]] = mark;
        instance_.enrolments.push_back(exam);
        ++instance_.students_of[exam];
      }
      instance_.first_of[s + 1] = instance_.enrolments.size();
    }
  }

  void writeTrivialSolution() {
    instance_.period_of.resize(shape_.exams);
    for (std::uint32_t e = 0; e < shape_.exams; ++e) instance_.period_of[e] = e % shape_.periods;
  }

  const CohortShape& shape_;
  Rng& rng_;
  Instance instance_;
  std::vector<std::uint32_t> order_;              // exams, pool after pool
  std::vector<std::uint32_t> pool_start_;         // per cohort, into order_
  std::vector<std::uint32_t> pool_of_;            // per exam
  std::vector<std::uint32_t> hidden_;             // per exam: its period in the hidden timetable
  std::vector<std::uint64_t> weight_;             // per exam: popularity
  std::vector<std::uint64_t> all_cumulative_;     // over order_
  std::vector<std::uint64_t> pool_cumulative_;    // over order_, restarted at each pool
  std::vector<std::uint64_t> cohort_cumulative_;  // per cohort
  std::vector<std::uint32_t> used_;  // == mark: the current student uses the hidden period
};

// ---------------------------------------------------------------------------------------------
// Statistics (--stats): what makes an instance easy or hard to timetable.

struct Stats {
  std::uint64_t enrolments = 0;
  std::uint32_t largest_exam = 0;
  std::uint64_t conflict_pairs = 0;
  std::uint32_t greedy_colours = 0;
  std::uint32_t clique = 0;  // 0: not sought (too many exams)
};

Stats measure(const Instance& inst) {
  Stats stats;
  const std::uint32_t exams = inst.exam_count;
  const std::uint64_t students = inst.first_of.size() - 1;
  stats.enrolments = inst.enrolments.size();
  for (const std::uint32_t count : inst.students_of) {
    stats.largest_exam = std::max(stats.largest_exam, count);
  }
  std::vector<std::uint64_t> keys;
  for (std::uint64_t s = 0; s < students; ++s) {
    for (std::uint64_t i = inst.first_of[s]; i < inst.first_of[s + 1]; ++i) {
      for (std::uint64_t j = i + 1; j < inst.first_of[s + 1]; ++j) {
        const std::uint32_t a = inst.enrolments[i], b = inst.enrolments[j];
        if (a != b) keys.push_back(std::uint64_t{std::min(a, b)} * exams + std::max(a, b));
      }
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  stats.conflict_pairs = keys.size();
  std::vector<std::uint64_t> start(exams + std::size_t{1}, 0);
  for (const std::uint64_t key : keys) {
    ++start[key / exams + 1];
    ++start[key % exams + 1];
  }
  for (std::uint32_t e = 0; e < exams; ++e) start[e + 1] += start[e];
  std::vector<std::uint32_t> adjacent(start.back());
  {
    std::vector<std::uint64_t> fill(start.begin(), start.end() - 1);
    for (const std::uint64_t key : keys) {
      const auto a = static_cast<std::uint32_t>(key / exams);
      const auto b = static_cast<std::uint32_t>(key % exams);
      adjacent[fill[a]++] = b;
      adjacent[fill[b]++] = a;
    }
  }
  keys = {};
  const auto degree = [&](std::uint32_t e) { return start[e + 1] - start[e]; };

  // DSatur: the uncoloured exam with the most distinct neighbour colours (then the highest
  // degree, then the lowest number) takes the lowest colour free for it.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> colour(exams, kNone);
  std::vector<std::uint32_t> saturation(exams, 0);
  std::vector<std::vector<std::uint8_t>> seen(exams);  // per exam: neighbour colours met
  for (std::uint32_t step = 0; step < exams; ++step) {
    std::uint32_t pick = kNone;
    for (std::uint32_t e = 0; e < exams; ++e) {
      if (colour[e] != kNone) continue;
      if (pick == kNone || saturation[e] > saturation[pick] ||
          (saturation[e] == saturation[pick] && degree(e) > degree(pick))) {
        pick = e;
      }
    }
    std::uint32_t c = 0;
    while (c < seen[pick].size() && seen[pick][c] != 0) ++c;
    colour[pick] = c;
    stats.greedy_colours = std::max(stats.greedy_colours, c + 1);
    for (std::uint64_t i = start[pick]; i < start[pick + 1]; ++i) {
      const std::uint32_t other = adjacent[i];
      if (colour[other] != kNone) continue;
      if (seen[other].size() <= c) seen[other].resize(c + std::size_t{1}, 0);
      if (seen[other][c] == 0) {
        seen[other][c] = 1;
        ++saturation[other];
      }
    }
  }

  // A lower bound: from every exam, a clique grown greedily among its neighbours by degree.
  constexpr std::uint32_t kCliqueLimit = 5000;
  if (exams <= kCliqueLimit) {
    std::vector<std::uint8_t> matrix(std::size_t{exams} * exams, 0);
    for (std::uint32_t e = 0; e < exams; ++e) {
      for (std::uint64_t i = start[e]; i < start[e + 1]; ++i) {
        matrix[std::size_t{e} * exams + adjacent[i]] = 1;
      }
    }
    std::vector<std::uint32_t> candidates, clique;
    for (std::uint32_t e = 0; e < exams; ++e) {
      candidates.assign(adjacent.begin() + static_cast<std::ptrdiff_t>(start[e]),
                        adjacent.begin() + static_cast<std::ptrdiff_t>(start[e + 1]));
      std::sort(candidates.begin(), candidates.end(), [&](std::uint32_t a, std::uint32_t b) {
        return degree(a) != degree(b) ? degree(a) > degree(b) : a < b;
      });
      clique.assign(1, e);
      for (const std::uint32_t c : candidates) {
        bool joins = true;
        for (const std::uint32_t member : clique) {
          if (matrix[std::size_t{c} * exams + member] == 0) {
            joins = false;
            break;
          }
        }
        if (joins) clique.push_back(c);
      }
      stats.clique = std::max(stats.clique, static_cast<std::uint32_t>(clique.size()));
    }
  }
  return stats;
}

void printStats(const Instance& inst, const Stats& stats) {
  const std::uint64_t students = inst.first_of.size() - 1;
  const std::uint64_t exams = inst.exam_count;
  const std::uint64_t pairs = exams * (exams - 1) / 2;
  // Fixed-point by integer arithmetic, like everything else here.
  const std::uint64_t per_student = (stats.enrolments * 100 + students / 2) / students;
  const std::uint64_t density = pairs == 0 ? 0 : (stats.conflict_pairs * 1000 + pairs / 2) / pairs;
  std::printf(
      "exams %llu  students %llu  enrolments %llu  per student %llu.%02llu  largest exam %u  "
      "conflict pairs %llu  density %llu.%llu %%  greedy colours %u  clique %u  periods %u\n",
      static_cast<unsigned long long>(exams), static_cast<unsigned long long>(students),
      static_cast<unsigned long long>(stats.enrolments),
      static_cast<unsigned long long>(per_student / 100),
      static_cast<unsigned long long>(per_student % 100), stats.largest_exam,
      static_cast<unsigned long long>(stats.conflict_pairs),
      static_cast<unsigned long long>(density / 10), static_cast<unsigned long long>(density % 10),
      stats.greedy_colours, stats.clique, inst.period_count);
}

// ---------------------------------------------------------------------------------------------
// Output

class TextFile {
 public:
  explicit TextFile(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
      throw GenError("cannot write " + path_ + ": " + std::strerror(errno));
    }
    buffer_.reserve(kBlock + 64);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() {
    if (file_ != nullptr) {  // Not closed properly: an error is on its way; drop the partial file.
      std::fclose(file_);
      std::remove(path_.c_str());
    }
  }

  void number(std::uint64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
  }
  void line(std::uint64_t value) {
    number(value);
    buffer_.push_back('\n');
  }
  void pair(std::uint64_t first, std::uint64_t second) {
    number(first);
    buffer_.push_back(' ');
    number(second);
    buffer_.push_back('\n');
    if (buffer_.size() >= kBlock) flush();
  }

  void close() {
    flush();
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) fail();
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 22;

  void flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      fail();
    }
    buffer_.clear();
  }
  [[noreturn]] void fail() {
    const int code = errno;
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    std::remove(path_.c_str());
    throw GenError("cannot write " + path_ + ": " + std::strerror(code));
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

void writeInstance(const Instance& inst, const std::string& base) {
  {
    TextFile res(base + ".RES");
    res.line(inst.period_count);
    res.close();
  }
  {
    TextFile exm(base + ".exm");
    for (std::uint32_t e = 0; e < inst.exam_count; ++e) {
      exm.pair(e + std::uint64_t{1}, inst.students_of[e]);
    }
    exm.close();
  }
  {
    TextFile stu(base + ".stu");
    const std::uint64_t students = inst.first_of.size() - 1;
    for (std::uint64_t s = 0; s < students; ++s) {
      for (std::uint64_t i = inst.first_of[s]; i < inst.first_of[s + 1]; ++i) {
        stu.pair(s + 1, inst.enrolments[i] + std::uint64_t{1});
      }
    }
    stu.close();
  }
  {
    TextFile sol(base + ".sol");
    for (std::uint32_t e = 0; e < inst.exam_count; ++e) {
      sol.pair(e + std::uint64_t{1}, inst.period_of[e]);
    }
    sol.close();
  }
}

// ---------------------------------------------------------------------------------------------
// Arguments

std::uint64_t parseCount(std::string_view option, std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw GenError(
        std::string(option) + " needs a non-negative integer, not '" + std::string(text) + "'",
        true);
  }
  return value;
}

Options parseArguments(int argc, char** argv) {
  if (argc < 3) throw GenError("missing arguments", true);
  Options options;
  const std::string_view size = argv[1];
  options.out_base = argv[2];
  if (options.out_base.empty()) throw GenError("OUTBASE must not be empty", true);
  const bool custom = size == "custom";
  for (const CohortPreset& candidate : kCohortPresets) {
    if (candidate.name == size) {
      options.cohort = true;
      options.cohort_shape = candidate.shape;
    }
  }
  if (!custom && !options.cohort) {
    const Preset* preset = nullptr;
    for (const Preset& candidate : kPresets) {
      if (candidate.name == size) preset = &candidate;
    }
    if (preset == nullptr) throw GenError("unknown SIZE '" + std::string(size) + "'", true);
    options.shape = preset->shape;
  }
  bool seen_students = false, seen_exams = false, seen_per_student = false, seen_periods = false;
  for (int i = 3; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--stats") {
      options.stats = true;
      continue;
    }
    if (i + 1 >= argc) throw GenError(std::string(option) + " needs a value", true);
    if (options.cohort && option != "--seed" && option != "--periods") {
      throw GenError("the real-* shapes take only --seed, --periods and --stats, not '" +
                         std::string(option) + "'",
                     true);
    }
    if (option == "--popularity") {
      const std::string_view kind = argv[++i];
      if (kind != "zipf" && kind != "uniform") {
        throw GenError("--popularity needs zipf or uniform, not '" + std::string(kind) + "'", true);
      }
      options.shape.uniform = kind == "uniform";
      continue;
    }
    const std::uint64_t value = parseCount(option, argv[++i]);
    if (option == "--seed") {
      options.seed = value;
    } else if (option == "--clashes") {
      options.clashes = value;
    } else if (options.cohort && option == "--periods") {
      // The hidden timetable needs a period for each exam of the busiest student.
      if (value < options.cohort_shape.max_per_student || value > kMaxPeriods) {
        throw GenError("--periods must be in " +
                       std::to_string(options.cohort_shape.max_per_student) + ".." +
                       std::to_string(kMaxPeriods) + " for " + std::string(size));
      }
      options.cohort_shape.periods = static_cast<std::uint32_t>(value);
    } else if (custom && option == "--students") {
      options.shape.students = value;
      seen_students = true;
    } else if (custom && option == "--exams") {
      options.shape.exams = value;
      seen_exams = true;
    } else if (custom && option == "--per-student") {
      options.shape.min_per_student = options.shape.max_per_student = value;
      seen_per_student = true;
    } else if (custom && option == "--periods") {
      options.shape.periods = value;
      seen_periods = true;
    } else {
      throw GenError("unknown option '" + std::string(option) + "'", true);
    }
  }
  if (custom) {
    if (!seen_students || !seen_exams || !seen_per_student || !seen_periods) {
      throw GenError("custom needs --students, --exams, --per-student and --periods", true);
    }
    const Shape& shape = options.shape;
    if (shape.students < 1 || shape.students > kMaxStudents) {
      throw GenError("--students must be in 1.." + std::to_string(kMaxStudents));
    }
    if (shape.exams < 1 || shape.exams > kMaxExams) {
      throw GenError("--exams must be in 1.." + std::to_string(kMaxExams));
    }
    if (shape.periods < 1 || shape.periods > kMaxPeriods) {
      throw GenError("--periods must be in 1.." + std::to_string(kMaxPeriods));
    }
    // A clash-free student cannot take more exams than there are periods (or exams).
    const std::uint64_t room = std::min(shape.exams, shape.periods);
    if (shape.min_per_student < 1 || shape.min_per_student > room) {
      throw GenError("--per-student must be in 1.." + std::to_string(room) +
                     " (at most the number of exams and of periods)");
    }
    if (shape.students * shape.max_per_student > kMaxEnrolments) {
      throw GenError("more than " + std::to_string(kMaxEnrolments) + " enrolments");
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    }
    const Options options = parseArguments(argc, argv);
    Rng rng(options.seed);
    Instance instance;
    if (options.cohort) {
      instance = CohortBuilder(options.cohort_shape, rng).build();
    } else {
      instance = Builder(options.shape, rng).build();
      ClashMaker(instance, rng).make(options.clashes);
    }
    writeInstance(instance, options.out_base);
    if (options.stats) printStats(instance, measure(instance));
    return 0;
  } catch (const GenError& error) {
    std::fprintf(stderr, "exameval-gen: %s\n", error.what());
    if (error.show_usage()) std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "exameval-gen: out of memory\n");
    return 2;
  }
}

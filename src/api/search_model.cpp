/*
 * Holds a timetable for the annealing chains and prices changes to it without recounting the
 * whole. The constructor builds the exam-period table, derives the starting sum from it and sorts
 * out which exams may move. From then on sum_, periods_ and the table have to change together,
 * which move() and applyKempe() see to. A Kempe chain takes two calls: kempeDelta() finds and
 * prices it in the scratch members, and applyKempe() carries out what was found last.
 */
#include "api/search_model.h"

#include <algorithm>
#include <cmath>

namespace exameval {

namespace {

// Kempe steps of 65536, times the entries a chain walks: as many entries as
// about 10240 single moves of ten entries each, so that the chains take about
// as much time as the single moves.
constexpr double kKempeWork = 10240.0 * 64;

// A slot past the end reads as not set, which is how an empty vector comes to mean "none".
bool flagged(const std::vector<std::uint8_t>& flags, std::size_t slot) {
  return slot < flags.size() && flags[slot] != 0;
}

// The exams whose share enters the weighted sum: neither clashing nor listed
// twice in a record.
std::vector<std::uint8_t> countedExams(const TimetableEvaluator& evaluator,
                                       const std::vector<std::uint8_t>& clashing) {
  std::vector<std::uint8_t> counted(evaluator.tableSize(), 0);
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    const auto slot = static_cast<std::size_t>(exam);
    // Pinned exams stay counted: they cannot move, but their neighbours can, and that changes
    // their share.
    counted[slot] = !flagged(clashing, slot) && !listsItself(evaluator, exam) ? 1 : 0;
  }
  return counted;
}

}  // namespace

bool listsItself(const TimetableEvaluator& evaluator, ExamNumber exam) {
  const auto exams = evaluator.conflictList(exam).exams();
  return std::find(exams.begin(), exams.end(), exam) != exams.end();
}

bool clashesIn(const TimetableEvaluator& evaluator, std::span<const Period> periods,
               ExamNumber exam) {
  const auto at = [&](ExamNumber other) {
    const auto slot = static_cast<std::size_t>(other);
    // An exam beyond the given periods reads as unassigned.
    return slot < periods.size() ? periods[slot] : kUnassignedPeriod;
  };
  const Period own = at(exam);
  return std::ranges::any_of(evaluator.conflictList(exam).exams(), [&](ExamNumber other) {
    return other == exam || (other >= 1 && other <= evaluator.examCount() && at(other) == own);
  });
}

// periods_ is declared before costs_, so the table is built from the member and not from the
// moved-from parameter.
SearchState::SearchState(const TimetableEvaluator& evaluator, std::vector<Period> periods,
                         const std::vector<std::uint8_t>& clashing,
                         const std::vector<std::uint8_t>& pinned)
    : evaluator_(&evaluator),
      periods_(std::move(periods)),
      costs_(evaluator, periods_, countedExams(evaluator, clashing)),
      frozen_(periods_.size(), 0),
      mark_(periods_.size(), 0) {
  std::int64_t twice = 0;
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    const auto slot = static_cast<std::size_t>(exam);
    const bool clashes = flagged(clashing, slot);
    // An exam that merely lists itself is not frozen: it clashes in every period alike, so moving
    // it leaves the hard score as it is.
    frozen_[slot] = clashes || flagged(pinned, slot) ? 1 : 0;
    clashingExams_ += clashes || listsItself(evaluator, exam) ? 1 : 0;
    const Period own = period(exam);
    if (own >= 0 && own < periodCount()) twice += costs_.cost(exam, own);
    const auto exams = evaluator.conflictList(exam).exams();
    // Without a neighbour among 1 to examCount, a move would change no cost, so such exams would
    // waste proposals.
    const bool alone = std::all_of(exams.begin(), exams.end(), [&](ExamNumber other) {
      return other == exam || other < 1 || other > evaluator.examCount();
    });
    if (!alone && frozen_[static_cast<std::size_t>(exam)] == 0) movable_.push_back(exam);
  }
  // Every pair that counts stands in the rows of both its exams.
  sum_ = twice / 2;
}

void SearchState::calibrateKempeShare(std::uint64_t seed) {
  if (movable_.empty() || periodCount() < 2) return;
  Random random(seed ^ 0x6b656d70ULL);
  // Entries a Kempe chain walks, against about ten for a single move.
  std::int64_t entries = 0;
  constexpr int kChains = 256;
  for (int sample = 0; sample < kChains; ++sample) {
    const ExamNumber exam = movable_[random.below(static_cast<std::uint32_t>(movable_.size()))];
    auto to = static_cast<Period>(random.below(static_cast<std::uint32_t>(periodCount() - 1)));
    // Skips the exam's own period: with 5 periods and the exam in 2, draws 0 to 3 become 0, 1, 3
    // and 4.
    to += to >= period(exam) ? 1 : 0;
    std::int64_t delta = 0;
    // The result is ignored on purpose: a refused chain has cost the walk up to the refusal, and
    // its members so far count as work. Nothing is applied, so the timetable stays as it was.
    kempeDelta(exam, to, delta);
    for (const ExamNumber member : members_) {
      entries += static_cast<std::int64_t>(evaluator_->conflictList(member).size());
    }
  }
  const double perChain = std::max(1.0, static_cast<double>(entries) / kChains);
  // At 512 entries a chain the share is 655360 / 512 = 1280 of 65536; at 40 or fewer it reaches
  // the cap of 16384, a quarter of the proposals.
  kempeShare_ =
      static_cast<std::uint32_t>(std::clamp(std::lround(kKempeWork / perChain), 1L, 16384L));
}

bool SearchState::kempeDelta(ExamNumber exam, Period to, std::int64_t& delta) {
  const Period from = period(exam);
  // A new epoch unmarks every exam at once. When the counter wraps to 0, old marks could match
  // again, so they are cleared and counting restarts at 1.
  if (++epoch_ == 0) {
    std::fill(mark_.begin(), mark_.end(), 0);
    epoch_ = 1;
  }
  members_.clear();
  members_.push_back(exam);
  mark_[static_cast<std::size_t>(exam)] = epoch_;
  const ExamNumber examCount = evaluator_->examCount();
  std::int64_t change = 0;
  // count x (counted + counted) over the entries between members, each seen
  // from both ends: the table prices those pairs as if one end stayed put.
  std::int64_t inner = 0;
  // members_ is the queue as well as the result and grows during the loop, hence the index:
  // push_back may move the storage.
  for (std::size_t next = 0; next < members_.size(); ++next) {
    const ExamNumber member = members_[next];
    const Period own = period(member);
    const std::int64_t* row = costs_.costRow(member);
    change += row[own == from ? to : from] - row[own];
    const ExamCountList& list = evaluator_->conflictList(member);
    const auto exams = list.exams();
    const auto narrow = list.narrowCounts();
    const std::int64_t counted = costs_.counted(member) ? 1 : 0;
    for (std::size_t i = 0; i < exams.size(); ++i) {
      const ExamNumber other = exams[i];
      if (other == member || other < 1 || other > examCount) continue;
      const auto slot = static_cast<std::size_t>(other);
      const Period otherPeriod = periods_[slot];
      if (otherPeriod != from && otherPeriod != to) continue;
      const std::int64_t count = entryCount(list, i, narrow);
      // Added before the mark is tested, because the second end of a pair meets a neighbour that
      // is already marked. Example: count 3, distance 1, both counted. Each end's row change books
      // -96 for the pair, though the exchange keeps its distance; inner gains 6 + 6, and 12 x 16 =
      // 192 cancels the two.
      inner += count * (counted + (costs_.counted(other) ? 1 : 0));
      if (mark_[slot] == epoch_) continue;
      // delta is left unset and members_ incomplete here, so a refused chain must not be applied.
      if (frozen_[slot] != 0) return false;
      mark_[slot] = epoch_;
      members_.push_back(other);
    }
  }
  delta = change + inner * weightBetween(from, to);
  return true;
}

// from and to must be those of the last kempeDelta(), and no other chain may have been sought
// since, as that overwrites members_.
void SearchState::applyKempe(Period from, Period to, std::int64_t delta) {
  for (const ExamNumber member : members_) {
    const Period own = period(member);
    const Period target = own == from ? to : from;
    costs_.move(member, own, target);
    periods_[static_cast<std::size_t>(member)] = target;
  }
  // The sum advances by the priced delta and is not recomputed, so a wrong delta would stay in it.
  sum_ += delta;
}

}  // namespace exameval

/*
 * Loads an instance from files or from memory into one evaluator, held through a shared pointer,
 * and answers queries out of it. Both ways in run the same loading steps and differ just in the
 * source they build. Solutions come in separately: their periods are read against the instance's
 * exam count, then checked for unplaced exams before the caller gets them.
 */
#include <array>
#include <optional>
#include <string>

#include "api/instance_data.h"
#include "evaluator/errors.h"
#include "evaluator/fixed_format.h"
#include "evaluator/input_source.h"

namespace exameval {

namespace {

// The instance steps of exameval's run, in its order, so that the first
// failure is the one exameval reports.
std::shared_ptr<Instance::Data> loadFrom(const InputSource& source) {
  auto data = std::make_shared<Instance::Data>();
  TimetableEvaluator& evaluator = data->evaluator;
  evaluator.readPeriodCount(source);
  evaluator.readExams(source);
  evaluator.readStudents(source);
  // Comes last because the graph rests on the exams and records read above.
  evaluator.buildConflictGraph();
  return data;
}

}  // namespace

Instance Instance::load(const std::string& base) {
  return Instance(loadFrom(InputSource(base)));
}

Instance Instance::fromText(std::string_view res, std::string_view exm, std::string_view stu,
                            const std::string& name) {
  // The views are copied into strings, so the caller's buffers need not outlive this call.
  return Instance(loadFrom(InputSource::inMemory(
      name, {std::string(res), std::string(exm), std::string(stu), std::nullopt})));
}

std::int32_t Instance::periodCount() const noexcept {
  return data_->evaluator.periodCount();
}
std::int32_t Instance::examCount() const noexcept {
  return data_->evaluator.examCount();
}
std::int64_t Instance::recordCount() const noexcept {
  return data_->evaluator.studentCount();
}
// Conflict lists may name exams above examCount(), so an array indexed by a listed exam needs this
// size.
Exam Instance::examLimit() const noexcept {
  return static_cast<Exam>(data_->evaluator.tableSize());
}

// The span views the evaluator's own list: it stays valid while some copy of the instance lives.
std::span<const Exam> Instance::conflictExams(Exam exam) const {
  return data_->evaluator.conflictList(exam).exams();
}

std::vector<std::int64_t> Instance::conflictCounts(Exam exam) const {
  // Entry i belongs to entry i of conflictExams(); countAt() also resolves counts too large for
  // the narrow span.
  const ExamCountList& list = data_->evaluator.conflictList(exam);
  std::vector<std::int64_t> counts(list.size());
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = list.countAt(i);
  return counts;
}

std::strong_ordering Instance::compare(const Cost& a, const Cost& b) const noexcept {
  // Twice the penalty times the records, exactly: 128 bits hold every product.
  __extension__ using Wide = __int128;
  // With no records there is no weighted sum to divide: only clashes count.
  if (recordCount() == 0) return a.clashingExams <=> b.clashingExams;
  // With 10 records one clashing exam weighs 4000000000, so {1, 0} ranks behind {0, 3999999999}
  // and level with {0, 4000000000}.
  const auto scaled = [records = static_cast<Wide>(recordCount())](const Cost& cost) {
    return static_cast<Wide>(cost.clashingExams) * 400000000 * records + cost.weightedSum;
  };
  return scaled(a) <=> scaled(b);
}

double Instance::penalty(std::span<const Period> periods) const {
  data_->evaluator.requireAllPlaced(std::string(), periods);
  return penaltyFor(data_->evaluator, periods);
}

std::vector<Period> readSolution(const Instance& instance, const std::string& path) {
  const TimetableEvaluator& evaluator = instance.data().evaluator;
  const FileContent file = loadFile(path, kStatusPeriodOrSolutionUnopened);
  std::vector<Period> periods = readPeriods(file, evaluator.examCount());
  evaluator.requireAllPlaced(file, periods);
  return periods;
}

// Runs the same checks as readSolution(), with name standing where the path would.
std::vector<Period> parseSolution(const Instance& instance, std::string_view text,
                                  const std::string& name) {
  const TimetableEvaluator& evaluator = instance.data().evaluator;
  const FileContent file(name, std::string(text));
  std::vector<Period> periods = readPeriods(file, evaluator.examCount());
  evaluator.requireAllPlaced(file, periods);
  return periods;
}

std::string formatPenalty(double penalty) {
  return formatFixed6(penalty);
}

}  // namespace exameval

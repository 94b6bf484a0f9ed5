// The lists every evaluation reads, derived once from the file's sections in
// time linear in the enrolments and the conflict pairs.
#include <algorithm>
#include <map>
#include <numeric>

#include "itc/instance_data.h"

namespace exameval::itc {
namespace {

// Each exam's students ascending and distinct (a student listed twice on one
// line is one student there).
void normaliseStudents(const RawInstance& raw, Instance::Data& data) {
  // Reads only the student list and offsets of raw, which must still be in place when this runs.
  // An exam listing students 7, 3, 7 ends up with 3, 7 and size 2.
  const std::int32_t exams = data.exams;
  data.studentOffsets.assign(static_cast<std::size_t>(exams) + 1, 0);
  data.studentList.reserve(raw.studentList.size());
  data.size.assign(static_cast<std::size_t>(exams), 0);
  std::vector<std::int64_t> scratch;
  for (std::int32_t exam = 0; exam < exams; ++exam) {
    const auto begin = raw.studentList.begin() + raw.studentOffsets[static_cast<std::size_t>(exam)];
    const auto end =
        raw.studentList.begin() + raw.studentOffsets[static_cast<std::size_t>(exam) + 1];
    scratch.assign(begin, end);
    // Unique drops only adjacent repeats, so the list has to be in order first; the linear test
    // spares the sort for lines already ascending.
    if (!std::is_sorted(scratch.begin(), scratch.end())) std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    data.studentList.insert(data.studentList.end(), scratch.begin(), scratch.end());
    // The end of this exam's part is also the start of the next one's; entry 0 stays 0 from the
    // assign above.
    data.studentOffsets[static_cast<std::size_t>(exam) + 1] =
        static_cast<std::int64_t>(data.studentList.size());
    data.size[static_cast<std::size_t>(exam)] = static_cast<std::int32_t>(scratch.size());
  }
}

// The exams of every student, as offsets by a dense student index, and the
// number of distinct students. Student numbers are bounded by the reader, so
// a counting pass over them is linear.
void buildNeighbours(Instance::Data& data) {
  // Needs the output of normaliseStudents. It numbers the students densely, inverts the exam lists
  // into exams per student, counts for each exam how often every other exam turns up among its
  // students, and finally transposes those counts into ordered lists.
  const std::int32_t exams = data.exams;
  // Stays -1 without enrolments, which makes the direct table below empty.
  std::int64_t maxStudent = -1;
  for (const std::int64_t s : data.studentList) maxStudent = std::max(maxStudent, s);
  // Dense student indices, so that the counting arrays follow the enrolments
  // rather than the largest number.
  std::vector<std::int32_t> dense;
  std::vector<std::int64_t> sortedStudents;
  const std::size_t enrolments = data.studentList.size();
  // A table indexed by student number is used only while it stays in proportion to the enrolments.
  // With 1000 enrolments the bound is 5024, so a largest number of 5023 is looked up directly and
  // 5024 goes through sorting.
  const bool direct = maxStudent < static_cast<std::int64_t>(4 * enrolments + 1024);
  std::int64_t studentCount = 0;
  std::vector<std::int32_t> indexOf;  // per enrolment
  indexOf.resize(enrolments);
  if (direct) {
    dense.assign(static_cast<std::size_t>(maxStudent + 1), -1);
    for (std::size_t i = 0; i < enrolments; ++i) {
      std::int32_t& slot = dense[static_cast<std::size_t>(data.studentList[i])];
      // Students are numbered as first met here and by ascending number in the other branch; both
      // do, since the index only serves as a key within this function.
      if (slot < 0) slot = static_cast<std::int32_t>(studentCount++);
      indexOf[i] = slot;
    }
  } else {
    sortedStudents = data.studentList;
    std::sort(sortedStudents.begin(), sortedStudents.end());
    sortedStudents.erase(std::unique(sortedStudents.begin(), sortedStudents.end()),
                         sortedStudents.end());
    studentCount = static_cast<std::int64_t>(sortedStudents.size());
    for (std::size_t i = 0; i < enrolments; ++i) {
      // Every enrolment's student is in the sorted list, so lower_bound lands on the student
      // itself and its position is the index.
      indexOf[i] = static_cast<std::int32_t>(
          std::lower_bound(sortedStudents.begin(), sortedStudents.end(), data.studentList[i]) -
          sortedStudents.begin());
    }
  }
  data.students = studentCount;

  // Exams per student, ascending by exam since exams are visited in order.
  std::vector<std::int64_t> studentOffsets(static_cast<std::size_t>(studentCount) + 1, 0);
  // Counts go one place to the right so that the running sum turns them into start offsets: counts
  // 2, 1, 3 are stored as 0, 2, 1, 3 and become 0, 2, 3, 6.
  for (const std::int32_t s : indexOf) ++studentOffsets[static_cast<std::size_t>(s) + 1];
  std::partial_sum(studentOffsets.begin(), studentOffsets.end(), studentOffsets.begin());
  std::vector<Exam> examsOf(enrolments);
  {
    // Write positions, one per student, start as a copy because the offsets themselves are needed
    // again below.
    std::vector<std::int64_t> fill(studentOffsets.begin(), studentOffsets.end() - 1);
    for (Exam exam = 0; exam < exams; ++exam) {
      for (std::int64_t i = data.studentOffsets[static_cast<std::size_t>(exam)];
           i < data.studentOffsets[static_cast<std::size_t>(exam) + 1]; ++i) {
        examsOf[static_cast<std::size_t>(
            fill[static_cast<std::size_t>(indexOf[static_cast<std::size_t>(i)])]++)] = exam;
      }
    }
  }

  // Each exam's neighbours in the order met, then transposed into ascending order.
  std::vector<std::int32_t> counts(static_cast<std::size_t>(exams), 0);
  std::vector<Exam> touched;
  std::vector<std::int64_t> unsortedOffsets(static_cast<std::size_t>(exams) + 1, 0);
  std::vector<Exam> unsortedExams;
  std::vector<std::int32_t> unsortedShared;
  for (Exam exam = 0; exam < exams; ++exam) {
    touched.clear();
    for (std::int64_t i = data.studentOffsets[static_cast<std::size_t>(exam)];
         i < data.studentOffsets[static_cast<std::size_t>(exam) + 1]; ++i) {
      const auto s = static_cast<std::size_t>(indexOf[static_cast<std::size_t>(i)]);
      for (std::int64_t j = studentOffsets[s]; j < studentOffsets[s + 1]; ++j) {
        const Exam other = examsOf[static_cast<std::size_t>(j)];
        // Each student's list includes the exam being processed; without this test every exam with
        // students would become its own neighbour.
        if (other == exam) continue;
        // The first hit records the exam and later hits only count, so touched holds no repeats. A
        // student is in an exam's list at most once, which makes the count the number of shared
        // students.
        if (counts[static_cast<std::size_t>(other)]++ == 0) touched.push_back(other);
      }
    }
    for (const Exam other : touched) {
      unsortedExams.push_back(other);
      unsortedShared.push_back(counts[static_cast<std::size_t>(other)]);
      // Resetting just the touched entries leaves counts all zero for the next exam without a pass
      // over every exam.
      counts[static_cast<std::size_t>(other)] = 0;
    }
    unsortedOffsets[static_cast<std::size_t>(exam) + 1] =
        static_cast<std::int64_t>(unsortedExams.size());
  }
  // The graph is symmetric: listing each exam a in the lists of its neighbours,
  // a ascending, gives every list in ascending order.
  data.neighbourOffsets.assign(static_cast<std::size_t>(exams) + 1, 0);
  // An exam appears in as many neighbours' lists as it has neighbours, so the length of its
  // unsorted list is also the length of its final one.
  for (Exam exam = 0; exam < exams; ++exam) {
    data.neighbourOffsets[static_cast<std::size_t>(exam) + 1] =
        unsortedOffsets[static_cast<std::size_t>(exam) + 1] -
        unsortedOffsets[static_cast<std::size_t>(exam)];
  }
  std::partial_sum(data.neighbourOffsets.begin(), data.neighbourOffsets.end(),
                   data.neighbourOffsets.begin());
  data.neighbourList.resize(unsortedExams.size());
  data.sharedList.resize(unsortedExams.size());
  std::vector<std::int64_t> fill(data.neighbourOffsets.begin(), data.neighbourOffsets.end() - 1);
  // If exam 2 met exam 1 before exam 0, its unsorted list is 1, 0; here exam 0 writes itself into
  // the list of 2 first and exam 1 second, giving 0, 1. The shared count is the same from either
  // side, so it moves along unchanged.
  for (Exam exam = 0; exam < exams; ++exam) {
    for (std::int64_t i = unsortedOffsets[static_cast<std::size_t>(exam)];
         i < unsortedOffsets[static_cast<std::size_t>(exam) + 1]; ++i) {
      const auto other = static_cast<std::size_t>(unsortedExams[static_cast<std::size_t>(i)]);
      const auto at = static_cast<std::size_t>(fill[other]++);
      data.neighbourList[at] = exam;
      data.sharedList[at] = unsortedShared[static_cast<std::size_t>(i)];
    }
  }
}

// Relies on data.size from normaliseStudents and on the sections already moved into data; the
// neighbour lists are not used.
void buildDerived(Instance::Data& data) {
  const std::int32_t exams = data.exams;
  // Distinct durations, for the per-slot counts of the mixed-durations term.
  std::map<std::int32_t, std::int32_t> classes;
  // Repeats are ignored by emplace and the map iterates in ascending order, so durations 120, 60,
  // 120 give class 0 to 60 and class 1 to 120, and the exams get 1, 0, 1.
  for (const std::int32_t d : data.duration) classes.emplace(d, 0);
  std::int32_t next = 0;
  for (auto& entry : classes) entry.second = next++;
  data.durationClasses = next;
  data.durationClass.resize(static_cast<std::size_t>(exams));
  for (std::int32_t e = 0; e < exams; ++e) {
    data.durationClass[static_cast<std::size_t>(e)] =
        classes[data.duration[static_cast<std::size_t>(e)]];
  }

  // FRONTLOAD's largest exams: by size, the lower number first among equals.
  std::vector<Exam> order(static_cast<std::size_t>(exams));
  std::iota(order.begin(), order.end(), 0);
  // The weight may exceed the number of exams: 100 largest of 40 exams marks all 40, and the
  // partial sort stays within the array.
  const auto largest =
      static_cast<std::size_t>(std::min<std::int64_t>(data.weights.frontLoadLargest, exams));
  // Only the leading entries need to be in order. The tie-break on the number makes the choice
  // unique: for sizes 30, 50, 50 and one largest exam, exam 1 is marked.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(largest),
                    order.end(), [&](Exam a, Exam b) {
                      const auto sa = data.size[static_cast<std::size_t>(a)];
                      const auto sb = data.size[static_cast<std::size_t>(b)];
                      return sa != sb ? sa > sb : a < b;
                    });
  data.frontLoaded.assign(static_cast<std::size_t>(exams), 0);
  for (std::size_t i = 0; i < largest; ++i)
    data.frontLoaded[static_cast<std::size_t>(order[i])] = 1;
  data.lastPeriods.assign(static_cast<std::size_t>(data.periods), 0);
  for (std::int32_t p = 0; p < data.periods; ++p) {
    // With 10 periods and a last count of 3, periods 7, 8 and 9 are marked. A count of 0 marks
    // none, and one above the number of periods makes the bound negative and marks them all.
    data.lastPeriods[static_cast<std::size_t>(p)] = p >= data.periods - data.weights.frontLoadLast;
  }

  // Days by date, numbered in order of first appearance.
  std::map<std::string, std::int32_t> days;
  data.day.resize(static_cast<std::size_t>(data.periods));
  for (std::int32_t p = 0; p < data.periods; ++p) {
    // The size is taken before the insertion, so a new date gets the number of dates seen so far.
    // For a known date emplace leaves the map alone and returns the existing entry, even if other
    // dates came between.
    const auto [at, added] = days.emplace(data.date[static_cast<std::size_t>(p)],
                                          static_cast<std::int32_t>(days.size()));
    data.day[static_cast<std::size_t>(p)] = at->second;
  }

  data.exclusiveLines.assign(static_cast<std::size_t>(exams), 0);
  // A count rather than a flag: an exam named on two lines gets 2.
  for (const Exam e : data.roomExclusive) ++data.exclusiveLines[static_cast<std::size_t>(e)];

  // The constraint lines of each exam; a line naming one exam twice, once.
  data.constraintOffsets.assign(static_cast<std::size_t>(exams) + 1, 0);
  for (const PeriodConstraint& c : data.constraints) {
    ++data.constraintOffsets[static_cast<std::size_t>(c.first) + 1];
    if (c.second != c.first) ++data.constraintOffsets[static_cast<std::size_t>(c.second) + 1];
  }
  std::partial_sum(data.constraintOffsets.begin(), data.constraintOffsets.end(),
                   data.constraintOffsets.begin());
  data.constraintList.resize(static_cast<std::size_t>(data.constraintOffsets.back()));
  std::vector<std::int64_t> fill(data.constraintOffsets.begin(), data.constraintOffsets.end() - 1);
  // Must skip self-lines exactly as the counting loop did, or the parts would overrun. Lines are
  // visited in file order, so each exam's indices into constraints ascend.
  for (std::size_t i = 0; i < data.constraints.size(); ++i) {
    const PeriodConstraint& c = data.constraints[i];
    data.constraintList[static_cast<std::size_t>(fill[static_cast<std::size_t>(c.first)]++)] =
        static_cast<std::int32_t>(i);
    if (c.second != c.first) {
      data.constraintList[static_cast<std::size_t>(fill[static_cast<std::size_t>(c.second)]++)] =
          static_cast<std::int32_t>(i);
    }
  }
}

}  // namespace

// The counts are taken from the raw vectors before these are moved away. The student list and
// offsets stay in raw, because normaliseStudents rewrites them into data. The three steps run in
// this order since the later two read what the first one produces. The result is handed out as
// const, so the derived lists stay in step with the sections.
std::shared_ptr<const Instance::Data> buildInstance(RawInstance raw, const std::string& name) {
  auto data = std::make_shared<Instance::Data>();
  data->name = name;
  data->exams = static_cast<std::int32_t>(raw.duration.size());
  data->periods = static_cast<std::int32_t>(raw.periodDuration.size());
  data->rooms = static_cast<std::int32_t>(raw.capacity.size());
  data->duration = std::move(raw.duration);
  data->date = std::move(raw.date);
  data->time = std::move(raw.time);
  data->periodDuration = std::move(raw.periodDuration);
  data->periodPenalty = std::move(raw.periodPenalty);
  data->capacity = std::move(raw.capacity);
  data->roomPenalty = std::move(raw.roomPenalty);
  data->constraints = std::move(raw.constraints);
  data->roomExclusive = std::move(raw.roomExclusive);
  data->roomExclusiveLines = std::move(raw.roomExclusiveLines);
  data->weights = raw.weights;
  normaliseStudents(raw, *data);
  buildNeighbours(*data);
  buildDerived(*data);
  return data;
}

}  // namespace exameval::itc

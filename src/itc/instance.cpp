// Instance: reading a file, and the accessors of what it holds.
#include <stdexcept>

#include "evaluator/input_source.h"
#include "itc/instance_data.h"

namespace exameval::itc {
namespace {

// Throws std::out_of_range unless value lies in 0 to count - 1, so that callers can index a
// per-exam, per-period or per-room array right after it. With a count of 0 every value is refused,
// and the message says there are none instead of printing a range that ends at -1. Room 5 of 5
// gives "room 5 is not among 0 to 4".
void require(std::int32_t value, std::int32_t count, const char* what) {
  if (value < 0 || value >= count) {
    throw std::out_of_range(
        std::string("exameval::itc::Instance: ") + what + " " + std::to_string(value) + " is not " +
        (count == 0 ? "(there are none)" : "among 0 to " + std::to_string(count - 1)));
  }
}

}  // namespace

// The parsed sections own their strings and numbers, so the result does not refer to content,
// which goes away on return. Its name serves the error messages and is kept in the data.
Instance Instance::load(const std::string& path) {
  const FileContent content = loadFile(path, 1);
  return Instance(buildInstance(parseInstance(content.text(), content.name()), content.name()));
}

// Takes the same two steps as load, on text in memory; the text need only live for the call, as
// the sections hold copies.
Instance Instance::fromText(std::string_view text, const std::string& name) {
  return Instance(buildInstance(parseInstance(text, name), name));
}

std::int32_t Instance::examCount() const noexcept {
  return data_->exams;
}
std::int32_t Instance::periodCount() const noexcept {
  return data_->periods;
}
std::int32_t Instance::roomCount() const noexcept {
  return data_->rooms;
}
std::int64_t Instance::studentCount() const noexcept {
  return data_->students;
}

std::int32_t Instance::duration(Exam exam) const {
  require(exam, data_->exams, "exam");
  return data_->duration[static_cast<std::size_t>(exam)];
}
std::int32_t Instance::size(Exam exam) const {
  require(exam, data_->exams, "exam");
  return data_->size[static_cast<std::size_t>(exam)];
}
// A view into one list shared by all exams: offsets e and e + 1 bound the exam's part. With
// offsets 0, 3, 5, exam 1 gets the 2 entries from position 3. Nothing is copied, so the span must
// not outlive the data.
std::span<const std::int64_t> Instance::students(Exam exam) const {
  require(exam, data_->exams, "exam");
  const auto e = static_cast<std::size_t>(exam);
  return std::span(data_->studentList)
      .subspan(static_cast<std::size_t>(data_->studentOffsets[e]),
               static_cast<std::size_t>(data_->studentOffsets[e + 1] - data_->studentOffsets[e]));
}
std::span<const Exam> Instance::neighbours(Exam exam) const {
  require(exam, data_->exams, "exam");
  const auto e = static_cast<std::size_t>(exam);
  return std::span(data_->neighbourList)
      .subspan(
          static_cast<std::size_t>(data_->neighbourOffsets[e]),
          static_cast<std::size_t>(data_->neighbourOffsets[e + 1] - data_->neighbourOffsets[e]));
}
// Reads the neighbour offsets because both lists were filled position by position: entry i here
// counts the students shared with entry i of neighbours(exam).
std::span<const std::int32_t> Instance::shared(Exam exam) const {
  require(exam, data_->exams, "exam");
  const auto e = static_cast<std::size_t>(exam);
  return std::span(data_->sharedList)
      .subspan(
          static_cast<std::size_t>(data_->neighbourOffsets[e]),
          static_cast<std::size_t>(data_->neighbourOffsets[e + 1] - data_->neighbourOffsets[e]));
}
bool Instance::frontLoaded(Exam exam) const {
  require(exam, data_->exams, "exam");
  return data_->frontLoaded[static_cast<std::size_t>(exam)] != 0;
}
// An index of distinct dates in order of first appearance, not a calendar day, so a difference of
// 1 need not mean consecutive dates.
std::int32_t Instance::day(Period period) const {
  require(period, data_->periods, "period");
  return data_->day[static_cast<std::size_t>(period)];
}
const std::string& Instance::date(Period period) const {
  require(period, data_->periods, "period");
  return data_->date[static_cast<std::size_t>(period)];
}
const std::string& Instance::time(Period period) const {
  require(period, data_->periods, "period");
  return data_->time[static_cast<std::size_t>(period)];
}
std::int32_t Instance::periodDuration(Period period) const {
  require(period, data_->periods, "period");
  return data_->periodDuration[static_cast<std::size_t>(period)];
}
std::int64_t Instance::periodPenalty(Period period) const {
  require(period, data_->periods, "period");
  return data_->periodPenalty[static_cast<std::size_t>(period)];
}
std::int64_t Instance::capacity(Room room) const {
  require(room, data_->rooms, "room");
  return data_->capacity[static_cast<std::size_t>(room)];
}
std::int64_t Instance::roomPenalty(Room room) const {
  require(room, data_->rooms, "room");
  return data_->roomPenalty[static_cast<std::size_t>(room)];
}
std::span<const PeriodConstraint> Instance::periodConstraints() const noexcept {
  return data_->constraints;
}
std::span<const Exam> Instance::roomExclusive() const noexcept {
  return data_->roomExclusive;
}
// Entry i is the file line of entry i of roomExclusive().
std::span<const std::int64_t> Instance::roomExclusiveLines() const noexcept {
  return data_->roomExclusiveLines;
}
const Weights& Instance::weights() const noexcept {
  return data_->weights;
}

}  // namespace exameval::itc

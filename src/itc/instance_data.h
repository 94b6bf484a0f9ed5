#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exameval/itc.hpp"

namespace exameval::itc {

// Everything an Instance holds, flattened into arrays indexed by exam, period
// or room; lists per exam are offsets into one array each.
struct Instance::Data {
  std::string name;
  std::int32_t exams = 0;
  std::int32_t periods = 0;
  std::int32_t rooms = 0;
  std::int64_t students = 0;  // distinct student numbers

  std::vector<std::int32_t> duration;       // per exam
  std::vector<std::int32_t> durationClass;  // per exam: index into the distinct durations
  std::int32_t durationClasses = 0;
  std::vector<std::int32_t> size;               // distinct students per exam
  std::vector<std::int64_t> studentOffsets;     // exams + 1
  std::vector<std::int64_t> studentList;        // ascending within an exam
  std::vector<std::int64_t> neighbourOffsets;   // exams + 1
  std::vector<Exam> neighbourList;              // ascending within an exam
  std::vector<std::int32_t> sharedList;         // beside neighbourList
  std::vector<std::uint8_t> frontLoaded;        // per exam
  std::vector<std::int32_t> exclusiveLines;     // per exam: its ROOM_EXCLUSIVE lines
  std::vector<std::int64_t> constraintOffsets;  // exams + 1
  std::vector<std::int32_t> constraintList;     // lines naming the exam, a self-line once

  std::vector<std::int32_t> day;  // per period
  std::vector<std::string> date;
  std::vector<std::string> time;
  std::vector<std::int32_t> periodDuration;
  std::vector<std::int64_t> periodPenalty;
  std::vector<std::uint8_t> lastPeriods;  // per period: one of FRONTLOAD's last periods

  std::vector<std::int64_t> capacity;  // per room
  std::vector<std::int64_t> roomPenalty;

  std::vector<PeriodConstraint> constraints;
  std::vector<Exam> roomExclusive;
  std::vector<std::int64_t> roomExclusiveLines;
  Weights weights;
};

// The file's sections as read, before the derived lists are built.
struct RawInstance {
  std::vector<std::int32_t> duration;
  std::vector<std::int64_t> studentOffsets{0};
  std::vector<std::int64_t> studentList;  // as listed, repeats included
  std::vector<std::string> date;
  std::vector<std::string> time;
  std::vector<std::int32_t> periodDuration;
  std::vector<std::int64_t> periodPenalty;
  std::vector<std::int64_t> capacity;
  std::vector<std::int64_t> roomPenalty;
  std::vector<PeriodConstraint> constraints;
  std::vector<Exam> roomExclusive;
  std::vector<std::int64_t> roomExclusiveLines;
  Weights weights;
};

// Reads the sections of an instance file; throws InputError naming name:line.
RawInstance parseInstance(std::string_view text, const std::string& name);
// The instance's data: the sections and the lists derived from them.
std::shared_ptr<const Instance::Data> buildInstance(RawInstance raw, const std::string& name);

}  // namespace exameval::itc

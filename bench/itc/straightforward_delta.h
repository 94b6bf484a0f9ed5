#pragma once

#include <cstdint>
#include <vector>

#include "exameval/itc.hpp"

namespace itcbench {

using exameval::itc::Cost;
using exameval::itc::Exam;
using exameval::itc::Instance;
using exameval::itc::Placement;

// The delta as one would first write it: walk the moved exam's students and
// each student's exams for the pair terms, scan the exams of the two slots
// for the slot terms and every constraint line for the period-related count.
class StraightforwardDelta {
 public:
  StraightforwardDelta(const Instance& instance, std::vector<Placement> placements);
  Cost moveDelta(Exam exam, Placement to) const;

 private:
  void pairTerms(Cost& cost, std::int64_t sign, Exam exam, Placement at) const;
  void slotTerms(Cost& cost, std::int64_t sign, Placement slot, Exam without, Exam with) const;
  void examTerms(Cost& cost, std::int64_t sign, Exam exam, Placement at) const;
  std::int64_t violatedLines(Exam exam, Placement at) const;

  Instance instance_;
  std::vector<Placement> placements_;
  std::vector<std::vector<Exam>> examsOfStudent_;
  std::vector<std::vector<std::int64_t>> studentsOfExam_;  // dense student indices
  std::vector<std::vector<Exam>> slotExams_;
  std::vector<std::int64_t> exclusiveLines_;
  std::vector<bool> frontLoaded_;
  mutable std::vector<std::int32_t> seen_;
};

}  // namespace itcbench

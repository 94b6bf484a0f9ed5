/*
 * Holds the table of Cost's terms and the operations on whole costs. Addition and subtraction loop
 * over the table through its member pointers, and costTerms() hands the same table to callers such
 * as the explanation, which files its findings by position in it.
 */
#include <array>

#include "exameval/itc.hpp"

namespace exameval::itc {
namespace {

// A field missing here is left out of += and -=, and the order of the rows is the order in which
// findings are listed.
constexpr std::array<CostTerm, 15> kTerms{{
    {"unplaced", &Cost::unplaced, true, false},
    {"conflicts", &Cost::conflicts, true, false},
    {"room_occupancy", &Cost::roomOccupancy, true, false},
    {"period_utilisation", &Cost::periodUtilisation, true, false},
    {"period_related", &Cost::periodRelated, true, false},
    {"room_related", &Cost::roomRelated, true, false},
    {"two_in_a_row", &Cost::twoInARow, false, true},
    {"two_in_a_day", &Cost::twoInADay, false, true},
    {"period_spread", &Cost::periodSpread, false, true},
    {"mixed_durations", &Cost::mixedDurations, false, true},
    {"front_load", &Cost::frontLoad, false, true},
    {"room_penalty", &Cost::roomPenalty, false, true},
    {"period_penalty", &Cost::periodPenalty, false, true},
    {"conflict_students", &Cost::conflictStudents, false, false},
    {"excess_seats", &Cost::excessSeats, false, false},
}};

}  // namespace

std::span<const CostTerm> costTerms() noexcept {
  return kTerms;
}

const char* keyword(ConstraintKind kind) noexcept {
  switch (kind) {
    case ConstraintKind::Coincidence:
      return "EXAM_COINCIDENCE";
    case ConstraintKind::Exclusion:
      return "EXCLUSION";
    case ConstraintKind::After:
      return "AFTER";
  }
  // Reached only by a value that is none of the enumerators; the result is then empty, not null.
  return "";
}

Cost& Cost::operator+=(const Cost& other) {
  for (const CostTerm& term : kTerms) this->*term.field += other.*term.field;
  return *this;
}

Cost& Cost::operator-=(const Cost& other) {
  for (const CostTerm& term : kTerms) this->*term.field -= other.*term.field;
  return *this;
}

// soft decides only between equal distances: distance 1 with soft 900 comes before distance 2 with
// soft 0.
std::strong_ordering compare(const Cost& a, const Cost& b) noexcept {
  if (const auto order = a.distance() <=> b.distance(); std::is_neq(order)) return order;
  return a.soft() <=> b.soft();
}

}  // namespace exameval::itc

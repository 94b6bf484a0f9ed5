/*
 * Gives the programs' exit statuses one set of distinct values, so that a caller can tell the
 * failures apart.
 */
#pragma once

#include "exameval/errors.hpp"

namespace exameval {

// Exit statuses of the programs.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusPeriodOrSolutionUnopened = 10;
inline constexpr int kStatusExamOrEnrolmentUnopened = 1;
inline constexpr int kStatusMalformed = 2;
inline constexpr int kStatusUnplaced = 3;
inline constexpr int kStatusSystemFailure = 4;

}  // namespace exameval

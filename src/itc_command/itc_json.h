#pragma once

#include <nlohmann/json.hpp>

#include "exameval/itc.hpp"

namespace exameval::itc {

// A cost as the reports and the Python binding give it, every field named as
// in costTerms(): {"distance", "soft", "hard": {the six counts}, "soft_terms":
// {the seven terms}, "conflict_students", "excess_seats"}.
nlohmann::ordered_json costJson(const Cost& cost);

}  // namespace exameval::itc

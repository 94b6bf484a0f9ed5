/*
 * Builds the JSON form of a cost by walking costTerms() and reading each value through the term's
 * pointer to member, so the names and the grouping come from that table.
 */
#include "itc_command/itc_json.h"

namespace exameval::itc {

nlohmann::ordered_json costJson(const Cost& cost) {
  nlohmann::ordered_json json;
  json["distance"] = cost.distance();
  json["soft"] = cost.soft();
  nlohmann::ordered_json& hard = json["hard"] = nlohmann::ordered_json::object();
  nlohmann::ordered_json& soft = json["soft_terms"] = nlohmann::ordered_json::object();
  for (const CostTerm& term : costTerms()) {
    if (term.hard) {
      hard[term.name] = cost.*term.field;
    } else if (term.soft) {
      soft[term.name] = cost.*term.field;
    }
  }
  // Terms that are neither hard nor soft become top-level keys behind the two groups.
  for (const CostTerm& term : costTerms()) {
    if (!term.hard && !term.soft) json[term.name] = cost.*term.field;
  }
  return json;
}

}  // namespace exameval::itc

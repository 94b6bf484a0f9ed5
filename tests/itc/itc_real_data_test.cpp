// The twelve public instances and every published solution of them, against
// the plain evaluator; and the published soft costs of set4 and set12.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "exameval/itc.hpp"
#include "itc/cost_print.h"
#include "itc/plain_evaluator.h"

namespace exameval::itc {
namespace {

namespace fs = std::filesystem;

// The path is a macro supplied by the build. Both tests skip when nothing exists there.
const fs::path kData = EXAMEVAL_ITC_DATA;

// Binary mode hands the plain evaluator the bytes unchanged, CRs included. A file that cannot be
// opened gives an empty string, not an error.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path instancePath(int set) {
  const std::string name = "set" + std::to_string(set);
  return kData / name / ("exam_comp_" + name + ".exam");
}

std::vector<fs::path> solutions(int set) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(instancePath(set).parent_path() / "solutions")) {
    if (entry.path().extension() == ".sol") out.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the order of failures the same between runs.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(RealData, EverySolutionCostsWhatThePlainEvaluatorSays) {
  if (!fs::exists(kData)) GTEST_SKIP() << "no data at " << kData;
  int count = 0;
  int feasible = 0;
  for (int set = 1; set <= 12; ++set) {
    SCOPED_TRACE("set" + std::to_string(set));
    const Instance instance = Instance::load(instancePath(set).string());
    const plain::PlainInstance reference(contents(instancePath(set)));
    // Both readers must agree on the instance first, otherwise comparing costs would prove
    // nothing. ASSERT ends the whole test here, remaining sets included.
    ASSERT_EQ(plain::mismatch(instance, reference), "");
    for (const fs::path& path : solutions(set)) {
      SCOPED_TRACE(path.filename().string());
      const std::vector<Placement> placements = readSolution(instance, path.string());
      ASSERT_EQ(placements, plain::placementsOf(contents(path)));
      const Timetable timetable(instance, placements);
      // Compares the complete Cost, not just its totals.
      EXPECT_EQ(timetable.cost(), plain::cost(reference, placements));
      ++count;
      // Adds 1 when the distance is zero, meaning no hard constraint is broken.
      feasible += timetable.cost().distance() == 0;
    }
  }
  // What the data's description says of them.
  EXPECT_EQ(count, 124);
  // One of the 124 solutions is therefore infeasible. The fixed totals also catch a solutions
  // directory that is empty or incomplete.
  EXPECT_EQ(feasible, 123);
}

TEST(RealData, PublishedSoftCostsOfSet4AndSet12) {
  if (!fs::exists(kData)) GTEST_SKIP() << "no data at " << kData;
  // Costs are listed by run: index 0 belongs to cMA-Run1.sol and index 9 to cMA-Run10.sol.
  const std::map<int, std::array<std::int64_t, 10>> published = {
      {4, {15649, 14302, 14930, 15691, 15690, 14701, 15364, 16171, 16016, 16423}},
      {12, {5234, 5355, 5142, 5299, 5303, 5159, 5360, 5263, 5151, 5224}},
  };
  for (const auto& [set, costs] : published) {
    const Instance instance = Instance::load(instancePath(set).string());
    for (std::size_t run = 0; run < costs.size(); ++run) {
      const std::string name = "cMA-Run" + std::to_string(run + 1) + ".sol";
      SCOPED_TRACE("set" + std::to_string(set) + " " + name);
      const Timetable timetable(
          instance,
          readSolution(instance, (instancePath(set).parent_path() / "solutions" / name).string()));
      // The published figures are soft costs of feasible timetables, so the distance is checked as
      // well.
      EXPECT_EQ(timetable.cost().distance(), 0);
      EXPECT_EQ(timetable.cost().soft(), costs[run]);
    }
  }
}

}  // namespace
}  // namespace exameval::itc

// The usage example at the top of itc.hpp, line for line, on set4 and one of
// its published solutions.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "exameval/itc.hpp"
#include "itc/cost_print.h"
#include "support/test_support.h"

namespace {

TEST(HeaderExample, RunsAsWritten) {
  const std::string set4 = std::string(EXAMEVAL_ITC_DATA) + "/set4";
  if (!std::filesystem::exists(set4)) GTEST_SKIP() << "no data at " << set4;
  const exameval::testing::TempDir dir;
  std::filesystem::copy_file(set4 + "/exam_comp_set4.exam", dir.path() + "/exam_comp_set4.exam");
  std::filesystem::copy_file(set4 + "/solutions/cMA-Run1.sol", dir.path() + "/set4.sol");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::ostringstream captured;
  std::streambuf* const out = std::cout.rdbuf(captured.rdbuf());
  exameval::itc::Cost before;
  exameval::itc::Cost delta;
  {
    namespace itc = exameval::itc;
    const itc::Instance instance = itc::Instance::load("exam_comp_set4.exam");
    itc::Timetable timetable(instance, itc::readSolution(instance, "set4.sol"));
    std::cout << timetable.cost().distance() << ' ' << timetable.cost().soft() << '\n';
    before = timetable.cost();
    delta = timetable.moveDelta(7, {3, 0});  // exam 7 to period 3, room 0
    if (itc::compare(delta, itc::Cost{}) < 0) timetable.move(7, {3, 0});
    timetable.write("set4-better.sol");
  }
  std::cout.rdbuf(out);
  EXPECT_EQ(captured.str(), "0 15649\n");  // the published soft cost of cMA-Run1

  // The written file holds the timetable the example left.
  const auto instance = exameval::itc::Instance::load("exam_comp_set4.exam");
  const exameval::itc::Timetable written(instance,
                                         exameval::itc::readSolution(instance, "set4-better.sol"));
  std::filesystem::current_path(saved);
  const bool better = exameval::itc::compare(delta, {}) < 0;
  EXPECT_EQ(written.cost(), better ? before + delta : before);
  EXPECT_EQ(written.placement(7).period == 3 && written.placement(7).room == 0, better);
}

}  // namespace

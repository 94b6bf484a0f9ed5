// The worked example at the top of exameval.hpp, line for line, run where
// examples/t1 is and checked against the command.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "exameval/exameval.hpp"
#include "support/test_support.h"

namespace {

TEST(HeaderExample, RunsAsWritten) {
  const exameval::testing::TempDir dir;
  // The example uses relative paths, so its directory is rebuilt inside the temporary one and the
  // test works from there.
  std::filesystem::create_directory(dir.path() + "/examples");
  for (const char* extension : {".RES", ".exm", ".stu", ".sol"}) {
    std::filesystem::copy_file(std::string(EXAMEVAL_EXAMPLES) + "/t1" + extension,
                               dir.path() + "/examples/t1" + extension);
  }
  // The current directory belongs to the whole process, so it is kept here and put back before the
  // test ends.
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::ostringstream captured;
  // rdbuf returns the buffer it replaces. That one must be back before captured is destroyed, or
  // std::cout would be left pointing at a dead buffer.
  std::streambuf* const out = std::cout.rdbuf(captured.rdbuf());
  {
    const exameval::Instance instance = exameval::Instance::load("examples/t1");
    exameval::Timetable timetable(instance, exameval::readSolution(instance, "examples/t1.sol"));
    std::cout << timetable.penaltyText() << '\n';            // 5.333333
    const exameval::Cost delta = timetable.moveDelta(2, 3);  // exam 2 to period 3
    // The delta is 8 - 32 = -24 with no change in clashes, which is below zero, so the move is
    // made.
    if (instance.compare(delta, exameval::Cost{}) < 0) timetable.move(2, 3);
    std::cout << timetable.penaltyText() << '\n';  // 1.333333
    timetable.write("t1-better.sol");              // exameval prints the same digits
  }
  std::cout.rdbuf(out);
  EXPECT_EQ(captured.str(), "5.333333\n1.333333\n");

  // The program is given one base name for all four files, so the new solution becomes t1b.sol and
  // the instance files are copied beside it under the same base.
  std::filesystem::copy_file("t1-better.sol", "examples/t1b.sol");
  for (const char* extension : {".RES", ".exm", ".stu"}) {
    std::filesystem::copy_file(std::string("examples/t1") + extension,
                               std::string("examples/t1b") + extension);
  }
  const auto result = exameval::testing::runProgram({EXAMEVAL_BINARY, "examples/t1b"}, dir.path());
  std::filesystem::current_path(saved);
  EXPECT_EQ(result.out, "penalty for the input timetable: 1.333333\n");
}

}  // namespace

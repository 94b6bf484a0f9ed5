// End-to-end: the built program on broken and hostile input. Every broken file
// must give its exact message (file, line, what was expected and what was
// found) and status; never a crash, a hang or a number. Cases that
// cli_test.cpp covers already are not repeated here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace exameval {
namespace {

using testing::Instance;
using testing::kT1;
using testing::kT1Result;
using testing::RunResult;
using testing::TempDir;
using testing::withExm;
using testing::withRes;
using testing::withSol;
using testing::withStu;

struct Case {
  const char* name;
  Instance instance;  // written as t1.*
  int status;
  std::string out;
  std::string err;  // exact; empty means nothing on standard error
};

RunResult runOn(const Instance& instance) {
  const TempDir dir;
  dir.writeInstance("t1", instance);
  return testing::runProgram({EXAMEVAL_BINARY, "t1"}, dir.path());
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  return {text, N - 1};
}

std::string result(const char* penalty) {
  return std::string("penalty for the input timetable: ") + penalty + "\n";
}

TEST(BadInput, EachClassGivesItsExactMessageAndStatus) {
  const std::string elf = bytes(
      "\x7f"
      "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00"
      ">\x00\x01\x00\x00\x00\x60\x10\x00\x00\x00\x00\x00\x00\x40\x00"
      "\x00\x00\x00\x00\x00\x00\x98\x31\x00\x00\x00\x00\x00\x00");
  const Case cases[] = {
      // Empty files: only an empty period file is an error; no exams or no
      // students leave nothing to cost (and nothing to divide by zero).
      {"every file empty",
       {"", "", "", ""},
       2,
       "",
       "exameval: t1.RES:1: expected the number of periods, found the end of the file\n"},
      {"period file of blank lines", withRes(kT1, "\n \r\n\t\n"), 2, "",
       "exameval: t1.RES:1: expected the number of periods, found the end of the file\n"},
      {"empty exam file: no exams", withExm(kT1, ""), 0, result("0.000000"), ""},
      {"empty enrolment file: no students", withStu(kT1, ""), 0, result("0.000000"), ""},
      // Binary garbage: bytes shown escaped, long tokens cut after 40 characters.
      {"executable as the period file", withRes(kT1, elf), 2, "",
       "exameval: t1.RES:1: expected the number of periods, found "
       "'\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x03\\x00>\\x00"
       "\\x01\\x00\\x00\\x00`\\x10\\x00\\x00\\x00\\x00\\x00\\x00@\\x00\\x00\\x00\\x00\\x00\\x00"
       "\\x00...'\n"},
      {"garbage after the exam pairs", withExm(kT1, "1 3\n2 2\n\xff\xfe\xfd 1\n"), 2, "",
       "exameval: t1.exm:3: expected an exam number, found '\\xff\\xfe\\xfd'\n"},
      {"quotes and backslashes in the token", withSol(kT1, "1 0\n2 '\\x'\n"), 2, "",
       "exameval: t1.sol:2: expected the period of exam 2, found '\\'\\\\x\\''\n"},
      {"binary identifiers are identifiers",
       withStu(kT1, "\x01\x02 1\n\x01\x02 2\n\xff 1\n\x7f 3\n"), 0, kT1Result, ""},
      // NUL bytes: part of the token they stand in, never its end.
      {"NUL ends no identifier", withStu(kT1, bytes("s1 1\ns1\0 2\ns2 1\ns3 3\n")), 0,
       result("0.000000"), ""},
      {"NUL after a number", withExm(kT1, bytes("1 3\n2 2\0\n3 1\n")), 2, "",
       "exameval: t1.exm:2: expected an exam number, found '\\x00'\n"},
      {"NUL inside a number",
       withSol(kT1, bytes("1 0\n2 1\0"
                          "2\n3 4\n")),
       2, "", "exameval: t1.sol:2: expected an exam number, found '\\x002'\n"},
      {"NUL before the period count",
       withRes(kT1, bytes("\0"
                          "6\n")),
       2, "", "exameval: t1.RES:1: expected the number of periods, found '\\x006'\n"},
      // Truncated last lines.
      {"no file ends with a line end",
       {"6", "1 3\n2 2\n3 1", "s1 1\ns1 2\ns2 1\ns3 3", "1 0\n2 1\n3 4"},
       0,
       kT1Result,
       ""},
      {"solution cut after a sign", withSol(kT1, "1 0\n2 1\n3 -"), 2, "",
       "exameval: t1.sol:3: expected the period of exam 3, found '-'\n"},
      {"exam file cut after a carriage return", withExm(kT1, "1 3\r\n2 2\r\n3\r"), 2, "",
       "exameval: t1.exm:3: expected the value of exam 3, found the end of the file\n"},
      // Numbers beyond 32 bits, which must not wrap into range.
      {"period count below -2^31", withRes(kT1, "-2147483649\n"), 2, "",
       "exameval: t1.RES:1: expected the number of periods from -2147483648 to 2147483647, "
       "found '-2147483649'\n"},
      {"exam value of 2^31", withExm(kT1, "1 3\n2 2\n3 2147483648\n"), 2, "",
       "exameval: t1.exm:3: expected the value of exam 3 from -2147483648 to 2147483647, found "
       "'2147483648'\n"},
      {"enrolled exam of 2^32 + 3", withStu(kT1, "s1 1\ns1 2\ns2 1\ns3 4294967299\n"), 2, "",
       "exameval: t1.stu:4: expected an exam number from 0 to 1000000, found '4294967299'\n"},
      {"solution exam of 2^64 + 1", withSol(kT1, "1 0\n18446744073709551617 1\n3 4\n"), 2, "",
       "exameval: t1.sol:2: expected an exam number from 0 to 1000000, found "
       "'18446744073709551617'\n"},
      // Negative exam numbers; "-0" is zero.
      {"negative exam in the exam file", withExm(kT1, "-1 3\n2 2\n3 1\n"), 2, "",
       "exameval: t1.exm:1: expected an exam number from 0 to 1000000, found '-1'\n"},
      {"negative exam in the solution", withSol(kT1, "1 0\n-2 1\n3 4\n"), 2, "",
       "exameval: t1.sol:2: expected an exam number from 0 to 1000000, found '-2'\n"},
      {"minus zero is exam zero", withSol(kT1, "1 0\n2 1\n-0 4\n"), 3, "",
       "exameval: t1.sol: exam 3 has no period (1 of 3 exams unplaced)\n"},
      // Exam numbers above the supported maximum.
      {"enrolled exam above the maximum", withStu(kT1, "s1 1\ns1 1000001\n"), 2, "",
       "exameval: t1.stu:2: expected an exam number from 0 to 1000000, found '1000001'\n"},
      {"solution exam above the maximum", withSol(kT1, "1 0\n1000001 1\n3 4\n"), 2, "",
       "exameval: t1.sol:2: expected an exam number from 0 to 1000000, found '1000001'\n"},
      // Solutions that leave exams unplaced although they hold enough pairs.
      {"period -1 places nothing", withSol(kT1, "1 0\n2 -1\n3 4\n"), 3, "",
       "exameval: t1.sol: exam 2 has no period (1 of 3 exams unplaced)\n"},
      {"a pair for an exam outside the instance", withSol(kT1, "1 0\n7 1\n0 4\n"), 3, "",
       "exameval: t1.sol: exam 2 has no period (2 of 3 exams unplaced)\n"},
      {"a repeated pair uses up a read", withSol(kT1, "1 0\n1 2\n2 1\n3 4\n"), 3, "",
       "exameval: t1.sol: exam 3 has no period (1 of 3 exams unplaced)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = runOn(c.instance);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(BadInput, MoreExamsThanTheMaximum) {
  std::string exams;
  for (int e = 0; e <= 1000000; ++e) exams += "1 1\n";
  const RunResult result = runOn(withExm(kT1, exams));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "exameval: t1.exm:1000001: expected at most 1000000 exams, found more\n");
}

// Files of a mebibyte and more are mapped rather than read; a mapping ends
// where the file does, with no terminator after the last token.
TEST(BadInput, LargeFilesAreReadToTheirLastByte) {
  constexpr std::size_t kSize = std::size_t{1} << 20;
  // The instance t1, each file blank-padded to kSize bytes before its last token.
  const auto padded = [](const std::string& head, const std::string& last) {
    return head + std::string(kSize - head.size() - last.size(), ' ') + last;
  };
  const Instance large = {padded("", "6"), padded("1 3\n2 2\n", "3 1"),
                          padded("s1 1\ns1 2\ns2 1\n", "s3 3"), padded("1 0\n2 1\n", "3 4")};
  const RunResult result = runOn(large);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kT1Result);
  EXPECT_EQ(result.err, "");
  const RunResult cut = runOn(withSol(large, padded("1 0\n2 1\n", "3")));
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(cut.err,
            "exameval: t1.sol:3: expected the period of exam 3, found the end of the file\n");
}

// A file that cannot be read counts as one that cannot be opened, whichever
// way it fails and whichever file it is.
TEST(BadInput, UnreadableFilesCountAsUnopened) {
  enum class Way { directory, noPermission, readFails };
  const std::pair<const char*, int> files[] = {
      {"t1.RES", 10}, {"t1.exm", 1}, {"t1.stu", 1}, {"t1.sol", 10}};
  const bool procMem = ::access("/proc/self/mem", F_OK) == 0;
  for (const Way way : {Way::directory, Way::noPermission, Way::readFails}) {
    if (way == Way::readFails && !procMem) continue;
    for (const auto& [file, status] : files) {
      SCOPED_TRACE(std::string(file) + (way == Way::directory      ? " as a directory"
                                        : way == Way::noPermission ? " without read permission"
                                                                   : " failing to read"));
      const TempDir dir;
      dir.writeInstance("t1", kT1);
      const std::string path = dir.path() + "/" + file;
      if (way == Way::noPermission) {
        std::filesystem::permissions(path, std::filesystem::perms::none);
      } else {
        std::filesystem::remove(path);
        if (way == Way::directory) {
          std::filesystem::create_directory(path);
        } else {
          // Opens as a regular file; reading its first page fails.
          std::filesystem::create_symlink("/proc/self/mem", path);
        }
      }
      // Run as nobody where we are root, who reads files without permission;
      // a copy of the program in the folder is reachable wherever the build is.
      std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_exec);
      const std::string program = dir.path() + "/exameval";
      std::filesystem::copy_file(EXAMEVAL_BINARY, program);
      const RunResult result = testing::runProgram({program, "t1"}, dir.path(), "", true);
      EXPECT_EQ(result.status, status);
      EXPECT_EQ(result.out, std::string("Error.  Cannot open file:  ") + file);
      EXPECT_EQ(result.err, "");
    }
  }
}

// Standard output that takes nothing: a message on standard error, never a
// silent 0, and no write error claimed where nothing was written.
TEST(BadInput, FullStandardOutputIsReported) {
  const std::string writeError = "exameval: cannot write to standard output\n";
  const struct {
    const char* name;
    Instance instance;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"usage line", kT1, {}, 4, writeError},
      {"version", kT1, {"--version"}, 4, writeError},
      {"help", kT1, {"--help"}, 4, writeError},
      {"open failure keeps its status", withStu(kT1, {}), {"t1"}, 1, writeError},
      {"malformed input writes nothing to standard output",
       withSol(kT1, "1 x"),
       {"t1"},
       2,
       "exameval: t1.sol:1: expected the period of exam 1, found 'x'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    dir.writeInstance("t1", c.instance);
    std::vector<std::string> argv = {EXAMEVAL_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult result = testing::runProgram(argv, dir.path(), "/dev/full");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
}

// The worst inputs of at most 1 KB that we know (tests/worst_cases): right
// results. Their time and memory are measured by tests/worst_cases/measure.
TEST(BoundedInput, WorstCasesOfOneKilobyteGiveTheRightResult) {
  const std::pair<const char*, const char*> cases[] = {
      {"largest-exam", "5.333333"},
      {"one-exam-repeated", "200001920.000000"},
      {"one-record-many-exams", "98.000000"},
      {"many-records", "16.000000"},
      {"long-tokens", "5.333333"},
      {"extreme-periods", "8.000000"},
  };
  for (const auto& [name, penalty] : cases) {
    SCOPED_TRACE(name);
    std::uintmax_t size = 0;
    for (const char* extension : {".RES", ".exm", ".stu", ".sol"}) {
      size +=
          std::filesystem::file_size(std::string(EXAMEVAL_WORST_CASES) + "/" + name + extension);
    }
    EXPECT_LE(size, 1024U);
    const RunResult run = testing::runProgram({EXAMEVAL_BINARY, name}, EXAMEVAL_WORST_CASES);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, result(penalty));
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace exameval

#include "main/exameval_command.h"

#include <string_view>

#include "cli/command_failures.h"
#include "evaluator/errors.h"
#include "evaluator/fixed_format.h"
#include "evaluator/input_source.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

namespace {

constexpr std::string_view kUsage =
    "please provide the file name of the solution timetable (.sln):\n";

constexpr std::string_view kHelp =
    "\n"
    "exameval BASE evaluates one examination timetable and prints its proximity penalty.\n"
    "It reads four files:\n"
    "  BASE.RES  the number of periods\n"
    "  BASE.exm  one pair per exam: exam number, value; the pairs count the exams\n"
    "  BASE.stu  one pair per enrolment: student identifier, exam number\n"
    "  BASE.sol  one pair per exam: exam number, period\n"
    "Options, each alone on the command line:\n"
    "  --help     print this help\n"
    "  --version  print the version\n"
    "Exit status:\n"
    "  0   the result line was printed (or this help, the version, the usage line)\n"
    "  10  BASE.RES or BASE.sol cannot be opened\n"
    "  1   BASE.exm or BASE.stu cannot be opened\n"
    "  2   a file holds something malformed or out of range\n"
    "  3   the solution leaves an exam without a period\n"
    "  4   standard output cannot be written, or memory ran out\n";

// One timetable needs no graph: the evaluator's run takes each exam's share as
// its list is built and keeps none of them (an Instance keeps every list, for
// the many timetables it serves), which bounds the memory by the input's size.
int evaluate(const char* baseName, std::ostream& out, std::ostream& err) {
  return runReportingFailures("exameval", out, err, [&] {
    TimetableEvaluator evaluator;
    const double penalty = evaluator.run(InputSource(baseName));
    out << "penalty for the input timetable: " << formatFixed6(penalty) << '\n';
    return kStatusOk;
  });
}

}  // namespace

int runExamevalCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
  int status = kStatusOk;
  // Two entries mean the program name and one argument. This test comes first because args[1] need
  // not exist before it, and a wrong count keeps kStatusOk.
  if (args.size() != 2) {
    out << kUsage;
  } else if (std::string_view(args[1]) == "--help") {
    out << kUsage << kHelp;
  } else if (std::string_view(args[1]) == "--version") {
    out << "exameval " << EXAMEVAL_VERSION << '\n';
  } else {
    status = evaluate(args[1], out, err);
  }
  return finishOutput("exameval", out, err, status);
}

}  // namespace exameval

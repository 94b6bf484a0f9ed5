/*
 * Runs the exameval-solve command from its arguments to its exit status. runSolveCommand parses
 * the options, answers help and version itself, and sends an exam track instance to solveExamTrack
 * and any other to solveAndWrite. The latter reads the inputs, checks the output, searches,
 * publishes the file and then prints the result line, in that order. Except after a usage error,
 * the status passes through finishOutput before it is returned.
 */
#include "solve/solve_command.h"

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/command_failures.h"
#include "evaluator/errors.h"
#include "evaluator/input_source.h"
#include "evaluator/timetable_evaluator.h"
#include "exameval/solve.hpp"
#include "solve/broken_pins.h"
#include "solve/itc_solve_command.h"
#include "solve/output_file.h"
#include "solve/pin_file.h"
#include "solve/progress_printer.h"
#include "solve/solve_options.h"
#include "solve/stop_signals.h"

namespace exameval {

namespace {

// Printed right after kSolveUsage, hence the leading line end. It repeats values kept elsewhere:
// the defaults of SolveCommandOptions, the limit kMaxThreads and the exit statuses; a change to
// one of those must be made here too.
constexpr std::string_view kHelp =
    "\n"
    "exameval-solve searches for an examination timetable and writes the best found.\n"
    "BASE is an instance of proximity cost, BASE.RES, BASE.exm and BASE.stu; the\n"
    "timetable goes to BASE.sol, and the line that exameval prints for that file to\n"
    "standard output.\n"
    "INSTANCE.exam is an instance of the 2007 competition's exam track (a file whose\n"
    "first line starts with [Exams:); the timetable goes to INSTANCE.sol, and the\n"
    "distance to feasibility and the soft cost, as exameval-itc prints them for that\n"
    "file, to standard output.\n"
    "\nOptions:\n"
    "  --out FILE    write the timetable to FILE (default BASE.sol or INSTANCE.sol)\n"
    "  --force       replace FILE if it exists; without it, FILE is never replaced\n"
    "  --start FILE  begin from the timetable in FILE, a solution of the instance's\n"
    "                family; the search places the exams it leaves without a place\n"
    "  --fix FILE    never move the exams FILE pins, one a line: 'EXAM PERIOD' for\n"
    "                BASE, 'EXAM, PERIOD, ROOM' for INSTANCE.exam, or 'EXAM' alone to\n"
    "                keep the exam where --start puts it\n"
    "  --seconds S   search for S seconds at most (a positive decimal; default 60)\n"
    "  --steps N     search for N moves at most on each thread\n"
    "  --threads N   search on N threads, 1 to 256 (default: the CPUs it may run on)\n"
    "  --seed N      seed the search, 0 to 18446744073709551615 (default 1)\n"
    "  --quiet       print nothing but errors and the result lines\n"
    "  --help        print this help and end\n"
    "  --version     print the version and end\n"
    "The search ends at the first limit reached, or at SIGINT or SIGTERM; the best\n"
    "timetable found so far is written then. The same seed, --steps and --threads\n"
    "give the same file, byte for byte, whenever the steps end the search. A pin\n"
    "that breaks a hard constraint is named on standard error with its line.\n"
    "\nExit status:\n"
    "  0   a clash-free (feasible) timetable was written (or this help, the version)\n"
    "  5   a timetable was written, but exams in it still clash (it is not feasible)\n"
    "  10  BASE.RES, the --start or the --fix file cannot be opened (BASE)\n"
    "  1   BASE.exm or BASE.stu cannot be opened; for INSTANCE.exam, any input file\n"
    "  2   a file holds something malformed, the command line is wrong, or FILE\n"
    "      exists and --force is not given\n"
    "  4   FILE or standard output cannot be written, or memory ran out\n";

// Solves an instance of the proximity cost family. What it throws is left to runReportingFailures
// in the caller; what it returns is the status of a refused output, a failed write, or the
// timetable's own clash count.
int solveAndWrite(const SolveCommandOptions& options, std::ostream& out, std::ostream& err,
                  bool errIsTerminal) {
  const Instance instance = Instance::load(options.base);
  SolveOptions settings;
  settings.seconds = options.seconds;
  settings.steps = options.steps;
  settings.threads = options.threads;
  settings.seed = options.seed;
  if (options.start) {
    // The status passed along is for a file that cannot be opened; the help lists 10 for --start
    // and --fix alike.
    const FileContent file = loadFile(*options.start, kStatusPeriodOrSolutionUnopened);
    // Read as exameval reads a solution, but the exams left out are the search's to place.
    settings.start = readPeriods(file, instance.examCount());
  }
  // Declared outside the block below because the file's name and line numbers are needed again
  // after the search, for the pins it broke.
  PinFile<Pin> pins;
  if (options.fix) {
    const FileContent file = loadFile(*options.fix, kStatusPeriodOrSolutionUnopened);
    // Must follow the reading of --start: a line with a lone exam is checked against
    // settings.start.
    pins = parsePins(instance, file.text(), file.name(), settings.start, options.start);
    settings.fixed = pins.pins;
  }
  // Every input read first: a missing instance is named before a bad output.
  if (const std::optional<int> failed = checkOutput(options.out, options.force, err)) {
    // Passing this check does not reserve the name. A file may still appear during the search,
    // which is why publish takes force as well.
    return *failed;
  }

  ProgressPrinter printer(err, errIsTerminal);
  if (!options.quiet) {
    // The callback holds a reference to printer, which therefore has to outlive the call to solve.
    // With --quiet no callback is set at all.
    settings.progress = [&printer](const SolveProgress& progress) {
      printer.show(progress);
      return true;
    };
    if (instance.periodCount() < 1) {
      err << kSolveProgram << ": the instance has no period: every exam goes in period 0\n";
    }
  }

  SolveSummary summary;
  // Optional so that it can be filled inside the block and still be there once signals is gone.
  std::optional<Timetable> best;
  {
    // The block limits the handlers to the search: at its end the earlier signal actions are back,
    // before the summary and the writing. The constructor also clears the flag, so it has to run
    // before solve starts to read it.
    const StopSignals signals;
    settings.stop = StopSignals::flag();
    best.emplace(solve(instance, settings, &summary));
  }
  // Ends a progress line still open on a terminal; otherwise the summary would be appended to it.
  printer.finish();
  if (!options.quiet) err << describeSummary(summary) << '\n';

  // Composed in memory first, as publish takes the whole text at once.
  std::ostringstream text;
  best->write(text);
  // A failed write returns here, before the result line, so standard output never announces a
  // timetable that was not put in place.
  if (const int status = publish(text.str(), options.out, options.force, err);
      status != kStatusOk) {
    return status;
  }
  out << "penalty for the input timetable: " << best->penaltyText() << '\n';
  // The search reports broken pins by exam; lineOf leads back to the line of the --fix file, so
  // the message reads "NAME:LINE: the pin of exam ...".
  for (const Exam exam : summary.brokenPins) {
    err << kSolveProgram << ": " << pins.name << ':' << pins.lineOf(exam) << ": the pin of exam "
        << exam << describeBrokenPin(*best, exam) << '\n';
  }
  // The timetable's own cost decides, whatever the summary says.
  const std::int64_t clashing = best->cost().clashingExams;
  // The file is written in either case: clashes change the status from 0 to 5 and add a message,
  // but do not hold the timetable back.
  if (clashing == 0) return kStatusOk;
  err << kSolveProgram << ": " << describeClashes(clashing) << " in " << options.out << ": "
      << (summary.clashReason.empty() ? "no clash-free timetable was found" : summary.clashReason)
      << '\n';
  return kStatusInfeasible;
}

}  // namespace

int runSolveCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err,
                    bool errIsTerminal) {
  SolveCommandOptions options;
  SolveRequest request = SolveRequest::solve;
  try {
    request = parseSolveArguments(args, options);
  } catch (const UsageError& error) {
    // The usage follows the message on err, and out stays empty, so there is no output to finish.
    err << kSolveProgram << ": " << error.what() << '\n' << kSolveUsage;
    return kStatusMalformed;
  }
  if (request == SolveRequest::help) {
    out << kSolveUsage << kHelp;
    return finishOutput(kSolveProgram, out, err, kStatusOk);
  }
  if (request == SolveRequest::version) {
    out << kSolveProgram << ' ' << EXAMEVAL_VERSION << '\n';
    return finishOutput(kSolveProgram, out, err, kStatusOk);
  }
  // Settled before the default output name is filled in, because the two families derive that name
  // differently.
  if (namesExamTrackInstance(options.base)) {
    if (options.out.empty()) options.out = defaultExamTrackOutput(options.base);
    return finishOutput(kSolveProgram, out, err, solveExamTrack(options, out, err, errIsTerminal));
  }
  // Appended, not substituted: a base of "data/x.y" gives "data/x.y.sol".
  if (options.out.empty()) options.out = options.base + ".sol";
  const int status = runReportingFailures(
      kSolveProgram, out, err, [&] { return solveAndWrite(options, out, err, errIsTerminal); });
  return finishOutput(kSolveProgram, out, err, status);
}

}  // namespace exameval

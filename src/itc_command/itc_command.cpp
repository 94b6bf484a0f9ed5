/*
 * Runs the exameval-itc command from its arguments to its exit status. runItcCommand binds one
 * Options to the parser, has checkModes refuse options that do not go together, then calls
 * evaluateOne for a single solution or rank for several. Both write their result to the caller's
 * stream and return a status, while unreadable input arrives as an exception that runItcCommand
 * turns into a message and a status. Whichever way the status came about, it passes through
 * finishOutput last.
 */
#include "itc_command/itc_command.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_failures.h"
#include "cli/option_parsing.h"
#include "evaluator/errors.h"
#include "evaluator/thread_count.h"
#include "itc/explanation.h"
#include "itc_command/itc_json.h"
#include "itc_command/itc_ranking.h"
#include "itc_command/itc_text.h"
#include "itc_explain/itc_html.h"

namespace exameval {
namespace {

namespace itc = exameval::itc;

constexpr const char* kProgram = "exameval-itc";

// The statuses listed here have to be kept in step with what evaluateOne, rank and the catch
// clauses of runItcCommand return.
constexpr const char* kFooter =
    "  exameval-itc INSTANCE SOLUTION [--json] [--violations] [--html FILE]\n"
    "  exameval-itc INSTANCE --solutions FILE... [--json] [--threads N]\n"
    "With SOLUTION it prints the distance to feasibility (the sum of the six hard\n"
    "counts) and the soft cost (the sum of the seven weighted terms), then every\n"
    "count and term one a line; --violations adds each hard violation and each\n"
    "soft cost by exam, period and room, costliest first within each kind.\n"
    "With --solutions it costs the files on all cores (EXAMEVAL_THREADS or\n"
    "--threads to say otherwise) and ranks them: the lower distance first, then\n"
    "the lower soft cost; equal costs share a rank (1, 1, 3). Files that cannot\n"
    "be read come last, rank '-', with their message.\n"
    "\nExit status:\n"
    "  0  evaluated, every exam placed (in every ranked solution)\n"
    "  1  INSTANCE or SOLUTION cannot be opened\n"
    "  2  a file is malformed, a ranked solution cannot be read, or the command\n"
    "     line is wrong\n"
    "  3  evaluated, but exams are left unplaced (in a ranked solution)\n"
    "  4  output cannot be written (standard output or the --html file), or\n"
    "     memory ran out\n";

// defineOptions binds the parser to these fields by reference, so the object must stay alive and
// in place until parsing is done. Empty solutions selects the single-solution mode, and empty html
// means no page is written.
struct Options {
  std::string instance;
  std::string solution;
  std::vector<std::string> solutions;
  bool json = false;
  bool violations = false;
  std::string html;
  unsigned threads = 0;  // 0: evaluationThreads()
};

// Thrown by checkModes inside the callback given to parseOptions, not within the try block of
// runItcCommand.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ordered_json keeps insertion order, so the order of these assignments is the order of the keys
// in the output. The keys line and constraint appear just for findings that have them: 0 and an
// empty string stand for none. constraint must not be null, as its first character is read.
nlohmann::ordered_json findingJson(const itc::Finding& f) {
  nlohmann::ordered_json json;
  json["term"] = f.term;
  json["amount"] = f.amount;
  json["exams"] = f.exams;
  // Turns -1 into null, so that a reader of the JSON cannot take it for a period or room number.
  const auto optional = [](std::int32_t value) {
    return value == itc::kUnplaced ? nlohmann::ordered_json(nullptr)
                                   : nlohmann::ordered_json(value);
  };
  json["period"] = optional(f.period);
  json["room"] = optional(f.room);
  json["other_period"] = optional(f.otherPeriod);
  json["students"] = f.students;
  if (f.line != 0) json["line"] = f.line;
  if (*f.constraint != '\0') json["constraint"] = f.constraint;
  return json;
}

int evaluateOne(const Options& options, std::ostream& out, std::ostream& err) {
  const itc::Instance instance = itc::Instance::load(options.instance);
  const itc::Timetable timetable(instance, itc::readSolution(instance, options.solution));
  const itc::Cost& cost = timetable.cost();
  // The plain cost comes from timetable.cost(); the explanation is worked out just when the page
  // or the list of violations needs it.
  const bool explained = options.violations || !options.html.empty();
  const itc::Explanation explanation = explained ? itc::explain(timetable) : itc::Explanation{};
  if (!options.html.empty()) {
    // The page is written before anything goes to out, so when it fails the command ends with no
    // report on standard output.
    std::ofstream page(options.html, std::ios::binary | std::ios::trunc);
    if (page)
      page << report::itcHtmlPage(timetable, explanation, options.instance, options.solution);
    // One check covers opening, writing and flushing: a stream that failed to open stays failed
    // through flush.
    if (!page.flush()) {
      err << kProgram << ": cannot write " << options.html << '\n';
      return kStatusSystemFailure;
    }
  }
  if (options.json) {
    nlohmann::ordered_json json = itc::costJson(cost);
    if (options.violations) {
      // The array is created first so that "findings" is present as [] when nothing was found.
      json["findings"] = nlohmann::ordered_json::array();
      for (const itc::Finding& f : explanation.findings) json["findings"].push_back(findingJson(f));
    }
    out << json.dump() << '\n';
  } else {
    itc::writeCostText(cost, out);
    if (options.violations) {
      out << '\n';
      itc::writeViolationsText(timetable, explanation, out);
    }
  }
  // The status depends on unplaced exams alone: a timetable with conflicts but every exam placed
  // still returns kStatusOk. The full report has been written by now in either case.
  if (cost.unplaced == 0) return kStatusOk;
  err << kProgram << ": " << options.solution << " leaves " << cost.unplaced << " of "
      << instance.examCount() << " exams unplaced\n";
  return kStatusUnplaced;
}

int rank(const Options& options, std::ostream& out) {
  const itc::Instance instance = itc::Instance::load(options.instance);
  // 0 can stand for "not given" because the parser's range for --threads starts at 1.
  const unsigned threads = options.threads != 0 ? options.threads : evaluationThreads();
  std::vector<itc::RankedSolution> rows = itc::costSolutions(instance, options.solutions, threads);
  // rankSolutions also stores each row's rank in rows, so it has to run before the writers. order
  // holds positions in rows and is valid for this vector alone.
  const std::vector<std::size_t> order = itc::rankSolutions(rows);
  if (options.json) {
    itc::writeRankingJson(rows, order, out);
  } else {
    itc::writeRankingText(rows, order, out);
  }
  return itc::rankingStatus(rows);
}

void defineOptions(CLI::App& app, Options& options) {
  app.add_option("INSTANCE", options.instance, "the instance file (.exam)")->required();
  // Not marked as required because --solutions can take its place; checkModes insists on one of
  // the two.
  app.add_option("SOLUTION", options.solution, "the solution file: PERIOD, ROOM for each exam");
  app.add_flag("--json", options.json,
               "write one JSON object (a JSON line per file with --solutions)");
  app.add_flag("--violations", options.violations,
               "list every hard violation and soft cost (with --json: \"findings\")");
  app.add_option("--html", options.html, "also write a self-contained HTML page to this file")
      ->type_name("FILE");
  app.add_option("--solutions", options.solutions, "rank these solution files of INSTANCE")
      ->type_name("FILE")
      ->expected(1, -1);
  app.add_option("--threads", options.threads, "threads for --solutions (default: one per core)")
      ->type_name("N")
      ->check(CLI::Range(1U, kMaxThreads));
  app.set_version_flag("--version", std::string(kProgram) + " " + EXAMEVAL_VERSION);
  app.footer(kFooter);
}

// Asks the parser how often an option was given instead of comparing values with defaults.
// INSTANCE alone fails the second check, and INSTANCE with both SOLUTION and --solutions fails the
// first.
void checkModes(const CLI::App& app, const Options& options) {
  const bool ranking = !options.solutions.empty();
  if (ranking && app.count("SOLUTION") > 0)
    throw UsageError("SOLUTION and --solutions: give one or the other");
  if (!ranking && app.count("SOLUTION") == 0)
    throw UsageError("expected SOLUTION or --solutions FILE...");
  for (const char* single : {"--violations", "--html"}) {
    if (ranking && app.count(single) > 0)
      throw UsageError(std::string(single) + " explains one SOLUTION: not with --solutions");
  }
  if (!ranking && app.count("--threads") > 0) throw UsageError("--threads needs --solutions");
}

}  // namespace

int runItcCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
  CLI::App app("exameval-itc evaluates timetables of the 2007 competition's exam track.", kProgram);
  Options options;
  defineOptions(app, options);
  // A value here means the run is over, and it is the exit status; no instance or solution has
  // been read yet.
  if (const auto ended = parseOptions(app, args, kProgram, out, err, [&](const CLI::App& parsed) {
        checkModes(parsed, options);
      })) {
    return *ended;
  }

  int status = kStatusOk;
  try {
    // checkModes has made sure that exactly one mode was chosen, so an empty list means SOLUTION
    // was given.
    status = options.solutions.empty() ? evaluateOne(options, out, err) : rank(options, out);
  } catch (const OpenError& failure) {
    err << kProgram << ": cannot open " << failure.path() << '\n';
    status = failure.status();
  } catch (const InputError& error) {
    err << kProgram << ": " << error.what() << '\n';
    status = error.status();
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    status = kStatusSystemFailure;
  }
  return finishOutput(kProgram, out, err, status);
}

}  // namespace exameval

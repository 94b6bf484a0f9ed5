/*
 * Command-line options are parsed into one Options value, which then picks one of two paths:
 * explaining the timetable of a single instance, or scoring and ranking many solution files
 * against it. Both paths write their requested files first and only then the text or JSON to
 * standard output, so a file that cannot be written leaves standard output empty. Problems surface
 * either as a returned status or as an exception, and runReportCommand turns both into the exit
 * status.
 */
#include "report/report_command.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_failures.h"
#include "cli/option_parsing.h"
#include "evaluator/constants.h"
#include "evaluator/errors.h"
#include "evaluator/input_source.h"
#include "evaluator/timetable_evaluator.h"
#include "explain/batch.h"
#include "explain/batch_output.h"
#include "explain/html_batch.h"
#include "explain/html_report.h"
#include "explain/json_report.h"
#include "explain/period_grid.h"
#include "explain/record_spread.h"
#include "explain/records_csv.h"
#include "explain/report.h"
#include "explain/report_input.h"
#include "explain/text_report.h"

namespace exameval {

namespace {

constexpr const char* kProgram = "exameval-report";

constexpr const char* kFooter =
    "With BASE alone it reports on BASE.RES, BASE.exm, BASE.stu and BASE.sol: the\n"
    "instance, the feasibility of the timetable and its cost explained. With\n"
    "--solutions or --solutions-from it scores many solution files of the instance\n"
    "(BASE.sol is not read) and ranks them. Both options may be repeated and mixed;\n"
    "the files are taken in the order of the command line, a list's names as\n"
    "written (relative to the working directory), lines of white space skipped.\n"
    "Ranking: fewer hard violations first (unplaced exams + clashing pairs + exams\n"
    "in a period outside the timetable), then the lower soft cost (for a timetable,\n"
    "its penalty), both compared exactly; equal rows share a rank (1, 1, 3).\n"
    "Files that could not be scored come last, rank '-'.\n"
    "\nExit status:\n"
    "  0   the report or the ranking was written\n"
    "  10  BASE.RES or BASE.sol cannot be opened (or the list of solutions)\n"
    "  1   BASE.exm or BASE.stu cannot be opened\n"
    "  2   a file holds something malformed, a solution of a batch could not be\n"
    "      scored, a batch has no file to score, or the command line is wrong\n"
    "  3   exams are left without a period (in any solution of a batch)\n"
    "  4   output cannot be written, or memory ran out\n";

// A solution file, or a list of them, in the order of the command line.
struct SolutionSource {
  // True when path names a list whose lines are solution files, false when path is itself a
  // solution.
  bool list = false;
  std::string path;
};

// Parsing fills this in place; a default stands when its option is absent, and an empty records or
// html means that file is not wanted.
struct Options {
  std::string base;
  bool json = false;
  int top = 10;
  std::string records;
  std::string html;
  std::vector<SolutionSource> solutions;
  int jobs = 0;  // 0: one per core
  std::string sort = "rank";
  std::optional<report::Fraction> bestKnown;

  // A list counts as a source before it is read, so a list naming nothing still selects batch mode
  // and ends in the error of batchFiles instead of a report on BASE.sol.
  bool batch() const { return !solutions.empty(); }
};

// Its message is printed after the program's name, so it should read as a complete phrase without
// a prefix.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr const char* kGenerator = "exameval-report " EXAMEVAL_VERSION;

// Writes the page through write, or says why it cannot: status 4, as for the
// records file.
template <typename Write>
int writePage(const std::string& path, std::ostream& err, Write write) {
  // Binary mode keeps line ends as written on every platform.
  std::ofstream page(path, std::ios::binary);
  if (page) write(page);
  // A stream that failed to open stays failed, so this one test covers opening, writing and the
  // last buffered bytes. Leaving the flush to the destructor would lose an error such as a full
  // disk.
  if (!page.flush()) {
    err << kProgram << ": cannot write " << path << '\n';
    return kStatusSystemFailure;
  }
  return kStatusOk;
}

// The steps depend on their order: the pass over the records completes r and fills spread, the
// page needs both, and standard output comes last.
int reportOne(const Options& options, std::ostream& out, std::ostream& err) {
  const report::ReportInput input(options.base);
  // The cast cannot wrap, as the range check on --top admits no negative number.
  report::Report r = report::describe(input, static_cast<std::size_t>(options.top));

  const bool page = !options.html.empty();
  report::RecordSpread spread(page ? r.top : 0);
  std::ofstream csv;
  if (!options.records.empty()) {
    csv.open(options.records, std::ios::binary);
    if (csv) report::writeRecordsHeader(csv);
  }
  const StudentRoster& roster = input.evaluator.roster();
  // One pass over the records feeds both the CSV rows and the spread for the page, so the costs
  // need not be worked out twice.
  const auto visit = [&](std::size_t i, const report::RecordCost& cost) {
    // After a failed write the stream tests false and later rows are skipped; the failure is
    // reported once, after the pass.
    if (csv) report::writeRecordRow(csv, i, roster.recordAt(i), cost);
    if (page) spread.add(i, roster.recordAt(i), cost);
  };
  if (options.records.empty() && !page) {
    r.records = report::costRecords(input.evaluator, input.periods);
  } else {
    r.records = report::costRecords(input.evaluator, input.periods, visit);
  }
  // A CSV that could not be opened is also caught here, before the page or the report is written.
  if (!options.records.empty() && !csv.flush()) {
    err << kProgram << ": cannot write " << options.records << '\n';
    return kStatusSystemFailure;
  }
  if (page) {
    report::PageFigures figures;
    figures.grid = report::sharedByPeriod(input.evaluator, input.periods, report::kHeatMapCells);
    // Meaningful only now that visit has seen the records.
    figures.histogram = spread.histogram(report::kHistogramBins);
    figures.costliest = spread.costliest();
    const int status = writePage(options.html, err, [&](std::ostream& file) {
      report::writeHtmlReport(r, figures, kGenerator, file);
    });
    if (status != kStatusOk) return status;
  }

  // The report goes out before the check for unplaced exams, so an incomplete timetable is still
  // explained although the run then ends in failure.
  if (options.json) {
    report::writeJsonReport(r, out);
  } else {
    report::writeTextReport(r, out);
  }
  // Unplaced exams end as exameval ends: its message and status 3.
  input.requireAllPlaced();
  return kStatusOk;
}

// The solution files of the sources, lists read in place; an empty batch is an error.
std::vector<std::string> batchFiles(const std::vector<SolutionSource>& sources) {
  // With a list L naming x and y, "--solutions a b --solutions-from L --solutions c" gives a, b,
  // x, y, c. Duplicates are kept.
  std::vector<std::string> files;
  // The names of the lists read, joined by commas, needed only for the error message.
  std::string lists;
  for (const SolutionSource& source : sources) {
    if (!source.list) {
      files.push_back(source.path);
      continue;
    }
    const std::vector<std::string> listed = report::readSolutionList(source.path);
    files.insert(files.end(), listed.begin(), listed.end());
    lists += (lists.empty() ? "" : ", ") + source.path;
  }
  // A source that is a plain file adds itself, so for a batch this is reached only when every
  // source was a list and all were empty; lists then has a name to show.
  if (files.empty()) {
    throw UsageError("expected a solution file to score, found none in " + lists);
  }
  return files;
}

// The instance is read once and shared by all the scoring, and before any list, so a broken
// instance is reported ahead of a broken list.
int reportBatch(const Options& options, std::ostream& out, std::ostream& err) {
  const InputSource source(options.base);
  const TimetableEvaluator evaluator = report::readInstance(source);
  const std::vector<std::string> files = batchFiles(options.solutions);
  // An explicit --jobs is at least 1, which leaves 0 free to mean that the option was not given.
  const unsigned jobs =
      options.jobs != 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency();
  std::vector<report::BatchRow> rows = report::scoreSolutions(evaluator, files, jobs);
  // Ranking is done whatever the sort, and order holds indices into rows. For --sort input only
  // the order of display is replaced: 2, 0, 1 becomes 0, 1, 2.
  std::vector<std::size_t> order = report::rankRows(rows);
  if (options.sort == "input") {
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  }
  const report::BatchOutput output{static_cast<std::uint64_t>(evaluator.studentCount()),
                                   options.bestKnown};
  if (!options.html.empty()) {
    const int status = writePage(options.html, err, [&](std::ostream& file) {
      report::writeBatchHtml(rows, order, output, options.base, kGenerator, file);
    });
    if (status != kStatusOk) return status;
  }
  if (options.json) {
    report::writeBatchJsonLines(rows, order, output, out);
  } else {
    report::writeBatchText(rows, order, output, out);
  }
  // Taken from the rows after the output, so a solution that failed affects the status without
  // suppressing the ranking.
  return report::batchStatus(rows);
}

// The app keeps references to options, which must therefore outlive the parse. The option names
// are repeated in checkModes and have to match there.
void defineOptions(CLI::App& app, Options& options) {
  app.add_option("BASE", options.base, "base name of the instance: BASE.RES, BASE.exm, ...")
      ->required();
  app.add_flag("--json", options.json, "write JSON (JSON lines with --solutions) instead of text");
  app.add_option("--top", options.top, "exams, pairs and listed exams to show (default 10)")
      ->type_name("N")
      ->check(CLI::Range(0, kMaxExamNumber));
  app.add_option("--records", options.records, "write every record's cost to this CSV file")
      ->type_name("FILE.csv");
  app.add_option("--html", options.html,
                 "also write the report as a self-contained HTML page to this file")
      ->type_name("FILE.html");
  // Called at each occurrence, so that the sources keep the command line's order.
  app.add_option_function<std::vector<std::string>>(
         "--solutions",
         [&options](const std::vector<std::string>& files) {
           for (const std::string& file : files) options.solutions.push_back({false, file});
         },
         "score these solution files and rank them")
      ->type_name("FILE")
      ->expected(1, -1)
      ->trigger_on_parse();
  app.add_option_function<std::string>(
         "--solutions-from",
         [&options](const std::string& list) {
           options.solutions.push_back({true, list});
         },
         "score the solution files named in LIST, one a line")
      ->type_name("LIST")
      ->trigger_on_parse();
  app.add_option("--jobs", options.jobs, "threads for scoring solutions (default: one per core)")
      ->type_name("N")
      ->check(CLI::Range(1, 4096));
  app.add_option("--sort", options.sort, "order of the ranked rows: rank (default) or input")
      ->type_name("ORDER")
      ->check(CLI::IsMember({"rank", "input"}));
  app.add_option_function<std::string>(
         "--best-known",
         [&options](const std::string& text) {
           // The validator below has already accepted the text by now, so the result holds a
           // value.
           options.bestKnown = report::parsePositiveDecimal(text);
         },
         "add each solution's gap to this positive decimal, in percent")
      ->type_name("VALUE")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // For CLI11 an empty string means valid; other text is the error message.
            if (report::parsePositiveDecimal(text)) return "";
            return "expected a positive number, found '" + text + "'";
          },
          ""));
  app.set_version_flag("--version", std::string(kProgram) + " " + EXAMEVAL_VERSION);
  app.footer(kFooter);
}

// Occurrences are counted instead of comparing values, because a default typed out looks like an
// absent option: "--top 10" is refused in a batch just as "--top 5" is.
void checkModes(const CLI::App& app, const Options& options) {
  for (const char* batchOnly : {"--jobs", "--sort", "--best-known"}) {
    if (app.count(batchOnly) > 0 && !options.batch()) {
      throw UsageError(std::string(batchOnly) + " needs --solutions or --solutions-from");
    }
  }
  for (const char* singleOnly : {"--records", "--top"}) {
    if (app.count(singleOnly) > 0 && options.batch()) {
      throw UsageError(std::string(singleOnly) +
                       " reports on BASE.sol alone: not with --solutions");
    }
  }
}

}  // namespace

int runReportCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
  CLI::App app(
      "exameval-report explains the cost of an examination timetable and ranks "
      "solutions.",
      kProgram);
  Options options;
  defineOptions(app, options);
  // A returned value means the command line already settled the run, and it becomes the exit
  // status without any report.
  if (const auto ended = parseOptions(app, args, kProgram, out, err, [&](const CLI::App& parsed) {
        checkModes(parsed, options);
      })) {
    return *ended;
  }

  // The inner handlers take only the failures that need this command's own message or status;
  // others pass on to runReportingFailures.
  const int status = runReportingFailures(kProgram, out, err, [&] {
    try {
      return options.batch() ? reportBatch(options, out, err) : reportOne(options, out, err);
    } catch (const OpenError& failure) {
      // Standard output holds JSON or nothing: the failure goes with the other messages.
      if (!options.json) throw;
      err << kProgram << ": cannot open " << failure.path() << '\n';
      return failure.status();
    } catch (const UsageError& error) {
      err << kProgram << ": " << error.what() << '\n';
      return kStatusMalformed;
    } catch (const std::overflow_error& error) {
      err << kProgram << ": " << error.what() << '\n';
      return kStatusSystemFailure;
    }
  });
  return finishOutput(kProgram, out, err, status);
}

}  // namespace exameval

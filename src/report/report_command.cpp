#include "report/report_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_failures.h"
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
#include "explain/period_loads.h"
#include "explain/record_spread.h"
#include "explain/records_csv.h"
#include "explain/report.h"
#include "explain/text_report.h"

namespace exameval {

namespace {

constexpr const char* kProgram = "exameval-report";

constexpr const char* kFooter =
    "With BASE alone it reports on BASE.RES, BASE.exm, BASE.stu and BASE.sol: the\n"
    "instance, the feasibility of the timetable and its cost explained. With\n"
    "--solutions or --solutions-from it scores many solution files of the instance\n"
    "(BASE.sol is not read) and ranks them.\n"
    "Exit status:\n"
    "  0   the report or the ranking was written\n"
    "  10  BASE.RES or BASE.sol cannot be opened (or the list of solutions)\n"
    "  1   BASE.exm or BASE.stu cannot be opened\n"
    "  2   a file holds something malformed, a solution of a batch could not be\n"
    "      scored, or the command line is wrong\n"
    "  3   exams are left without a period (in any solution of a batch)\n"
    "  4   output cannot be written, or memory ran out\n";

struct Options {
  std::string base;
  bool json = false;
  int top = 10;
  std::string records;
  std::string html;
  std::vector<std::string> solutions;
  std::string solutionsFrom;
  int jobs = 0;  // 0: one per core
  std::string sort = "rank";
  double bestKnown = 0.0;  // 0: none given

  bool batch() const { return !solutions.empty() || !solutionsFrom.empty(); }
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads what every mode needs, in exameval's order, so that the first failure
// is the one exameval would report.
void readInstance(const InputSource& source, TimetableEvaluator& evaluator) {
  evaluator.readPeriodCount(source);
  evaluator.readExams(source);
  evaluator.readStudents(source);
  evaluator.buildConflictGraph();
}

constexpr const char* kGenerator = "exameval-report " EXAMEVAL_VERSION;

// Writes the page through write, or says why it cannot: status 4, as for the
// records file.
template <typename Write>
int writePage(const std::string& path, std::ostream& err, Write write) {
  std::ofstream page(path, std::ios::binary);
  if (page) write(page);
  if (!page.flush()) {
    err << kProgram << ": cannot write " << path << '\n';
    return kStatusSystemFailure;
  }
  return kStatusOk;
}

int reportOne(const Options& options, std::ostream& out, std::ostream& err) {
  const InputSource source(options.base);
  TimetableEvaluator evaluator;
  readInstance(source, evaluator);
  const FileContent solution = source.load(InputFile::solution);

  report::Report r;
  r.base = options.base;
  for (const InputFile file :
       {InputFile::period, InputFile::exam, InputFile::enrolment, InputFile::solution}) {
    r.files[static_cast<std::size_t>(file)] = source.pathOf(file);
  }
  const std::vector<Period> periods = readPeriods(solution, evaluator.examCount(), &r.layout);
  r.top = static_cast<std::size_t>(options.top);
  r.instance = report::profileInstance(evaluator, r.top);
  r.solution = report::analyseSolution(evaluator, periods, r.top);
  if (r.solution.unplaced.empty()) r.penalty = penaltyFor(evaluator, periods);

  const bool page = !options.html.empty();
  if (options.json || page) r.loads = report::periodLoads(evaluator, periods);
  report::RecordSpread spread(page ? r.top : 0);
  std::ofstream csv;
  if (!options.records.empty()) {
    csv.open(options.records, std::ios::binary);
    if (csv) report::writeRecordsHeader(csv);
  }
  const auto visit = [&](std::size_t i, const report::RecordCost& cost) {
    if (csv) report::writeRecordRow(csv, i, evaluator.roster().recordAt(i), cost);
    if (page) spread.add(i, evaluator.roster().recordAt(i), cost);
  };
  if (options.records.empty() && !page) {
    r.records = report::costRecords(evaluator, periods);
  } else {
    r.records = report::costRecords(evaluator, periods, visit);
  }
  if (!options.records.empty() && !csv.flush()) {
    err << kProgram << ": cannot write " << options.records << '\n';
    return kStatusSystemFailure;
  }
  if (page) {
    report::PageFigures figures;
    figures.grid = report::sharedByPeriod(evaluator, periods, report::kHeatMapCells);
    figures.histogram = spread.histogram(report::kHistogramBins);
    figures.costliest = spread.costliest();
    const int status = writePage(options.html, err, [&](std::ostream& file) {
      report::writeHtmlReport(r, figures, kGenerator, file);
    });
    if (status != kStatusOk) return status;
  }

  if (options.json) {
    report::writeJsonReport(r, out);
  } else {
    report::writeTextReport(r, out);
  }
  // Unplaced exams end as exameval ends: its message and status 3.
  evaluator.requireAllPlaced(solution, periods);
  return kStatusOk;
}

int reportBatch(const Options& options, std::ostream& out, std::ostream& err) {
  const InputSource source(options.base);
  TimetableEvaluator evaluator;
  readInstance(source, evaluator);
  std::vector<std::string> files = options.solutions;
  if (!options.solutionsFrom.empty()) {
    const std::vector<std::string> listed = report::readSolutionList(options.solutionsFrom);
    files.insert(files.end(), listed.begin(), listed.end());
  }
  const unsigned jobs =
      options.jobs != 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency();
  std::vector<report::BatchRow> rows = report::scoreSolutions(evaluator, files, jobs);
  std::vector<std::size_t> order = report::rankRows(rows);
  if (options.sort == "input") {
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  }
  report::BatchOutput output{static_cast<std::uint64_t>(evaluator.studentCount()), {}};
  if (options.bestKnown > 0.0) output.bestKnown = options.bestKnown;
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
  return report::batchStatus(rows);
}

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
  app.add_option("--solutions", options.solutions, "score these solution files and rank them")
      ->type_name("FILE")
      ->expected(1, -1);
  app.add_option("--solutions-from", options.solutionsFrom,
                 "score the solution files named in LIST, one a line")
      ->type_name("LIST");
  app.add_option("--jobs", options.jobs, "threads for scoring solutions (default: one per core)")
      ->type_name("N")
      ->check(CLI::Range(1, 4096));
  app.add_option("--sort", options.sort, "order of the ranked rows: rank (default) or input")
      ->type_name("ORDER")
      ->check(CLI::IsMember({"rank", "input"}));
  app.add_option("--best-known", options.bestKnown,
                 "add each solution's gap to this value, in percent")
      ->type_name("VALUE")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            double value = 0.0;
            if (CLI::detail::lexical_cast(text, value) && value > 0.0 && std::isfinite(value)) {
              return "";
            }
            return "expected a positive number, found '" + text + "'";
          },
          ""));
  app.set_version_flag("--version", std::string(kProgram) + " " + EXAMEVAL_VERSION);
  app.footer(kFooter);
}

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
  try {
    app.parse(static_cast<int>(args.size()), args.data());
    checkModes(app, options);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return finishOutput(kProgram, out, err, kStatusOk);
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return finishOutput(kProgram, out, err, kStatusOk);
  } catch (const std::exception& error) {
    err << kProgram << ": " << error.what() << "\nRun with --help for more information.\n";
    return kStatusMalformed;
  }

  const int status = runReportingFailures(kProgram, out, err, [&] {
    try {
      return options.batch() ? reportBatch(options, out, err) : reportOne(options, out, err);
    } catch (const std::overflow_error& error) {
      err << kProgram << ": " << error.what() << '\n';
      return kStatusSystemFailure;
    }
  });
  return finishOutput(kProgram, out, err, status);
}

}  // namespace exameval

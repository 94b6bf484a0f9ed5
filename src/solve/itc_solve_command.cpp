/*
 * Recognises exam-track instances and runs the solver on them from input to exit status.
 * solveExamTrack() wraps solveAndWrite(), turning its input, open and memory errors into a message
 * and a status. Inside, the inputs are read, the output path is checked, the search runs under
 * signal handling, and the text is published. The figures printed come from parsing that text
 * again, not from the solver's own timetable.
 */
#include "solve/itc_solve_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <string_view>

#include "evaluator/errors.h"
#include "evaluator/input_source.h"
#include "exameval/itc.hpp"
#include "itc/explanation.h"
#include "solve/broken_pins.h"
#include "solve/output_file.h"
#include "solve/pin_file.h"
#include "solve/progress_printer.h"
#include "solve/stop_signals.h"

namespace exameval {

namespace {

constexpr std::string_view kExtension = ".exam";
constexpr std::string_view kHeader = "[Exams:";

// The length is compared first, as the subtraction would wrap for a text shorter than the ending.
bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Whether the regular file at path begins, after blank lines, with the header.
bool startsWithHeader(const std::string& path) {
  // Non-blocking, so that a FIFO named like an instance cannot hold the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  char buffer[512];
  ssize_t size = 0;
  // Anything but a regular file is left unread, so size stays 0 and the answer is no.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) size = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (size <= 0) return false;
  std::string_view text(buffer, static_cast<std::size_t>(size));
  // Only the first 512 bytes at most are seen, so a header behind more blank space than that is
  // not recognised.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text.substr(first).starts_with(kHeader);
}

// "conflicts 1, room occupancy 2": the hard counts that are not 0.
std::string hardCounts(const itc::Cost& cost) {
  std::string text;
  for (const itc::CostTerm& term : itc::costTerms()) {
    // Each term points to its own field of the cost, so a hard term added to the table is listed
    // here without a change.
    if (!term.hard || cost.*term.field == 0) continue;
    if (!text.empty()) text += ", ";
    for (const char* c = term.name; *c != '\0'; ++c) text += *c == '_' ? ' ' : *c;
    text += " " + std::to_string(cost.*term.field);
  }
  return text;
}

int solveAndWrite(const SolveCommandOptions& options, std::ostream& out, std::ostream& err,
                  bool errIsTerminal) {
  const itc::Instance instance = itc::Instance::load(options.base);
  itc::SolveOptions settings;
  settings.seconds = options.seconds;
  settings.steps = options.steps;
  settings.threads = options.threads;
  settings.seed = options.seed;
  // Read before the pins, because parseItcPins() is given the start timetable.
  if (options.start) settings.start = itc::readSolution(instance, *options.start);
  PinFile<itc::Pin> pins;
  if (options.fix) {
    const FileContent file = loadFile(*options.fix, kStatusExamOrEnrolmentUnopened);
    pins = parseItcPins(instance, file.text(), file.name(), settings.start, options.start);
    settings.fixed = pins.pins;
  }
  // Every input read first: a missing instance is named before a bad output.
  if (const std::optional<int> failed = checkOutput(options.out, options.force, err)) {
    return *failed;
  }

  ProgressPrinter printer(err, errIsTerminal);
  if (!options.quiet) {
    settings.progress = [&printer](const itc::SolveProgress& progress) {
      printer.show(progress);
      return true;
    };
  }
  itc::SolveSummary summary;
  // Optional, so that it can be filled inside the block below and outlive it. The block ends the
  // signal handling object as soon as the search returns, before anything is written.
  std::optional<itc::Timetable> best;
  {
    const StopSignals signals;
    settings.stop = StopSignals::flag();
    best.emplace(itc::solve(instance, settings, &summary));
  }
  // The progress display is finished before the summary goes to the same stream.
  printer.finish();
  if (!options.quiet) err << describeSummary(summary) << '\n';

  const std::string text = best->text();
  // If publishing fails, no costs are printed, so figures on out mean that the timetable was
  // written.
  if (const int status = publish(text, options.out, options.force, err); status != kStatusOk) {
    return status;
  }
  // The figures of the text written, read back as exameval-itc reads the file.
  const itc::Timetable written(instance, itc::parseSolution(instance, text, options.out));
  const itc::Cost& cost = written.cost();
  // The explanation is computed only when a pin is broken. Each message leads with the pin file's
  // name and the line of that pin.
  if (!summary.brokenPins.empty()) {
    const itc::Explanation explanation = itc::explain(written);
    for (const itc::Exam exam : summary.brokenPins) {
      err << kSolveProgram << ": " << pins.name << ':' << pins.lineOf(exam) << ": the pin of exam "
          << exam << describeBrokenPin(written, explanation, exam) << '\n';
    }
  }
  out << "distance to feasibility: " << cost.distance() << '\n'
      << "soft cost: " << cost.soft() << '\n';
  // An infeasible timetable has been written all the same; the status and the hard counts tell it
  // from a feasible one.
  if (cost.distance() == 0) return kStatusOk;
  err << kSolveProgram << ": distance " << cost.distance() << " to feasibility in " << options.out
      << " (" << hardCounts(cost) << "): no feasible timetable was found\n";
  return kStatusInfeasible;
}

}  // namespace

bool namesExamTrackInstance(const std::string& path) {
  if (startsWithHeader(path)) return true;
  struct stat info {};
  // For "a.exam" without the header, the presence of "a.exam.RES" leaves the name to the first
  // family. lstat does not follow links, so a dangling link by that name counts as present.
  return endsWith(path, kExtension) && ::lstat((path + ".RES").c_str(), &info) != 0;
}

// The directory stays: "data/set4.exam" gives "data/set4.sol", and "set4.txt" gives
// "set4.txt.sol".
std::string defaultExamTrackOutput(const std::string& instance) {
  if (!endsWith(instance, kExtension)) return instance + ".sol";
  return instance.substr(0, instance.size() - kExtension.size()) + ".sol";
}

// Exceptions of other types pass on to the caller.
int solveExamTrack(const SolveCommandOptions& options, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  try {
    return solveAndWrite(options, out, err, errIsTerminal);
  } catch (const OpenError& failure) {
    err << kSolveProgram << ": cannot open " << failure.path() << '\n';
    return failure.status();
  } catch (const InputError& error) {
    err << kSolveProgram << ": " << error.what() << '\n';
    return error.status();
  } catch (const std::bad_alloc&) {
    err << kSolveProgram << ": out of memory\n";
    return kStatusSystemFailure;
  }
}

}  // namespace exameval

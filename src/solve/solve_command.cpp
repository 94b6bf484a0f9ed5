#include "solve/solve_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/command_failures.h"
#include "evaluator/errors.h"
#include "evaluator/input_source.h"
#include "evaluator/scanner.h"
#include "evaluator/timetable_evaluator.h"
#include "exameval/solve.hpp"
#include "solve/progress_printer.h"

namespace exameval {

namespace {

constexpr const char* kProgram = "exameval-solve";
constexpr int kStatusClashing = 5;
constexpr unsigned kMaxThreads = 256;  // as EXAMEVAL_THREADS
// Far beyond any run, and small enough for any clock to add.
constexpr double kMaxSeconds = 1e9;

constexpr std::string_view kUsage =
    "usage: exameval-solve BASE [--out FILE] [--force] [--start FILE] [--seconds S]\n"
    "                      [--steps N] [--threads N] [--seed N] [--quiet]\n";

constexpr std::string_view kHelp =
    "\n"
    "exameval-solve searches for an examination timetable of low proximity penalty\n"
    "for the instance BASE.RES, BASE.exm and BASE.stu, writes the best it finds and\n"
    "prints the line that exameval prints for the file written.\n"
    "Options:\n"
    "  --out FILE    write the timetable to FILE (default BASE.sol)\n"
    "  --force       replace FILE if it exists; without it, FILE is never replaced\n"
    "  --start FILE  begin from the timetable in FILE, read as exameval reads\n"
    "                BASE.sol; the search places the exams it leaves without a period\n"
    "  --seconds S   search for S seconds at most (a positive decimal; default 60)\n"
    "  --steps N     search for N moves at most on each thread\n"
    "  --threads N   search on N threads, 1 to 256 (default: the CPUs it may run on)\n"
    "  --seed N      seed the search, 0 to 18446744073709551615 (default 1)\n"
    "  --quiet       print nothing but errors and the result line\n"
    "The search ends at the first limit reached, or at SIGINT or SIGTERM; the best\n"
    "timetable found so far is written then. The same seed, --steps and --threads\n"
    "give the same file, byte for byte, whenever the steps end the search.\n"
    "Exit status:\n"
    "  0   a clash-free timetable was written (or this help, the version)\n"
    "  5   a timetable was written, but exams in it still clash\n"
    "  10  BASE.RES or the --start file cannot be opened\n"
    "  1   BASE.exm or BASE.stu cannot be opened\n"
    "  2   a file holds something malformed, the command line is wrong, or FILE\n"
    "      exists and --force is not given\n"
    "  4   FILE or standard output cannot be written, or memory ran out\n";

// What a signal handler may touch: a lock-free atomic of static storage.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" {
static void requestStop(int /*signal*/) {
  stopRequested.store(true, std::memory_order_relaxed);
}
}

// While it lives, SIGINT and SIGTERM end the search instead of the program, so
// that the best timetable so far is written. Each handler goes after its first
// signal: a second one ends the program at once.
class StopSignals {
 public:
  StopSignals() {
    stopRequested.store(false);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &action, &previousInterrupt_);
    ::sigaction(SIGTERM, &action, &previousTerminate_);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals() {
    ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    ::sigaction(SIGTERM, &previousTerminate_, nullptr);
  }

 private:
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
};

struct Options {
  std::string base;
  std::string out;  // BASE.sol unless given
  bool force = false;
  std::optional<std::string> start;
  double seconds = 60.0;
  std::optional<std::int64_t> steps;
  unsigned threads = 0;  // the solver's choice
  std::uint64_t seed = 1;
  bool quiet = false;
};

enum class Request { solve, help, version };

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void badValue(std::string_view option, std::string_view expected,
                           std::string_view found) {
  throw UsageError(std::string(option) + ": expected " + std::string(expected) + ", found " +
                   Scanner::quote(found));
}

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only: no sign, no blank, no exponent.
template <typename Number>
std::optional<Number> wholeNumber(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  if (text.empty() || !allDigits(text)) return std::nullopt;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// Decimal notation only ("60", "0.5", "2."), as a person writes a duration.
double parseSeconds(std::string_view text) {
  constexpr std::string_view kOption = "--seconds";
  constexpr std::string_view kExpected = "a positive number of seconds";
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) {
    badValue(kOption, kExpected, text);
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too many digits either way: a huge whole part, or a vanishing fraction.
    if (whole.find_first_not_of('0') != std::string_view::npos) value = kMaxSeconds * 2;
  } else if (error != std::errc{} || stop != text.data() + text.size()) {
    badValue(kOption, kExpected, text);
  }
  if (!(value > 0)) badValue(kOption, kExpected, text);
  if (value > kMaxSeconds) badValue(kOption, "at most 1000000000 seconds", text);
  return value;
}

Request parseArguments(std::span<const char* const> args, Options& options) {
  bool operandsOnly = false;
  bool haveBase = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
      if (haveBase)
        throw UsageError("expected one base name, found another: " + Scanner::quote(arg));
      options.base = arg;
      haveBase = true;
      continue;
    }
    if (arg == "--") {
      operandsOnly = true;
      continue;
    }
    // --name VALUE or --name=VALUE.
    const std::size_t equals = arg.find('=');
    const std::string name(arg.substr(0, equals));
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = arg.substr(equals + 1);
    const auto value = [&](std::string_view expected) -> std::string_view {
      if (attached) return *attached;
      if (i + 1 == args.size()) {
        throw UsageError(name + ": expected " + std::string(expected) +
                         ", found the end of the command line");
      }
      return args[++i];
    };
    const auto noValue = [&] {
      if (attached)
        throw UsageError(name + ": expected no value, found " + Scanner::quote(*attached));
    };
    const auto fileName = [&] {
      constexpr std::string_view kExpected = "a file name";
      const std::string_view text = value(kExpected);
      if (text.empty()) badValue(name, kExpected, text);
      return std::string(text);
    };

    if (name == "--help" || name == "--version") {
      noValue();
      return name == "--help" ? Request::help : Request::version;
    }
    if (name == "--out") {
      options.out = fileName();
    } else if (name == "--start") {
      options.start = fileName();
    } else if (name == "--force") {
      noValue();
      options.force = true;
    } else if (name == "--quiet") {
      noValue();
      options.quiet = true;
    } else if (name == "--seconds") {
      options.seconds = parseSeconds(value("a positive number of seconds"));
    } else if (name == "--steps") {
      constexpr std::string_view kExpected = "a positive whole number of moves";
      const std::string_view text = value(kExpected);
      const std::optional<std::int64_t> steps = wholeNumber<std::int64_t>(text);
      if (!steps || *steps < 1) badValue(name, kExpected, text);
      options.steps = *steps;
    } else if (name == "--threads") {
      constexpr std::string_view kExpected = "a thread count from 1 to 256";
      const std::string_view text = value(kExpected);
      const std::optional<unsigned> threads = wholeNumber<unsigned>(text);
      if (!threads || *threads < 1 || *threads > kMaxThreads) badValue(name, kExpected, text);
      options.threads = *threads;
    } else if (name == "--seed") {
      constexpr std::string_view kExpected = "a seed from 0 to 18446744073709551615";
      const std::string_view text = value(kExpected);
      const std::optional<std::uint64_t> seed = wholeNumber<std::uint64_t>(text);
      if (!seed) badValue(name, kExpected, text);
      options.seed = *seed;
    } else {
      throw UsageError("unknown option " + Scanner::quote(name));
    }
  }
  if (!haveBase) throw UsageError("expected the base name of an instance, found none");
  return Request::solve;
}

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

// The path up to and including its last slash: where the file's folder is named.
std::string folderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

// Fails at once what would otherwise fail only after the search: an output
// that exists (without --force) or a folder that takes no new file.
std::optional<int> checkOutput(const Options& options, std::ostream& err) {
  struct stat info {};
  if (!options.force && ::lstat(options.out.c_str(), &info) == 0) {
    err << kProgram << ": " << options.out << " exists already; --force replaces it\n";
    return kStatusMalformed;
  }
  const std::string prefix = folderPrefix(options.out);
  const std::string folder = prefix.empty() ? "." : prefix;
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    err << kProgram << ": cannot write " << options.out << ": " << errnoText(error) << '\n';
    return kStatusSystemFailure;
  }
  return std::nullopt;
}

// The pairs EXAM PERIOD of exams 1 to N, as Timetable::write gives them.
std::string solutionText(const Timetable& timetable) {
  std::string text;
  for (Exam exam = 1; exam <= timetable.instance().examCount(); ++exam) {
    text += std::to_string(exam);
    text += ' ';
    text += std::to_string(timetable.period(exam));
    text += '\n';
  }
  return text;
}

// A new file beside the output (OUT.tmp-PID-N), created here, never one found
// there nor through a link, and removed again unless it is kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& out) {
    const std::string stem = out + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; fd_ < 0; ++attempt) {
      path_ = stem + std::to_string(attempt);
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
        path_.clear();
        throw std::system_error(errno, std::generic_category());
      }
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  const std::string& path() const { return path_; }

  // Writes the whole text and closes the file, its content on the disk.
  void fill(std::string_view text) {
    while (!text.empty()) {
      const ssize_t written = ::write(fd_, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) throw std::system_error(errno, std::generic_category());
      text.remove_prefix(static_cast<std::size_t>(written));
    }
    // Renamed into place before its data reach the disk, a crash could leave an
    // empty file where the old one was.
    if (::fsync(fd_) != 0) throw std::system_error(errno, std::generic_category());
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category());
  }

  // The file now lives on under another name: not to be removed.
  void release() { path_.clear(); }

 private:
  std::string path_;
  int fd_ = -1;
};

// Renames from to to unless to exists (EEXIST then), in one step where the
// filesystem can, else as a hard link, which fails on an existing name too.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

// Puts text in place as the output file: whole or not at all, and without
// --force never over a file, even one that appeared during the search.
int publish(std::string_view text, const Options& options, std::ostream& err) {
  try {
    TemporaryFile temporary(options.out);
    temporary.fill(text);
    const int placed = options.force ? ::rename(temporary.path().c_str(), options.out.c_str())
                                     : renameWithoutReplacing(temporary.path(), options.out);
    if (placed != 0 && errno == EEXIST && !options.force) {
      // Kept: a long search is not lost for a name taken meanwhile.
      const std::string kept = temporary.path();
      temporary.release();
      err << kProgram << ": " << options.out
          << " appeared during the search and is kept; the timetable is in " << kept << '\n';
      return kStatusMalformed;
    }
    if (placed != 0) throw std::system_error(errno, std::generic_category());
    temporary.release();
    return kStatusOk;
  } catch (const std::system_error& failure) {
    err << kProgram << ": cannot write " << options.out << ": " << errnoText(failure.code().value())
        << '\n';
    return kStatusSystemFailure;
  }
}

int solveAndWrite(const Options& options, std::ostream& out, std::ostream& err,
                  bool errIsTerminal) {
  const Instance instance = Instance::load(options.base);
  SolveOptions settings;
  settings.seconds = options.seconds;
  settings.steps = options.steps;
  settings.threads = options.threads;
  settings.seed = options.seed;
  if (options.start) {
    const FileContent file = loadFile(*options.start, kStatusPeriodOrSolutionUnopened);
    // Read as exameval reads a solution, but the exams left out are the search's to place.
    settings.start = readPeriods(file, instance.examCount());
  }
  ProgressPrinter printer(err, errIsTerminal);
  if (!options.quiet) {
    settings.progress = [&printer](const SolveProgress& progress) {
      printer.show(progress);
      return true;
    };
    if (instance.periodCount() < 1) {
      err << kProgram << ": the instance has no period: every exam goes in period 0\n";
    }
  }

  SolveSummary summary;
  std::optional<Timetable> best;
  {
    const StopSignals signals;
    settings.stop = &stopRequested;
    best.emplace(solve(instance, settings, &summary));
  }
  printer.finish();
  if (!options.quiet) err << describeSummary(summary) << '\n';

  if (const int status = publish(solutionText(*best), options, err); status != kStatusOk) {
    return status;
  }
  out << "penalty for the input timetable: " << best->penaltyText() << '\n';
  // The timetable's own cost decides, whatever the summary says.
  const std::int64_t clashing = best->cost().clashingExams;
  if (clashing == 0) return kStatusOk;
  err << kProgram << ": " << describeClashes(clashing) << " in " << options.out << ": "
      << (summary.clashReason.empty() ? "no clash-free timetable was found" : summary.clashReason)
      << '\n';
  return kStatusClashing;
}

}  // namespace

int runSolveCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err,
                    bool errIsTerminal) {
  Options options;
  Request request = Request::solve;
  try {
    request = parseArguments(args, options);
  } catch (const UsageError& error) {
    err << kProgram << ": " << error.what() << '\n' << kUsage;
    return kStatusMalformed;
  }
  if (request == Request::help) {
    out << kUsage << kHelp;
    return finishOutput(kProgram, out, err, kStatusOk);
  }
  if (request == Request::version) {
    out << kProgram << ' ' << EXAMEVAL_VERSION << '\n';
    return finishOutput(kProgram, out, err, kStatusOk);
  }
  if (options.out.empty()) options.out = options.base + ".sol";
  if (const std::optional<int> failed = checkOutput(options, err)) return *failed;
  const int status = runReportingFailures(
      kProgram, out, err, [&] { return solveAndWrite(options, out, err, errIsTerminal); });
  return finishOutput(kProgram, out, err, status);
}

}  // namespace exameval

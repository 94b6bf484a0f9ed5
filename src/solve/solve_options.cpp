/*
 * Parses the command line into SolveCommandOptions, or throws UsageError naming what was expected
 * and what was found. parseSolveArguments walks the arguments once; its local lambdas share the
 * index and the attached value, while wholeNumber and parseSeconds check the numbers strictly. An
 * option given twice keeps its last value. Options are stored as they are met, so after a throw
 * the caller's struct may be partly filled.
 */
#include "solve/solve_options.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "evaluator/scanner.h"

namespace exameval {

namespace {

// The messages below and the help text spell this limit out as 256, so they must change with it.
constexpr unsigned kMaxThreads = 256;  // as EXAMEVAL_THREADS
// Far beyond any run, and small enough for any clock to add.
constexpr double kMaxSeconds = 1e9;

// Callers dereference an optional right after the check that calls this, so it must never return.
[[noreturn]] void badValue(std::string_view option, std::string_view expected,
                           std::string_view found) {
  throw UsageError(std::string(option) + ": expected " + std::string(expected) + ", found " +
                   Scanner::quote(found));
}

// True for an empty text as well; callers test for that themselves.
bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only: no sign, no blank, no exponent.
template <typename Number>
std::optional<Number> wholeNumber(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  // The digit test comes first because from_chars would accept a minus sign for a signed type.
  if (text.empty() || !allDigits(text)) return std::nullopt;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // An overflow ends here instead of wrapping: 18446744073709551616 is one too many for 64 bits
  // and gives nullopt.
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
  // Either side of the point may be empty, but not both: ".5" and "2." pass, "." does not. "1.2.3"
  // fails because its fraction is "2.3", and "1e3" because of the letter.
  if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) {
    badValue(kOption, kExpected, text);
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // On this error from_chars leaves value at 0. A huge whole part is lifted above the limit to get
  // the "at most" message; a vanishing fraction stays 0 and is refused as not positive.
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

}  // namespace

SolveRequest parseSolveArguments(std::span<const char* const> args, SolveCommandOptions& options) {
  bool operandsOnly = false;
  bool haveBase = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // An empty argument and a lone "-" count as operands, and after "--" so does anything, which
    // lets a base name begin with a dash.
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
    // Split at the first equals sign only: "--out=a=b" names the file "a=b".
    const std::string name(arg.substr(0, equals));
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = arg.substr(equals + 1);
    // Without an attached value the next argument is taken and i moves past it, so the loop does
    // not read it again. It is taken whatever it looks like: "--out --force" names a file
    // "--force".
    const auto value = [&](std::string_view expected) -> std::string_view {
      if (attached) return *attached;
      if (i + 1 == args.size()) {
        throw UsageError(name + ": expected " + std::string(expected) +
                         ", found the end of the command line");
      }
      return args[++i];
    };
    // Refuses a value on a plain switch, as in "--quiet=1".
    const auto noValue = [&] {
      if (attached)
        throw UsageError(name + ": expected no value, found " + Scanner::quote(*attached));
    };
    const auto fileName = [&] {
      constexpr std::string_view kExpected = "a file name";
      const std::string_view text = value(kExpected);
      // An empty options.out means the family's default later on, so "--out=" is refused rather
      // than silently taken for that.
      if (text.empty()) badValue(name, kExpected, text);
      return std::string(text);
    };

    // Returns at once: later arguments go unchecked, and no base name is required.
    if (name == "--help" || name == "--version") {
      noValue();
      return name == "--help" ? SolveRequest::help : SolveRequest::version;
    }
    if (name == "--out") {
      options.out = fileName();
    } else if (name == "--start") {
      options.start = fileName();
    } else if (name == "--fix") {
      options.fix = fileName();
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
      // 0 is refused because options.threads uses it for the solver's own choice.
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
  return SolveRequest::solve;
}

}  // namespace exameval

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace exameval {

inline constexpr const char* kSolveProgram = "exameval-solve";
inline constexpr int kStatusInfeasible = 5;

inline constexpr std::string_view kSolveUsage =
    "usage: exameval-solve BASE [--out FILE] [--force] [--start FILE] [--fix FILE]\n"
    "                      [--seconds S] [--steps N] [--threads N] [--seed N]\n"
    "                      [--quiet]\n"
    "       exameval-solve INSTANCE.exam [the same options]\n";

// The command line of exameval-solve, for either family.
struct SolveCommandOptions {
  std::string base;  // BASE, or the exam track's instance file
  std::string out;   // empty: the family's default
  bool force = false;
  std::optional<std::string> start;
  std::optional<std::string> fix;
  double seconds = 60.0;
  std::optional<std::int64_t> steps;
  unsigned threads = 0;  // the solver's choice
  std::uint64_t seed = 1;
  bool quiet = false;
};

enum class SolveRequest { solve, help, version };

// A command line that cannot run; what() says why, without the program's name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses args (the program's name first, as argv holds it) into options;
// throws UsageError.
SolveRequest parseSolveArguments(std::span<const char* const> args, SolveCommandOptions& options);

}  // namespace exameval

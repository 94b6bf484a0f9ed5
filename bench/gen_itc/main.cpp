// exameval-gen-itc: writes an instance of the 2007 competition's exam track (".exam"), shaped
// like the real ones, and optionally a quick greedy timetable for it (".sol"). The same
// arguments give the same bytes on every platform: one seed, our own generator, integers only.

#include <charconv>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "model.hpp"

namespace {

using itcgen::GenError;
using itcgen::Shape;

// One row of the preset table: `name` is what --preset must match exactly, `shape` is copied whole
// into the options, and `like` only appears in the help text.
struct Preset {
  std::string_view name;
  Shape shape;
  std::string_view like;
};

// Each shape sets just the five sizes, so the constraint counts stay at kDerived and
// makeConstraints scales them by the number of exams: 10'000 exams give 10'000 / 80 = 125
// coincidences.
constexpr Preset kPresets[] = {
    {"itc-small", {100, 1'500, 24, 6, 2}, "a small institution"},
    {"itc-one-room", {275, 4'400, 21, 1, 3}, "set 4: one hall for all"},
    {"itc-set7-like", {1'100, 14'000, 80, 15, 2}, "set 7"},
    {"itc-large", {10'000, 100'000, 150, 60, 3}, "ten times the largest real set"},
};

constexpr std::string_view kUsage =
    "usage: exameval-gen-itc [--preset NAME | --exams N --students N --periods N --rooms N]\n"
    "                        [--per-day N] [--coincidences N] [--afters N] [--exclusions N]\n"
    "                        [--room-exclusives N] [--seed K] [--lf] OUTPUT.exam\n"
    "                        [--solution OUT.sol]\n"
    "Options after --preset change that preset. --per-day: periods on a full day (1 to 3,\n"
    "default 2). The constraint counts default to a share of the exams. --lf: LF line ends\n"
    "instead of CR LF. --solution: also a greedy timetable, one \"PERIOD, ROOM\" line per exam.\n";

struct Options {
  Shape shape;
  std::uint64_t seed = 1;
  std::string output;
  std::optional<std::string> solution;
  bool lf = false;
};

// Status 2 marks a usage error, for which main adds the hint about --help. As this never returns,
// parse can go on to use `found` after its null check.
[[noreturn]] void bad(const std::string& message) {
  throw GenError(message, 2);
}

// The whole text must be digits: from_chars takes no leading space or plus sign, "12x" fails
// because `end` stops at the x, and a value beyond 64 bits sets `error`.
std::uint64_t number(std::string_view option, std::string_view text, std::uint64_t lo,
                     std::uint64_t hi) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lo ||
      value > hi) {
    bad(std::string(option) + " needs an integer from " + std::to_string(lo) + " to " +
        std::to_string(hi) + ", not '" + std::string(text) + "'");
  }
  return value;
}

// Arguments are read left to right, so a later option overrides an earlier one. What depends on
// several options together is checked after the loop.
Options parse(int argc, char** argv) {
  Options options;
  bool preset = false;
  unsigned seen = 0;  // bits: exams, students, periods, rooms
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Tested before the others because it is the one option without a value; below, the next
    // argument is always consumed.
    if (arg == "--lf") {
      options.lf = true;
      continue;
    }
    // A lone "-" is too short to be an option and is taken as the output name.
    if (arg.size() < 2 || arg[0] != '-') {
      if (!options.output.empty()) bad("more than one OUTPUT: '" + std::string(arg) + "'");
      options.output = arg;
      continue;
    }
    if (i + 1 >= argc) bad(std::string(arg) + " needs a value");
    const std::string_view value = argv[++i];
    Shape& s = options.shape;
    // No upper limit passed here exceeds 20'000'000, so the cast to 32 bits loses nothing.
    auto u32 = [&](std::uint64_t lo, std::uint64_t hi) {
      return static_cast<std::uint32_t>(number(arg, value, lo, hi));
    };
    if (arg == "--preset") {
      // The assignment below replaces the whole shape, which would discard sizes already given.
      if (preset || seen != 0) bad("--preset comes once and before the sizes");
      const Preset* found = nullptr;
      for (const Preset& p : kPresets) found = p.name == value ? &p : found;
      if (found == nullptr) bad("unknown preset '" + std::string(value) + "' (see --help)");
      s = found->shape;
      preset = true;
    } else if (arg == "--exams") {
      s.exams = u32(1, 1'000'000), seen |= 1;
    } else if (arg == "--students") {
      s.students = u32(0, 20'000'000), seen |= 2;
    } else if (arg == "--periods") {
      // At least one period and one room are needed: place() falls back on period 0 and picks a
      // room from that period's row even when an exam fits nowhere.
      s.periods = u32(1, 100'000), seen |= 4;
    } else if (arg == "--rooms") {
      s.rooms = u32(1, 10'000), seen |= 8;
    } else if (arg == "--per-day") {
      s.per_day = u32(1, 3);
    } else if (arg == "--coincidences") {
      s.coincidences = u32(0, 10'000'000);
    } else if (arg == "--afters") {
      s.afters = u32(0, 10'000'000);
    } else if (arg == "--exclusions") {
      s.exclusions = u32(0, 10'000'000);
    } else if (arg == "--room-exclusives") {
      s.room_exclusives = u32(0, 10'000'000);
    } else if (arg == "--seed") {
      options.seed = number(arg, value, 0, UINT64_MAX);
    } else if (arg == "--solution") {
      if (value.empty()) bad("--solution needs a file name");
      options.solution = std::string(value);
    } else {
      bad("unknown option '" + std::string(arg) + "'");
    }
  }
  // 15 is 1 + 2 + 4 + 8, all four sizes given.
  if (!preset && seen != 15)
    bad("give --preset NAME, or all of --exams, --students, --periods and --rooms");
  if (options.output.empty()) bad("missing OUTPUT");
  // place() keeps a 64-bit seat count for each pair, so the limit means about 400 MB there;
  // 100'000 periods with 500 rooms just pass.
  if (std::uint64_t{options.shape.periods} * options.shape.rooms > 50'000'000) {
    bad("more than 50000000 period-room pairs");
  }
  return options;
}

void help() {
  std::string text(kUsage);
  text += "Presets (exams, students, periods, rooms, periods a day):\n";
  for (const Preset& p : kPresets) {
    char line[160];
    // A string_view need not end in a null, so `name` is copied for %s and `like` is printed by
    // its length.
    std::snprintf(line, sizeof line, "  %-14s %6u %7u %4u %3u %u  like %.*s\n",
                  std::string(p.name).c_str(), p.shape.exams, p.shape.students, p.shape.periods,
                  p.shape.rooms, p.shape.per_day, static_cast<int>(p.like.size()), p.like.data());
    text += line;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
      help();
      return 0;
    }
    const Options options = parse(argc, argv);
    const Shape& shape = options.shape;
    itcgen::Instance inst;
    // The order matters: enrolment reads the period lengths to choose exam durations, place()
    // needs exams, periods and rooms, and the constraints are drawn from the finished timetable so
    // that it satisfies them.
    itcgen::makePeriods(shape, options.seed, inst);
    itcgen::makeEnrolment(shape, options.seed, inst);
    itcgen::makeRooms(shape, options.seed, inst);
    const itcgen::Placement placement = itcgen::place(inst);
    itcgen::makeConstraints(shape, options.seed, placement, inst);
    itcgen::makeWeightings(options.seed, inst);
    const std::string_view eol = options.lf ? "\n" : "\r\n";
    itcgen::writeFile(options.output, itcgen::formatInstance(inst, eol));
    if (options.solution) {
      itcgen::writeFile(*options.solution, itcgen::formatSolution(placement, eol));
      // Only a note: both files are already written and the exit status stays 0.
      if (placement.broken_count != 0) {
        std::fprintf(stderr,
                     "exameval-gen-itc: note: the greedy timetable leaves %u exams"
                     " against a hard constraint\n",
                     placement.broken_count);
      }
    }
    return 0;
  } catch (const GenError& error) {
    std::fprintf(stderr, "exameval-gen-itc: %s\n", error.what());
    if (error.status == 2) std::fputs("try 'exameval-gen-itc --help'\n", stderr);
    return error.status;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "exameval-gen-itc: out of memory\n");
    return 1;
  }
}

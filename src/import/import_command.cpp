/*
 * Turns a command line into one conversion and an exit status. runImportCommand parses the
 * arguments, answers --help and --version first, and passes four operands to convertFiles, which
 * reads both inputs, converts them in memory and only then writes the three outputs. What is
 * thrown on the way comes back to runImportCommand, which turns it into a message on err and a
 * status.
 */
#include "import/import_command.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_failures.h"
#include "evaluator/errors.h"
#include "import/import_files.h"
#include "import/raw_import.h"

namespace exameval::import {

namespace {

constexpr std::string_view kProgram = "exameval-import";
// Kept apart from kHelp because a wrong command line prints this line alone to err, while --help
// prints both to out.
constexpr std::string_view kUsage =
    "usage: exameval-import COURSES STUDENTS PERIODS BASE [--force]\n";

constexpr std::string_view kHelp =
    "\n"
    "Converts an instance published as a course file and a student file into the files\n"
    "that exameval reads:\n"
    "  COURSES   one line 'EXAM ENROLMENT' per exam, the exams numbered 1, 2, ... in order\n"
    "  STUDENTS  one line per student: the exams it takes, separated by blanks\n"
    "  PERIODS   the number of periods, a whole number from 1\n"
    "It writes BASE.RES, BASE.exm and BASE.stu (one record per non-blank student line,\n"
    "its identifier the line's number) and replaces none of them without --force.\n"
    "\nOptions:\n"
    "  --force    replace BASE.RES, BASE.exm and BASE.stu where they exist\n"
    "  --help     print this help and end\n"
    "  --version  print the version and end\n"
    "\nExit status:\n"
    "  0  the three files were written (or this help, the version)\n"
    "  1  COURSES or STUDENTS cannot be opened\n"
    "  2  a wrong command line, a bad PERIODS, malformed content, or an output exists\n"
    "  4  an output cannot be written, or memory ran out\n";

struct Options {
  std::vector<std::string> operands;
  bool force = false;
  bool help = false;
  bool version = false;
  std::string unknown;  // the first unknown option
};

// args must hold at least the program's name, since subspan(1) skips it. Options and operands may
// mix in any order; nothing is rejected here, the caller judges unknown options and the operand
// count.
Options parse(std::span<const char* const> args) {
  Options options;
  bool operandsOnly = false;
  for (const char* arg : args.subspan(1)) {
    const std::string_view text(arg);
    // A lone "-" and an empty argument count as operands, and after "--" so does everything: "--
    // -x" gives the operand "-x".
    if (!operandsOnly && text.size() > 1 && text.front() == '-') {
      if (text == "--") {
        operandsOnly = true;
      } else if (text == "--help") {
        options.help = true;
      } else if (text == "--version") {
        options.version = true;
      } else if (text == "--force") {
        options.force = true;
      } else if (options.unknown.empty()) {
        // Later unknown options are dropped, yet the loop goes on, so a --help after one is still
        // seen.
        options.unknown = text;
      }
      continue;
    }
    options.operands.emplace_back(text);
  }
  return options;
}

// One path gives "a", two give "a and b", three "a, b and c"; an empty list gives an empty text.
std::string listed(const std::vector<std::string>& paths) {
  std::string text;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) text += i + 1 == paths.size() ? " and " : ", ";
    text += paths[i];
  }
  return text;
}

// Needs the four operands that the caller has counted, as it indexes them without a check.
int convertFiles(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& coursesPath = options.operands[0];
  const std::string& studentsPath = options.operands[1];
  const std::string& base = options.operands[3];
  // Parsed before any file is looked at, so a bad PERIODS is reported ahead of an existing output
  // or an unreadable input.
  const std::int32_t periods = parsePeriods(options.operands[2]);

  const std::vector<std::string> outputs = {base + ".RES", base + ".exm", base + ".stu"};
  // Checked before the reading so as to fail at once; the write checks again as it places.
  if (!options.force) {
    const std::vector<std::string> existing = existingPaths(outputs);
    if (!existing.empty()) {
      err << kProgram << ": " << listed(existing)
          << (existing.size() == 1 ? " exists already; --force replaces it\n"
                                   : " exist already; --force replaces them\n");
      return kStatusMalformed;
    }
  }
  // Both read whole before anything is written: an output may replace an input.
  const std::string courses = readInputFile(coursesPath);
  const std::string students = readInputFile(studentsPath);
  const Converted converted = convert(courses, coursesPath, students, studentsPath, periods);
  // Printed before the writing, so the warnings appear even when an output then fails.
  for (const std::string& warning : converted.warnings) {
    err << kProgram << ": warning: " << warning << '\n';
  }
  // The contents go as views into converted, which must stay alive and unchanged until the call
  // returns.
  writeOutputs(
      {{outputs[0], converted.res}, {outputs[1], converted.exm}, {outputs[2], converted.stu}},
      options.force);
  out << "wrote " << listed(outputs) << ": " << converted.exams << " exams, " << converted.records
      << " student records, " << converted.enrolments << " enrolments, " << periods << " periods\n";
  return kStatusOk;
}

}  // namespace

int runImportCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
  const Options options = parse(args);
  if (options.help) {
    out << kUsage << kHelp;
    return finishOutput(kProgram, out, err, kStatusOk);
  }
  if (options.version) {
    out << kProgram << ' ' << EXAMEVAL_VERSION << '\n';
    return finishOutput(kProgram, out, err, kStatusOk);
  }
  // Comes after --help and --version, which therefore work with any operands. When both conditions
  // hold, only the unknown option is named.
  if (!options.unknown.empty() || options.operands.size() != 4) {
    if (!options.unknown.empty()) {
      err << kProgram << ": unknown option '" << options.unknown << "'\n";
    } else {
      err << kProgram << ": expected 4 arguments, COURSES STUDENTS PERIODS BASE, found "
          << options.operands.size() << '\n';
    }
    err << kUsage;
    return kStatusMalformed;
  }
  int status = kStatusOk;
  try {
    status = convertFiles(options, out, err);
  } catch (const Error& error) {
    err << kProgram << ": " << error.what() << '\n';
    status = error.status();
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    status = kStatusSystemFailure;
  }
  return finishOutput(kProgram, out, err, status);
}

}  // namespace exameval::import

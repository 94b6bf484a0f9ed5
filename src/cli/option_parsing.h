#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "cli/command_failures.h"
#include "evaluator/errors.h"

namespace exameval {

// Parses a command line with CLI11 and then check(app). The help and the
// version end the command (status 0), as does a wrong command line (its
// message and a pointer to --help, status 2): the status is returned then,
// nothing when the command goes on.
template <typename Check>
std::optional<int> parseOptions(CLI::App& app, std::span<const char* const> args,
                                std::string_view program, std::ostream& out, std::ostream& err,
                                Check check) {
  try {
    app.parse(static_cast<int>(args.size()), args.data());
    check(app);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return finishOutput(program, out, err, kStatusOk);
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return finishOutput(program, out, err, kStatusOk);
  } catch (const std::exception& error) {
    err << program << ": " << error.what() << "\nRun with --help for more information.\n";
    return kStatusMalformed;
  }
  return std::nullopt;
}

}  // namespace exameval

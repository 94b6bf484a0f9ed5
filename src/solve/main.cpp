/*
 * Runs the solve command on the standard streams, telling it whether standard error is a terminal.
 */
#include <unistd.h>

#include <iostream>
#include <span>

#include "solve/solve_command.h"

int main(int argc, char** argv) {
  return exameval::runSolveCommand(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cout, std::cerr,
      ::isatty(STDERR_FILENO) != 0);
}

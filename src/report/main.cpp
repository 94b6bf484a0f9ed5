/*
 * Passes the arguments and standard streams on, returning the command's status.
 */
#include <iostream>
#include <span>

#include "report/report_command.h"

int main(int argc, char** argv) {
  return exameval::runReportCommand(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cout, std::cerr);
}

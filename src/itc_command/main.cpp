/*
 * Hands the process arguments and standard streams to runItcCommand and returns its status.
 */
#include <iostream>
#include <span>

#include "itc_command/itc_command.h"

int main(int argc, char** argv) {
  return exameval::runItcCommand(std::span<const char* const>(argv, static_cast<std::size_t>(argc)),
                                 std::cout, std::cerr);
}

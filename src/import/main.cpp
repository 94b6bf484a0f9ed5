/*
 * Hands argv and the standard streams to runImportCommand, whose result is the exit status.
 */
#include <iostream>
#include <span>

#include "import/import_command.h"

int main(int argc, char** argv) {
  return exameval::import::runImportCommand(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cout, std::cerr);
}

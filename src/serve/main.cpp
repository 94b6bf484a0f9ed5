/*
 * Passes the command line and standard streams on and returns the command's status.
 */
#include <iostream>
#include <span>

#include "serve/serve_command.h"

int main(int argc, char** argv) {
  return exameval::serve::runServeCommand(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cout, std::cerr);
}

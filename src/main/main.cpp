#include <iostream>
#include <span>

#include "main/exameval_command.h"

int main(int argc, char** argv) {
  return exameval::runExamevalCommand(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cout, std::cerr);
}

#include <malloc.h>

#include <iostream>
#include <span>

#include "main/exameval_command.h"

int main(int argc, char** argv) {
  // One evaluation allocates a few large arrays, frees some and then allocates
  // others, on several threads. Served from one heap and kept there, later
  // arrays reuse pages already mapped: a fresh page costs a fault and its
  // zeroing, and each unmapping, while the worker threads live, a flush of
  // every core's TLB. Arrays past the threshold are mapped as before.
  // Set before any thread of the process exists.
  // NOLINTBEGIN(concurrency-mt-unsafe)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_ARENA_MAX, 1);
  // NOLINTEND(concurrency-mt-unsafe)
  return exameval::runExamevalCommand(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cout, std::cerr);
}

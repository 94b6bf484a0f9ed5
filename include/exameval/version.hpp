#pragma once

// The library's version (semantic versioning). CMake takes the project's
// version from these lines.
#define EXAMEVAL_VERSION_MAJOR 1
#define EXAMEVAL_VERSION_MINOR 3
#define EXAMEVAL_VERSION_PATCH 0

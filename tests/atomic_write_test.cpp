// Whole files or none: a staged file never takes a name that is already
// there, and a signal waits until the file is in place or gone.
#include "files/atomic_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace exameval::files {
namespace {

std::set<std::string> names(const std::string& folder) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    found.insert(entry.path().filename().string());
  }
  return found;
}

volatile std::sig_atomic_t received =
    0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void count(int /*signal*/) {
  received = received + 1;
}

TEST(AtomicWrite, ASignalWaitsUntilTheWriteIsDone) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = count;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, &previous);
  received = 0;
  {
    const DeferredSignals deferred;
    ::raise(SIGTERM);
    EXPECT_EQ(received, 0);
  }
  // Delivered on unblocking; a sanitizer's runtime may hand it on a little later.
  for (int i = 0; i < 1000 && received == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(received, 1);
  ::sigaction(SIGTERM, &previous, nullptr);
}

TEST(AtomicWrite, NeverTakesANameThatIsThere) {
  const testing::TempDir dir;
  const std::string target = dir.path() + "/t.sol";
  // A dangling link names something too: placing through it could create a file elsewhere.
  ASSERT_EQ(::symlink("nowhere/else", target.c_str()), 0);
  EXPECT_FALSE(writeWhole(target, "1 0\n", false));
  EXPECT_EQ(std::filesystem::read_symlink(target), "nowhere/else");
  EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.sol"});

  EXPECT_TRUE(writeWhole(target, "1 0\n", true));
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  std::ifstream file(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "1 0\n");
  EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.sol"});

  // A folder that is a file: nothing is made.
  EXPECT_THROW(writeWhole(target + "/x.sol", "", true), std::system_error);
  EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.sol"});
}

}  // namespace
}  // namespace exameval::files

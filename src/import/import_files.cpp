#include "import/import_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <system_error>
#include <utility>

#include "evaluator/errors.h"
#include "files/atomic_write.h"

namespace exameval::import {

namespace {

// The program runs on one thread.
std::string reason(int error) {
  return std::strerror(error);  // NOLINT(concurrency-mt-unsafe)
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // close's own failure can be the first sign of a full disk.
  int release() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

}  // namespace

std::string readInputFile(const std::string& path) {
  const auto fail = [&](int error) {
    throw Error("cannot open " + path + ": " + reason(error), kStatusExamOrEnrolmentUnopened);
  };
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) fail(errno);
  if (S_ISDIR(info.st_mode)) fail(EISDIR);
  std::string content;
  if (S_ISREG(info.st_mode)) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

std::vector<std::string> existingPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> found;
  for (const std::string& path : paths) {
    // A path that cannot even be looked at is left to the write, which says why.
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none) {
      found.push_back(path);
    }
  }
  return found;
}

void writeOutputs(const std::vector<OutputFile>& files, bool replace) {
  // A folder in the way would fail only its own rename, after the others.
  for (const OutputFile& file : files) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file.path, error))) {
      throw Error("cannot write " + file.path + ": " + reason(EISDIR), kStatusSystemFailure);
    }
  }
  // No signal ends the program halfway: all three in place, or none.
  const files::DeferredSignals deferred;
  std::deque<files::StagedFile> staged;
  const auto attempt = [](const std::string& path, const auto& step) {
    try {
      return step();
    } catch (const std::system_error& failure) {
      throw Error("cannot write " + path + ": " + reason(failure.code().value()),
                  kStatusSystemFailure);
    }
  };
  for (const OutputFile& file : files) {
    attempt(file.path, [&] {
      staged.emplace_back(file.path).fill(file.content);
      return true;
    });
  }
  // Placed only once all are whole, so that a failed write replaces none of them.
  std::vector<std::string> placed;
  for (files::StagedFile& file : staged) {
    const std::string& path = file.target();
    const bool done = attempt(path, [&] {
      if (!replace) return file.placeNew();
      file.replace();
      return true;
    });
    if (!done) {
      // A name taken since the check: the files placed before it go again.
      for (const std::string& ours : placed) ::unlink(ours.c_str());
      throw Error(path + " exists already; --force replaces it", kStatusMalformed);
    }
    placed.push_back(path);
  }
}

}  // namespace exameval::import

#include "import/import_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <utility>

#include "evaluator/errors.h"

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

// A file under a name of its own beside its target, removed unless renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string target) : target_(std::move(target)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  void write(std::string_view content) {
    Descriptor fd(create());
    for (std::size_t done = 0; done < content.size();) {
      const ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) failWrite(n < 0 ? errno : EIO);
      done += static_cast<std::size_t>(n);
    }
    // On disk before the rename: a crash then leaves the old file or the whole new one.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) failWrite(errno);
    if (fd.release() != 0) failWrite(errno);
  }

  void rename() {
    if (std::rename(path_.c_str(), target_.c_str()) != 0) failWrite(errno);
    path_.clear();
  }

 private:
  int create() {
    // Made with O_EXCL and the usual mode, so that the umask applies as to any new file.
    for (int attempt = 0;; ++attempt) {
      path_ = target_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return fd;
      const int error = errno;
      path_.clear();
      if (error != EEXIST || attempt == 100) failWrite(error);
    }
  }

  [[noreturn]] void failWrite(int error) const {
    throw Error("cannot write " + target_ + ": " + reason(error), kStatusSystemFailure);
  }

  std::string target_;
  std::string path_;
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

void writeOutputs(const std::vector<OutputFile>& files) {
  // A folder in the way would fail only its own rename, after the others.
  for (const OutputFile& file : files) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file.path, error))) {
      throw Error("cannot write " + file.path + ": " + reason(EISDIR), kStatusSystemFailure);
    }
  }
  std::deque<TemporaryFile> written;
  for (const OutputFile& file : files) {
    written.emplace_back(file.path).write(file.content);
  }
  // Renamed only once all are whole, so that a failed write replaces none of them.
  for (TemporaryFile& file : written) file.rename();
}

}  // namespace exameval::import

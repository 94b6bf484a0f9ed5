#include "files/atomic_write.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace exameval::files {

namespace {

[[noreturn]] void fail(int error) {
  throw std::system_error(error, std::generic_category());
}

// The folder that holds path, for the fsync that makes a rename last.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& path) {
  const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename stands; only its survival of a crash is less sure
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

DeferredSignals::DeferredSignals() {
  sigset_t deferred;
  sigemptyset(&deferred);
  sigaddset(&deferred, SIGINT);
  sigaddset(&deferred, SIGTERM);
  sigaddset(&deferred, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &deferred, &previous_);
}

DeferredSignals::~DeferredSignals() {
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
  const std::string stem = target_ + ".tmp-" + std::to_string(::getpid()) + "-";
  // The usual mode, so that the umask applies as to any new file.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    path_ = stem + std::to_string(attempt);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      const int error = errno;
      path_.clear();
      if (error != EEXIST || attempt == 100) fail(error);
    }
  }
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

void StagedFile::fill(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail(written < 0 ? errno : EIO);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  // Renamed into place before its data reach the disk, a crash could leave an
  // empty file where the old one was. (Some special filesystems cannot sync.)
  if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
  // close's own failure can be the first sign of a full disk.
  if (::close(std::exchange(fd_, -1)) != 0) fail(errno);
}

void StagedFile::replace() {
  if (std::rename(path_.c_str(), target_.c_str()) != 0) fail(errno);
  path_.clear();
  syncFolder(target_);
}

bool StagedFile::placeNew() {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) fail(errno);
    // A filesystem without the flag: a hard link fails on an existing name too.
    if (::link(path_.c_str(), target_.c_str()) != 0) {
      if (errno == EEXIST) return false;
      fail(errno);
    }
    ::unlink(path_.c_str());
  }
  path_.clear();
  syncFolder(target_);
  return true;
}

bool writeWhole(const std::string& path, std::string_view text, bool replace) {
  const DeferredSignals deferred;
  StagedFile file(path);
  file.fill(text);
  if (replace) {
    file.replace();
    return true;
  }
  return file.placeNew();
}

}  // namespace exameval::files

#include "evaluator/input_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "evaluator/errors.h"

namespace exameval {

namespace {

// Owns a file descriptor for the duration of one read.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::size_t indexOf(InputFile file) {
  return static_cast<std::size_t>(file);
}

}  // namespace

FileContent loadFile(const std::string& path, int openFailureStatus) {
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
    throw OpenFailure(path, openFailureStatus);
  }
  FileContent content{path, {}};
  // Regular files are read at their size in one call; others grow as they come.
  std::size_t capacity = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 65536;
  std::size_t used = 0;
  for (;;) {
    if (used == capacity) capacity *= 2;
    content.text.resize(capacity);
    const ssize_t got = ::read(fd.get(), content.text.data() + used, capacity - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw OpenFailure(path, openFailureStatus);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  content.text.resize(used);
  return content;
}

InputSource InputSource::inMemory(std::string baseName,
                                  std::array<std::optional<std::string>, 4> contents) {
  InputSource source(std::move(baseName));
  source.memory_ = std::move(contents);
  return source;
}

const char* InputSource::extension(InputFile file) {
  switch (file) {
    case InputFile::period:
      return ".RES";
    case InputFile::exam:
      return ".exm";
    case InputFile::enrolment:
      return ".stu";
    case InputFile::solution:
      return ".sol";
  }
  return "";
}

int InputSource::openFailureStatus(InputFile file) {
  return file == InputFile::period || file == InputFile::solution ? kStatusPeriodOrSolutionUnopened
                                                                  : kStatusExamOrEnrolmentUnopened;
}

FileContent InputSource::load(InputFile file) const {
  const std::string path = pathOf(file);
  if (!memory_) return loadFile(path, openFailureStatus(file));
  const std::optional<std::string>& text = (*memory_)[indexOf(file)];
  if (!text) throw OpenFailure(path, openFailureStatus(file));
  return {path, *text};
}

}  // namespace exameval

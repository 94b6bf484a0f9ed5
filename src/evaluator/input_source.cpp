/*
 * Loads an evaluation's input as FileContent objects, from disk or from strings held in memory.
 * InputSource::load picks the way: without in-memory contents it hands the derived path to
 * loadFile, which tries a mapping for large regular files and otherwise reads into a string. A
 * FileContent thus holds either a mapping or its own string, with text_ viewing whichever it is,
 * and construction, moves and release keep the two in step. Failures to open or read end in an
 * OpenError whose status depends on the kind of file.
 */
#include "evaluator/input_source.h"

#include <fcntl.h>
#include <sys/mman.h>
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

// text_ must view the member owned_, not the parameter; this works because owned_ is declared, and
// so initialised, before text_.
FileContent::FileContent(std::string name, std::string text)
    : name_(std::move(name)), owned_(std::move(text)), text_(owned_) {}

FileContent::FileContent(std::string name, void* mapping, std::size_t size)
    : name_(std::move(name)),
      mapping_(mapping),
      mappingSize_(size),
      text_(static_cast<const char*>(mapping), size) {}

// A short string's characters can lie inside the object itself, so a view of other.owned_ can't be
// carried over: text_ is rebuilt on the new owned_. Only a mapping keeps its address. Nulling
// other.mapping_ leaves a single owner to unmap it.
FileContent::FileContent(FileContent&& other) noexcept
    : name_(std::move(other.name_)),
      owned_(std::move(other.owned_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)),
      text_(mapping_ != nullptr ? std::exchange(other.text_, {}) : std::string_view(owned_)) {}

FileContent& FileContent::operator=(FileContent&& other) noexcept {
  if (this != &other) {
    // The old mapping has to go before mapping_ is overwritten, or nothing could unmap it any
    // more.
    release();
    name_ = std::move(other.name_);
    owned_ = std::move(other.owned_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappingSize_ = std::exchange(other.mappingSize_, 0);
    text_ = mapping_ != nullptr ? std::exchange(other.text_, {}) : std::string_view(owned_);
  }
  return *this;
}

FileContent::~FileContent() {
  release();
}

void FileContent::release() noexcept {
  if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
  mapping_ = nullptr;
  mappingSize_ = 0;
  text_ = {};
}

std::optional<FileContent> FileContent::map(std::string name, int fd, std::size_t size) {
  // The mapping stays valid after the descriptor is closed, so loadFile may let its Descriptor go
  // on return.
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (mapping == MAP_FAILED) return std::nullopt;
  return FileContent(std::move(name), mapping, size);
}

namespace {

// Below this size a plain read costs less than setting up a mapping.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;

}  // namespace

FileContent loadFile(const std::string& path, int openFailureStatus) {
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // Opening a directory read-only succeeds, so it has to be turned away by its mode.
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
    throw OpenError(path, openFailureStatus);
  }
  const bool regular = S_ISREG(info.st_mode);
  if (regular && static_cast<std::size_t>(info.st_size) >= kMapThreshold) {
    std::optional<FileContent> mapped =
        FileContent::map(path, fd.get(), static_cast<std::size_t>(info.st_size));
    // A failed mapping isn't an error: control falls through to the plain read.
    if (mapped) return std::move(*mapped);
  }
  // Regular files are read at their size in one call; others grow as they come.
  std::string text;
  // The extra byte leaves room to see the end of the file: 100 bytes give capacity 101, one read
  // fills 100, and the next returns 0 without the buffer doubling.
  std::size_t capacity = regular ? static_cast<std::size_t>(info.st_size) + 1 : 65536;
  std::size_t used = 0;
  for (;;) {
    if (used == capacity) capacity *= 2;
    text.resize(capacity);
    const ssize_t got = ::read(fd.get(), text.data() + used, capacity - used);
    if (got < 0) {
      // Interrupted before any byte arrived; used is unchanged, so the same read is repeated.
      if (errno == EINTR) continue;
      throw OpenError(path, openFailureStatus);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  text.resize(used);
  return {path, std::move(text)};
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
  // The array follows the order of InputFile: period 0, exam 1, enrolment 2, solution 3.
  const std::optional<std::string>& text = (*memory_)[indexOf(file)];
  if (!text) throw OpenError(path, openFailureStatus(file));
  return {path, *text};
}

}  // namespace exameval

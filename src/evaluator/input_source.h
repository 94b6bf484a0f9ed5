#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace exameval {

enum class InputFile { period, exam, enrolment, solution };

// The whole content of one input file and the name that messages use for it.
// Large files are mapped rather than copied; either way the text stays valid
// for the object's life.
class FileContent {
 public:
  FileContent(std::string name, std::string text);
  FileContent(FileContent&&) noexcept;
  FileContent& operator=(FileContent&&) noexcept;
  FileContent(const FileContent&) = delete;
  FileContent& operator=(const FileContent&) = delete;
  ~FileContent();

  // Maps `size` bytes of the open descriptor fd; nullopt when that fails.
  static std::optional<FileContent> map(std::string name, int fd, std::size_t size);

  const std::string& name() const { return name_; }
  std::string_view text() const { return text_; }

 private:
  FileContent(std::string name, void* mapping, std::size_t size);
  void release() noexcept;

  std::string name_;
  std::string owned_;
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::string_view text_;
};

// Reads a whole file in one go. Throws OpenError with the given status when the
// path cannot be opened or read (missing, a directory, no permission).
FileContent loadFile(const std::string& path, int openFailureStatus);

// Where the four files of one evaluation come from: paths derived from a base
// name, or contents held in memory (for tests and fuzzing).
class InputSource {
 public:
  explicit InputSource(std::string baseName) : baseName_(std::move(baseName)) {}
  // A file given as nullopt behaves as one that cannot be opened.
  static InputSource inMemory(std::string baseName,
                              std::array<std::optional<std::string>, 4> contents);

  static const char* extension(InputFile file);
  static int openFailureStatus(InputFile file);
  // The base name with the file's extension appended; nothing else is altered.
  std::string pathOf(InputFile file) const { return baseName_ + extension(file); }
  FileContent load(InputFile file) const;

 private:
  std::string baseName_;
  std::optional<std::array<std::optional<std::string>, 4>> memory_;
};

}  // namespace exameval

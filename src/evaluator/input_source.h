#pragma once

#include <array>
#include <optional>
#include <string>

namespace exameval {

enum class InputFile { period, exam, enrolment, solution };

// The whole content of one input file and the name that messages use for it.
struct FileContent {
  std::string name;
  std::string text;
};

// Reads a whole file in one go. Throws OpenFailure with the given status when the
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

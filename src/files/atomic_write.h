#pragma once

#include <csignal>
#include <string>
#include <string_view>

namespace exameval::files {

// While it lives, SIGINT, SIGTERM and SIGHUP wait on the calling thread: a
// file being put in place is finished (or removed) first, and the signal then
// acts as it would have, so that no half-written or temporary file is left.
class DeferredSignals {
 public:
  DeferredSignals();
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;
  ~DeferredSignals();

 private:
  sigset_t previous_{};
};

// A new file beside its target under a name of its own (TARGET.tmp-PID-N),
// created exclusively: never a file or a link that was there before. It
// becomes the target only once whole and on the disk, and is removed when the
// object goes unless it was placed or kept. Failures throw std::system_error.
class StagedFile {
 public:
  explicit StagedFile(std::string target);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  const std::string& target() const noexcept { return target_; }
  // The temporary name, while the file has it.
  const std::string& path() const noexcept { return path_; }

  // Writes the whole text, puts it on the disk and closes the file.
  void fill(std::string_view text);
  // Gives the file the target's name, replacing whatever held it.
  void replace();
  // Gives the file the target's name unless that names something already
  // (a dangling link too), in one step: false then, and the file keeps its
  // temporary name.
  bool placeNew();
  // The file stays under its temporary name.
  void keep() noexcept { path_.clear(); }

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
};

// Writes text as the file path, whole or not at all, with the signals above
// deferred meanwhile: over whatever path names with replace, else only where
// it names nothing (false then, nothing written). Throws std::system_error.
bool writeWhole(const std::string& path, std::string_view text, bool replace);

}  // namespace exameval::files

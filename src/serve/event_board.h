#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace exameval::serve {

// A session's Server-Sent Events: the last few messages, numbered, for every
// stream to read at its own pace. A stream that falls behind skips to the
// newest messages (progress is only ever worth its latest), so a client that
// never reads holds no more than these.
class EventBoard {
 public:
  static constexpr std::size_t kKept = 8;

  // Adds "event: NAME\ndata: DATA\n\n".
  void publish(const std::string& name, const std::string& data);
  // Ends every stream.
  void close();

  // The number of the newest message.
  std::uint64_t newest() const;
  // The messages after seen (seen moves past them), waiting up to `wait` for
  // one; an empty string when none came; nullopt once closed and all read.
  std::optional<std::string> next(std::uint64_t& seen, std::chrono::milliseconds wait);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::uint64_t, std::string>> recent_;
  std::uint64_t newest_ = 0;
  bool closed_ = false;
};

}  // namespace exameval::serve

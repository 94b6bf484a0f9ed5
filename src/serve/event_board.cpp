/*
 * Publishers append numbered messages under the mutex and wake the waiting streams, each of which
 * brings its own position and reads what is newer.
 */
#include "serve/event_board.h"

namespace exameval::serve {

void EventBoard::publish(const std::string& name, const std::string& data) {
  {
    std::lock_guard lock(mutex_);
    recent_.emplace_back(++newest_, "event: " + name + "\ndata: " + data + "\n\n");
    if (recent_.size() > kKept) recent_.pop_front();
  }
  changed_.notify_all();
}

void EventBoard::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::uint64_t EventBoard::newest() const {
  std::lock_guard lock(mutex_);
  return newest_;
}

std::optional<std::string> EventBoard::next(std::uint64_t& seen, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [&] { return closed_ || newest_ > seen; });
  // What was published before the end is still sent: the last search's done.
  if (closed_ && newest_ <= seen) return std::nullopt;
  // Stays empty after a timeout. With 12 messages published and seen at 2, only 5 to 12 are left,
  // so 3 and 4 are skipped.
  std::string text;
  for (const auto& [number, message] : recent_)
    if (number > seen) text += message;
  seen = newest_;
  return text;
}

}  // namespace exameval::serve

/*
 * Maps random ids to sessions under one mutex, and refuses new ones once full or closed. Sessions
 * are handed out as shared pointers, so a request that found one can finish after its removal.
 * Closing a session waits for its search, so it is done outside the mutex, after the session has
 * left the map.
 */
#include "serve/session_store.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

#include "serve/api_error.h"

namespace exameval::serve {

std::string randomId() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may be interrupted or deliver fewer bytes than asked, so the loop continues from
  // what is filled.
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char byte : bytes) {
    // High half first: byte 0xa7 gives "a7".
    id += kHex[byte >> 4];
    id += kHex[byte & 15];
  }
  return id;
}

// Reserves nothing: another upload may take the last place before create() runs.
void SessionStore::requireRoom() const {
  std::lock_guard lock(mutex_);
  if (closed_) throw ApiError(503, "the server is shutting down");
  if (sessions_.size() >= maxSessions_) {
    throw ApiError(503, "the server holds its " + std::to_string(maxSessions_) +
                            " sessions (--max-sessions): end one or try later");
  }
}

std::shared_ptr<Session> SessionStore::create(std::unique_ptr<Family> family) {
  requireRoom();
  std::string id = randomId();
  auto session = std::make_shared<Session>(id, std::move(family), cores_);
  std::lock_guard lock(mutex_);
  // Checked again, because the lock was free while the session was built. On a throw, the lock is
  // released before the refused session is destroyed.
  if (closed_ || sessions_.size() >= maxSessions_) {
    throw ApiError(503, "the server holds its " + std::to_string(maxSessions_) +
                            " sessions (--max-sessions): end one or try later");
  }
  sessions_.emplace(std::move(id), session);
  return session;
}

std::shared_ptr<Session> SessionStore::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = sessions_.find(id);
  if (it == sessions_.end()) throw notFound("no session " + id);
  return it->second;
}

void SessionStore::remove(const std::string& id) {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) throw notFound("no session " + id);
    session = std::move(it->second);
    sessions_.erase(it);
  }
  session->close();
}

void SessionStore::close() {
  std::map<std::string, std::shared_ptr<Session>> sessions;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // The swap empties the map, so later lookups give 404 while the searches are still ending.
    sessions.swap(sessions_);
  }
  for (auto& [id, session] : sessions) session->close();
}

}  // namespace exameval::serve

#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "serve/core_budget.h"
#include "serve/session.h"

namespace exameval::serve {

// The sessions of one server, each under an unguessable id, at most
// maxSessions of them; their searches share the cores.
class SessionStore {
 public:
  SessionStore(std::size_t maxSessions, unsigned cores)
      : maxSessions_(maxSessions), cores_(cores) {}

  // 503 past maxSessions.
  std::shared_ptr<Session> create(std::unique_ptr<Family> family);
  // 404 for an id it does not hold.
  std::shared_ptr<Session> find(const std::string& id) const;
  void remove(const std::string& id);
  // Ends every search and event stream and drops the sessions.
  void close();
  // Throws the 503 that create() would, before an upload is parsed.
  void requireRoom() const;

 private:
  std::size_t maxSessions_;
  CoreBudget cores_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  bool closed_ = false;
};

// 128 bits from the system's CSPRNG, as 32 hex digits.
std::string randomId();

}  // namespace exameval::serve

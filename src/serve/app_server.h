// exameval-serve's HTTP server: the page, the JSON API and the event streams
// over the sessions, on cpp-httplib's threaded server.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace exameval::serve {

class SessionStore;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  std::size_t maxUploadBytes = std::size_t{64} << 20;
  std::size_t maxSessions = 64;
  unsigned cores = 0;  // searches' cores across sessions; 0: those of the machine
};

class AppServer {
 public:
  // Event streams open at once, at most: each holds a thread of the server.
  static constexpr std::size_t kMaxStreams = 64;

  explicit AppServer(ServerOptions options);
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;
  ~AppServer();

  // Binds the socket; the port bound (the one asked for, or a free one), or
  // -1 when it cannot be bound.
  int bind();
  // Serves until stop(); false when it could not.
  bool run();
  // Ends every search and event stream, then the server. Callable from any thread.
  void stop();
  // The address to open: http://HOST:PORT/ (after bind()).
  std::string address() const;

 private:
  void routes();
  bool allowedOrigin(const std::string& origin) const;

  ServerOptions options_;
  int port_ = -1;
  std::unique_ptr<SessionStore> store_;
  std::unique_ptr<httplib::Server> server_;
  std::atomic<std::size_t> streams_{0};
  std::vector<std::string> origins_;
};

// Whether a host name or address is a loopback one (127.0.0.0/8, ::1, localhost).
bool isLoopback(const std::string& host);

}  // namespace exameval::serve

// A server of the application on a free loopback port, in the test's own
// process, and a client that speaks its JSON API.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "serve/app_server.h"

namespace exameval::testing {

using Json = nlohmann::ordered_json;

// Reads in binary mode, so line ends reach the server as they stand in the file. A file that
// cannot be opened gives an empty string, not an error.
inline std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A reply: its status and its body as JSON (null when it is not JSON).
struct Reply {
  // Stays 0 when no reply came at all, so a failed connection shows up as a wrong status in the
  // tests.
  int status = 0;
  Json body;
  std::string text;
  httplib::Headers headers;
};

class Served {
 public:
  explicit Served(serve::ServerOptions options = limited()) : server_(withLoopback(options)) {
    // Binding comes before the thread starts, so port_ is final once the constructor returns and
    // no test has to wait for it.
    port_ = server_.bind();
    if (port_ < 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::jthread([this] { server_.run(); });
  }
  // The thread's lambda holds `this`, so the object must stay where it was built.
  Served(const Served&) = delete;
  Served& operator=(const Served&) = delete;
  // run() has to be told to end before the members go: the destructor of thread_ joins, and would
  // otherwise wait for a server that keeps running.
  ~Served() { server_.stop(); }

  static serve::ServerOptions limited() {
    serve::ServerOptions options;
    // 1 MiB, or 1048576 bytes. The test of the limit sends 2 MiB.
    options.maxUploadBytes = std::size_t{1} << 20;
    options.maxSessions = 4;
    // Shared by the searches of all sessions; the test of sharing counts on exactly two.
    options.cores = 2;
    return options;
  }

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Each call makes a new client with its own connection, so an open event stream does not hold up
  // other requests.
  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    return client;
  }

  Reply get(const std::string& path) const { return replyOf(client().Get(path)); }
  Reply post(const std::string& path, const Json& body = Json::object(),
             const std::string& origin = {}) const {
    httplib::Headers headers;
    // Without an origin no header is sent at all, which the server accepts; an empty header would
    // be another case.
    if (!origin.empty()) headers.emplace("Origin", origin);
    return replyOf(client().Post(path, headers, body.dump(), "application/json"));
  }
  Reply upload(const httplib::MultipartFormDataItems& items, const std::string& origin = {}) const {
    httplib::Headers headers;
    if (!origin.empty()) headers.emplace("Origin", origin);
    return replyOf(client().Post("/api/sessions", headers, items));
  }
  // A session's id, or a failed test.
  std::string open(const httplib::MultipartFormDataItems& items) const {
    const Reply created = upload(items);
    // EXPECT and not ASSERT, because ASSERT can only return from a function without a result.
    EXPECT_EQ(created.status, 201) << created.text;
    return created.body.value("id", std::string());
  }

  static Reply replyOf(const httplib::Result& result) {
    Reply reply;
    // No response arrived, so there is nothing to read through `result`: status 0 and a null body
    // stand for it.
    if (!result) return reply;
    reply.status = result->status;
    reply.text = result->body;
    reply.headers = result->headers;
    // The last argument turns exceptions off: bad JSON gives a discarded value, which the next
    // line makes an ordinary null.
    reply.body = Json::parse(result->body, nullptr, false);
    if (reply.body.is_discarded()) reply.body = nullptr;
    return reply;
  }

 private:
  // Overrides whatever host and port the caller set. With port 0 the system picks a free one, so
  // tests can run side by side.
  static serve::ServerOptions withLoopback(serve::ServerOptions options) {
    options.host = "127.0.0.1";
    options.port = 0;
    return options;
  }

  // Declared before thread_, so it is destroyed after it: the thread is joined while the server it
  // runs still exists.
  serve::AppServer server_;
  int port_ = -1;
  std::jthread thread_;
};

inline httplib::MultipartFormDataItems itcUpload(const std::string& exam,
                                                 const std::string& solution = {},
                                                 const std::string& name = "fixture.exam") {
  httplib::MultipartFormDataItems items{{"exam", exam, name, "text/plain"}};
  // An empty solution means no such part in the upload, not an empty file.
  if (!solution.empty()) items.push_back({"solution", solution, "fixture.sol", "text/plain"});
  return items;
}

inline httplib::MultipartFormDataItems proximityUpload(const std::string& base, bool solution) {
  // Tests replace parts by their index, so the order exm, stu, res matters.
  httplib::MultipartFormDataItems items{{"exm", fileText(base + ".exm"), "t1.exm", "text/plain"},
                                        {"stu", fileText(base + ".stu"), "t1.stu", "text/plain"},
                                        {"res", fileText(base + ".RES"), "t1.RES", "text/plain"}};
  if (solution) items.push_back({"solution", fileText(base + ".sol"), "t1.sol", "text/plain"});
  return items;
}

}  // namespace exameval::testing

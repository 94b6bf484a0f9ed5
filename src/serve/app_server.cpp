/*
 * Answers HTTP requests by routing them to sessions in a shared store. The constructor configures
 * the server and registers the routes, bind() takes the port and fixes the accepted origins, and
 * run() then serves until stop(). A request first passes the pre-routing check, then reaches a
 * handler that looks up its session and sends the result as JSON, text or a page; exceptions
 * thrown in a guarded handler become error replies. Event streams outlast their handler and are
 * counted across all sessions, so that they leave threads for other requests.
 */
#include "serve/app_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <thread>

#include "page_assets.h"
#include "serve/api_error.h"
#include "serve/request_fields.h"
#include "serve/session_store.h"

namespace exameval::serve {

namespace {

constexpr const char* kJson = "application/json";
// The page runs its own scripts and styles only; the report pages have no
// script at all, only their inline styles.
constexpr const char* kPagePolicy = "default-src 'self'; frame-ancestors 'none'";
constexpr const char* kReportPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; frame-ancestors 'none'";
// An idle event stream sends a comment this often, which finds a dropped client.
constexpr auto kStreamBeat = std::chrono::seconds(10);
// One path segment, captured as matches[1]. It stops at a slash, so the pattern for
// /api/sessions/ID does not also take /api/sessions/ID/moves.
constexpr const char* kId = "([^/]+)";

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(jsonText(body), kJson);
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  sendJson(res, status, {{"error", message}});
}

// Runs a handler, its refusals and failures answered as {"error": MESSAGE}.
httplib::Server::Handler guarded(
    std::function<void(const httplib::Request&, httplib::Response&)> handler) {
  // The lambda owns the handler, as httplib keeps and calls it long after routes() has returned.
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    // The order of the catches matters: ApiError is a std::runtime_error, so below std::exception
    // it would lose its own status and be answered with 500.
    try {
      handler(req, res);
    } catch (const ApiError& refusal) {
      sendError(res, refusal.status(), refusal.what());
    } catch (const Json::exception& malformed) {
      sendError(res, 400, std::string("malformed request: ") + malformed.what());
    } catch (const std::bad_alloc&) {
      sendError(res, 503, "out of memory");
    } catch (const std::exception& failure) {
      sendError(res, 500, failure.what());
    }
  };
}

// nullopt means that the field is absent; a file sent with no content still counts as present.
std::optional<Upload> uploaded(const httplib::Request& req, const char* field) {
  if (!req.has_file(field)) return std::nullopt;
  const httplib::MultipartFormData file = req.get_file_value(field);
  return Upload{uploadName(file.filename, field), file.content};
}

// The set of fields decides the format, not what the files hold: exam alone, or exm, stu and res
// together. So exam with exm is refused, and so is exm with stu but no res; solution may come with
// either form.
std::unique_ptr<Family> loadUpload(const httplib::Request& req) {
  if (!req.is_multipart_form_data())
    throw badRequest(
        "expected a multipart upload: exam (the exam track) or exm, stu and res "
        "(the first family), and optionally solution");
  const std::optional<Upload> exam = uploaded(req, "exam");
  const std::optional<Upload> exm = uploaded(req, "exm");
  const std::optional<Upload> stu = uploaded(req, "stu");
  const std::optional<Upload> res = uploaded(req, "res");
  const std::optional<Upload> solution = uploaded(req, "solution");
  if (exam && !exm && !stu && !res) return loadItc(*exam, solution);
  if (!exam && exm && stu && res) return loadProximity(*exm, *stu, *res, solution);
  throw badRequest(
      "expected the file exam (the exam track), or the three files exm, stu and res "
      "(the first family), not both");
}

// http://HOST:PORT, an IPv6 address in brackets. Appended piece by piece: GCC
// 12 misreports the same concatenation with operator+ at -O3 (its bug 105651).
std::string originOf(const std::string& host, int port) {
  std::string origin = "http://";
  const bool bare = host.find(':') != std::string::npos && !host.starts_with('[');
  if (bare) origin += '[';
  origin += host;
  if (bare) origin += ']';
  origin += ':';
  origin += std::to_string(port);
  return origin;
}

}  // namespace

bool isLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.starts_with("127.");
}

// Members are initialised in the order of their declaration, so options_ is filled before store_
// reads it. hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
AppServer::AppServer(ServerOptions options)
    : options_(std::move(options)),
      store_(std::make_unique<SessionStore>(
          options_.maxSessions,
          options_.cores > 0 ? options_.cores : std::max(1U, std::thread::hardware_concurrency()))),
      server_(std::make_unique<httplib::Server>()) {
  // Every event stream holds a thread; the others serve the requests.
  const std::size_t threads = kMaxStreams + std::max(8U, std::thread::hardware_concurrency());
  // httplib owns the queue it is given and deletes it when the server ends.
  server_->new_task_queue = [threads] {
    // release() gives up ownership, as httplib expects a raw pointer. With 4 hardware threads the
    // pool has 64 + 8 = 72, so 64 open streams still leave 8 threads for requests.
    return std::make_unique<httplib::ThreadPool>(threads).release();
  };
  server_->set_payload_max_length(options_.maxUploadBytes);
  // In seconds: an idle kept-alive connection occupies a pool thread until this runs out.
  server_->set_keep_alive_timeout(2);
  // A reply goes out as headers and body in two writes: without this, the
  // second waits for the client's delayed acknowledgement of the first (40 ms).
  server_->set_tcp_nodelay(true);
  // httplib's default adds SO_REUSEPORT, with which a second server would
  // share a port in use instead of being refused it.
  server_->set_socket_options([](socket_t sock) {
    // SO_REUSEADDR lets a restarted server bind while old connections on the port are still in
    // TIME_WAIT.
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server_->set_default_headers(
      {{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}});
  routes();
}

AppServer::~AppServer() {
  // server_ is declared after store_ and so destroyed before it, while the store that its handlers
  // refer to still exists.
  stop();
}

int AppServer::bind() {
  // bind_to_any_port() returns the port it found, or a negative number; bind_to_port() tells only
  // whether it succeeded, so the port is filled in here.
  port_ = options_.port == 0
              ? server_->bind_to_any_port(options_.host)
              : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (port_ < 0) return -1;
  // Built here and not in the constructor, because with port 0 the real port is known only now.
  // The page can be opened under each loopback name, so all of them are accepted beside the
  // configured host; a host listed twice does no harm.
  origins_.clear();
  for (const std::string& host :
       {std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]"), options_.host})
    origins_.push_back(originOf(host, port_));
  return port_;
}

bool AppServer::run() {
  // Needs a successful bind() first, and blocks the calling thread.
  return server_->listen_after_bind();
}

void AppServer::stop() {
  // The searches and streams first: the server waits for its threads.
  store_->close();
  server_->stop();
}

std::string AppServer::address() const {
  return originOf(options_.host, port_) + "/";
}

bool AppServer::allowedOrigin(const std::string& origin) const {
  return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

// The handlers keep references to the store and to this object, so both must outlive the server's
// threads. httplib tries the patterns of a method in the order they were registered, so the
// catch-all GET has to stay last.
void AppServer::routes() {
  httplib::Server& http = *server_;
  SessionStore& store = *store_;

  // Before a body is read: a state-changing request from another site's page
  // is refused, and so is an upload that would find no room.
  http.set_pre_routing_handler([this, &store](const httplib::Request& req, httplib::Response& res) {
    // GET and HEAD are left out, and so is a request without an Origin header, as command-line
    // clients send; browsers add the header to cross-site POST and DELETE requests.
    if (req.method != "GET" && req.method != "HEAD" && req.has_header("Origin") &&
        !allowedOrigin(req.get_header_value("Origin"))) {
      sendError(res, 403, "requests that change a session come from the server's own page");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "POST" && req.path == "/api/sessions") {
      // guarded() does not cover this hook, so the refusal is turned into a reply here.
      try {
        store.requireRoom();
      } catch (const ApiError& full) {
        sendError(res, full.status(), full.what());
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // httplib's own refusals (413 over --max-upload, 400 for a broken request)
  // in the API's form.
  http.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
    // httplib also calls this for error replies that a handler has already written; those keep
    // their own message.
    if (!res.body.empty()) return;
    std::string message = res.status == 404   ? "not found"
                          : res.status == 400 ? "malformed request"
                                              : "HTTP status " + std::to_string(res.status);
    // The shift by 20 turns bytes into whole MB: the default limit is shown as 64.
    if (res.status == 413)
      message = "the upload exceeds the server's limit of " +
                std::to_string(options_.maxUploadBytes >> 20) + " MB (--max-upload)";
    sendJson(res, res.status, {{"error", message}});
  });

  // Serves / and /s/ID alike. The ID is not looked up, so an unknown session still gets the page.
  // The asset table must have an entry for "/", as the result is used directly.
  const auto page = [](const httplib::Request&, httplib::Response& res) {
    const PageAsset* index = findPageAsset("/");
    res.set_header("Content-Security-Policy", kPagePolicy);
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(index->body), std::string(index->contentType));
  };
  http.Get("/", page);
  http.Get("/s/[^/]+", page);

  // The handlers copy this lambda, and with it the reference to the store. The shared pointer it
  // returns keeps a session alive until the request is done, even if another request removes it
  // meanwhile.
  const auto session = [&store](const httplib::Request& req) { return store.find(req.matches[1]); };
  const std::string api = "/api/sessions/";

  http.Post("/api/sessions", guarded([&store](const httplib::Request& req, httplib::Response& res) {
              // An upload that loadUpload() refuses throws before create() is entered, so it adds
              // no session.
              sendJson(res, 201, store.create(loadUpload(req))->created());
            }));
  http.Delete(api + kId, guarded([&store](const httplib::Request& req, httplib::Response& res) {
                store.remove(req.matches[1]);
                sendJson(res, 200, {{"deleted", std::string(req.matches[1])}});
              }));
  http.Get(api + kId, guarded([=](const httplib::Request& req, httplib::Response& res) {
             sendJson(res, 200, session(req)->state());
           }));
  http.Get(api + kId + "/instance",
           guarded([=](const httplib::Request& req, httplib::Response& res) {
             sendJson(res, 200, session(req)->instance());
           }));
  http.Get(api + kId + "/moves", guarded([=](const httplib::Request& req, httplib::Response& res) {
             const std::shared_ptr<Session> s = session(req);
             if (!req.has_param("exam")) throw badRequest("expected exam=INTEGER");
             // Already JSON text, so it is sent as it is and the headers of sendJson() are set by
             // hand.
             const std::string moves =
                 s->moves(integerParameter("exam", req.get_param_value("exam")));
             res.set_header("Cache-Control", "no-store");
             res.set_content(moves, kJson);
           }));
  http.Get(
      api + kId + "/timetable", guarded([=](const httplib::Request& req, httplib::Response& res) {
        const std::shared_ptr<Session> s = session(req);
        sendJson(res, 200,
                 s->timetable(req.has_param("which") ? req.get_param_value("which") : "current"));
      }));
  http.Get(api + kId + "/findings",
           guarded([=](const httplib::Request& req, httplib::Response& res) {
             const std::shared_ptr<Session> s = session(req);
             const std::int64_t top =
                 req.has_param("top") ? integerParameter("top", req.get_param_value("top")) : 20;
             // Checked before the cast below, which would turn -1 into a huge size_t.
             if (top < 0 || top > 100000) throw badRequest("expected top from 0 to 100000");
             sendJson(res, 200, s->findings(static_cast<std::size_t>(top)));
           }));
  http.Get(api + kId + "/solution",
           guarded([=](const httplib::Request& req, httplib::Response& res) {
             const std::shared_ptr<Session> s = session(req);
             // As an attachment the text is saved by the browser instead of shown.
             res.set_header("Content-Disposition",
                            "attachment; filename=\"" + downloadName(s->solutionName()) + "\"");
             res.set_header("Cache-Control", "no-store");
             res.set_content(s->solutionText(), "text/plain; charset=utf-8");
           }));
  http.Get(api + kId + "/report", guarded([=](const httplib::Request& req, httplib::Response& res) {
             const std::shared_ptr<Session> s = session(req);
             res.set_header("Content-Security-Policy", kReportPolicy);
             res.set_header("Cache-Control", "no-store");
             res.set_content(s->reportPage(), "text/html; charset=utf-8");
           }));
  http.Get(api + kId + "/events",
           guarded([=, this](const httplib::Request& req, httplib::Response& res) {
             std::shared_ptr<Session> s = session(req);
             // fetch_add returns the count before the addition: with 63 open the stream gets the
             // last place, with 64 it gives its place back and is refused. Adding before testing
             // keeps two simultaneous requests from both taking the last place.
             if (streams_.fetch_add(1) >= kMaxStreams) {
               streams_.fetch_sub(1);
               throw ApiError(503, "too many event streams are open");
             }
             res.set_header("Cache-Control", "no-store");
             // Shared, because httplib holds the provider as a copyable std::function: its copies
             // must work on one position and one flag.
             auto seen = std::make_shared<std::uint64_t>(s->streamStart());
             auto opened = std::make_shared<bool>(false);
             // The provider runs after this handler has returned, so it holds the session itself.
             // httplib calls it again until the stream ends, then calls the last argument, which
             // gives the stream's place back.
             res.set_chunked_content_provider(
                 "text/event-stream",
                 [s, seen, opened](std::size_t, httplib::DataSink& sink) {
                   if (!*opened) {
                     // At once, so that the client sees the stream open.
                     *opened = true;
                     constexpr std::string_view kOpen = ": stream of session events\n\n";
                     return sink.write(kOpen.data(), kOpen.size());
                   }
                   // nullopt ends the stream, an empty string becomes a beat, and other text is
                   // sent unchanged. next() has moved seen on before the write, so messages are
                   // not sent again.
                   const std::optional<std::string> text = s->events().next(*seen, kStreamBeat);
                   if (!text) {
                     sink.done();
                     return true;
                   }
                   const std::string out = text->empty() ? std::string(": beat\n\n") : *text;
                   // A failed write returns false, which makes httplib end the stream.
                   return sink.write(out.data(), out.size());
                 },
                 [this](bool) { streams_.fetch_sub(1); });
           }));

  // Registers POST /api/sessions/ID/NAME, which applies a change to the session and replies with
  // its result. The body goes through objectBody() even for undo, redo and stop, which ignore it.
  // Capturing by reference is enough here, as edit is used only inside routes(); the handler it
  // registers lives on and so copies what it needs.
  const auto edit = [&](const std::string& name,
                        const std::function<Json(Session&, const Json&)>& apply, int status = 200) {
    http.Post(api + kId + "/" + name,
              guarded([=](const httplib::Request& req, httplib::Response& res) {
                const std::shared_ptr<Session> s = session(req);
                sendJson(res, status, apply(*s, objectBody(req.body)));
              }));
  };
  edit("move", [](Session& s, const Json& body) {
    const std::optional<std::int64_t> room = optionalInteger(body, "room");
    const std::int64_t period = integerField(body, "period");
    // Clamps because a plain cast would wrap: 4294967296 would become 0 and pass for period 0,
    // while clamped it is 2147483647. A missing room is passed on as -1.
    const auto narrow = [](std::int64_t v) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return s.move(integerField(body, "exam"), {narrow(period), narrow(room.value_or(-1))});
  });
  edit("swap", [](Session& s, const Json& body) {
    return s.exchange(integerField(body, "a"), integerField(body, "b"));
  });
  edit("undo", [](Session& s, const Json&) { return s.undo(); });
  edit("redo", [](Session& s, const Json&) { return s.redo(); });
  edit("restore",
       [](Session& s, const Json& body) { return s.restore(stringField(body, "which")); });
  edit("pin", [](Session& s, const Json& body) {
    return s.pin(integerField(body, "exam"), booleanField(body, "room", false));
  });
  edit("unpin", [](Session& s, const Json& body) { return s.unpin(integerField(body, "exam")); });
  edit(
      "solve",
      [](Session& s, const Json& body) {
        // The reply says only that the search was taken on, hence 202 and not 200.
        s.solve(solveRequest(body));
        return Json{{"solving", true}};
      },
      202);
  edit("stop", [](Session& s, const Json&) { return s.stop(); });

  // The page's other files; nothing else is served.
  http.Get("/.*", [](const httplib::Request& req, httplib::Response& res) {
    // A GET that matched no earlier route ends here, unknown /api/ paths included.
    if (const PageAsset* asset = findPageAsset(req.path)) {
      res.set_header("Content-Security-Policy", kPagePolicy);
      res.set_content(std::string(asset->body), std::string(asset->contentType));
      return;
    }
    // Echoes at most 100 characters of the path, so a long one does not swell the reply.
    sendError(res, 404, "no such page: " + req.path.substr(0, 100));
  });
}

}  // namespace exameval::serve

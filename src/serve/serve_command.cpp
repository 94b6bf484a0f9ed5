/*
 * Runs the server from the command line to its shutdown. Once the options are parsed, the stop
 * signals are blocked, the server is bound and its address printed. The calling thread then stays
 * in run(), while a second thread waits for a signal and calls stop(). The order matters: the
 * signals must be blocked before other threads start, and the address is printed only after a
 * successful bind.
 */
#include "serve/serve_command.h"

#include <pthread.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <thread>

#include "cli/option_parsing.h"
#include "serve/app_server.h"

namespace exameval::serve {

namespace {

constexpr const char* kProgram = "exameval-serve";

constexpr const char* kFooter =
    "Serves the timetabling application: open the address it prints in a browser,\n"
    "load an instance (the exam track's .exam, or the first family's .exm, .stu and\n"
    ".RES, with or without a solution), watch the solver and edit by hand, every\n"
    "figure exact. Scripts use the same JSON API (docs/exameval-serve.md).\n"
    "SIGINT or SIGTERM ends the searches, then the server.\n"
    "\n"
    "Exit status:\n"
    "  0   the server ended on a signal; or the help or the version\n"
    "  1   the address cannot be listened on\n"
    "  2   the command line is wrong\n";

constexpr int kStatusUnbound = 1;

struct Options {
  std::string host = "127.0.0.1";
  int port = 8080;
  int maxUpload = 64;
  int maxSessions = 64;
};

// SIGINT and SIGTERM, blocked in every thread so that one thread takes them
// with sigwait and ends the server in order.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

int runServeCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
  CLI::App app("exameval-serve: the timetabling application in the browser, on exameval.",
               kProgram);
  Options options;
  app.add_option("--host", options.host, "the address to listen on (default 127.0.0.1)")
      ->type_name("H");
  app.add_option("--port", options.port, "the port (default 8080; 0: any free port)")
      ->type_name("N")
      ->check(CLI::Range(0, 65535));
  app.add_option("--max-upload", options.maxUpload, "the largest upload in MB (default 64)")
      ->type_name("MB")
      ->check(CLI::Range(1, 4096));
  app.add_option("--max-sessions", options.maxSessions, "sessions held at once (default 64)")
      ->type_name("N")
      ->check(CLI::Range(1, 100000));
  app.set_version_flag("--version", std::string(kProgram) + " " + EXAMEVAL_VERSION);
  app.footer(kFooter);
  // A value here is the exit status of a run that is already over, as after --help or a wrong
  // option; without one the command goes on.
  if (const auto ended = parseOptions(app, args, kProgram, out, err, [](const CLI::App&) {})) {
    return *ended;
  }

  if (!isLoopback(options.host)) {
    err << kProgram << ": warning: listening on " << options.host
        << ", not a loopback address: anyone who can reach it can load and edit sessions\n";
  }
  const sigset_t signals = stopSignals();
  // Threads inherit the mask of the thread that starts them, so this comes before the server and
  // the waiter exist. A thread with SIGTERM unblocked could take the signal, and its default
  // action would end the process at once.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  ServerOptions serverOptions;
  serverOptions.host = options.host;
  serverOptions.port = options.port;
  // Megabytes to bytes: 64 << 20 is 67108864. The cast comes first because 4096 << 20 is 2^32, too
  // large for an int.
  serverOptions.maxUploadBytes = static_cast<std::size_t>(options.maxUpload) << 20;
  serverOptions.maxSessions = static_cast<std::size_t>(options.maxSessions);
  AppServer server(serverOptions);
  if (server.bind() < 0) {
    err << kProgram << ": cannot listen on " << options.host << " port " << options.port << '\n';
    return kStatusUnbound;
  }
  // endl flushes, so a script reading the address through a pipe gets it while the server is still
  // running.
  out << server.address() << std::endl;

  // Declared after server, so it is destroyed first: its destructor joins the thread while the
  // server it refers to still exists.
  std::jthread waiter([&server, signals] {
    int signal = 0;
    sigwait(&signals, &signal);
    server.stop();
  });
  const bool served = server.run();
  // The signal is blocked here, so it does not end the process but stays pending until sigwait
  // takes it. Without it the join on return would wait forever.
  if (!served) {
    // Ended without a signal: wake the waiter so that it can be joined.
    ::kill(::getpid(), SIGTERM);
  }
  return served ? 0 : kStatusUnbound;
}

}  // namespace exameval::serve

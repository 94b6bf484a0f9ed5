// The exameval-serve program: its help and version, the address it prints,
// and the end on SIGTERM, which waits for no search.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "itc_command/itc_fixture.h"
#include "serve_fixture.h"

// POSIX leaves this declaration to the program. It stands outside the namespaces so that it names
// the C library's variable.
extern char** environ;

namespace exameval::testing {
namespace {

// The program running with its standard output on a pipe.
class Program {
 public:
  explicit Program(std::vector<std::string> args) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // The program's path becomes argv[0]. This must come before the pointers below are taken,
    // since an insertion moves the strings they point into.
    args.insert(args.begin(), EXAMEVAL_SERVE_BINARY);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The write end closed just above must not stay open in this process: reading reaches the end
    // of the file only when no writer is left, and rest() reads until then.
    out_.reset(::fdopen(pipeEnds[0], "r"));
    // Thrown only now, when out_ owns the read end: the destructor does not run for a constructor
    // that throws, but the members already built are still destroyed.
    if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    // A program already reaped by wait() has pid_ -1, which kill would take to mean every process
    // it may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Blocks until a line or the end of the output comes. The newline is kept, so a blank line is
  // "\n" and only the end gives "". A line over 4095 characters comes in pieces, which rest()
  // joins again.
  std::string line() {
    char buffer[4096];
    return std::fgets(buffer, sizeof buffer, out_.get()) != nullptr ? std::string(buffer) : "";
  }
  std::string rest() {
    std::string text;
    for (std::string l = line(); !l.empty(); l = line()) text += l;
    return text;
  }
  void signal(int number) const { ::kill(pid_, number); }
  // The exit status, or -1 when it has not ended within the time.
  int wait(std::chrono::seconds within) {
    // The steady clock is used because a change of the system's time must not shorten or stretch
    // the wait.
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      // With WNOHANG the call returns 0 while the program still runs, so the loop asks again every
      // 20 ms.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the number may go to another process, so it is forgotten here and the
        // destructor leaves it alone.
        pid_ = -1;
        // A death by signal gives 128 plus its number: SIGTERM, 15, would give 143, which the test
        // of SIGTERM tells from an orderly end with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(20000);
    }
    return -1;
  }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  pid_t pid_ = -1;
  std::unique_ptr<std::FILE, Closer> out_;
};

TEST(ServeProgram, HelpAndVersion) {
  Program version({"--version"});
  EXPECT_EQ(version.line(), "exameval-serve " EXAMEVAL_VERSION "\n");
  EXPECT_EQ(version.wait(std::chrono::seconds(10)), 0);
  Program help({"--help"});
  // Reads to the end before waiting, so the program cannot hang on a full pipe.
  const std::string text = help.rest();
  for (const char* option : {"--host", "--port", "--max-upload", "--max-sessions", "SIGTERM"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
  EXPECT_EQ(help.wait(std::chrono::seconds(10)), 0);
  // Ports end at 65535, so this is a usage error, with status 2; a port in use gives 1 below.
  Program wrong({"--port", "70000"});
  EXPECT_EQ(wrong.wait(std::chrono::seconds(10)), 2);
}

TEST(ServeProgram, APortInUseIsRefusedNotShared) {
  Program first({"--port", "0"});
  const std::string address = first.line();
  ASSERT_EQ(address.rfind("http://127.0.0.1:", 0), 0U) << address;
  const std::string port = std::to_string(std::stoi(address.substr(address.rfind(':') + 1)));
  Program second({"--port", port});
  EXPECT_EQ(second.wait(std::chrono::seconds(20)), 1);
  // No address was printed, so nobody is told of a server that does not run. The pipe still holds
  // what a program wrote before it ended.
  EXPECT_EQ(second.rest(), "");
}

TEST(ServeProgram, SigtermEndsTheSearchesThenTheServer) {
  Program server({"--port", "0"});
  const std::string address = server.line();
  ASSERT_EQ(address.rfind("http://127.0.0.1:", 0), 0U) << address;
  const int port = std::stoi(address.substr(address.rfind(':') + 1));
  httplib::Client client("127.0.0.1", port);
  const Reply created = Served::replyOf(client.Post(
      "/api/sessions",
      httplib::MultipartFormDataItems{{"exam", kItcInstance, "fixture.exam", "text/plain"}}));
  ASSERT_EQ(created.status, 201);
  const std::string session = "/api/sessions/" + created.body["id"].get<std::string>();
  // 600 seconds is far beyond the 20 allowed for the end below, so the server can only pass by
  // cutting the search short.
  ASSERT_EQ(Served::replyOf(client.Post(session + "/solve", R"({"seconds": 600, "threads": 1})",
                                        "application/json"))
                .status,
            202);
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(std::chrono::seconds(20)), 0);
}

}  // namespace
}  // namespace exameval::testing

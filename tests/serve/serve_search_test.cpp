// Searches in exameval-serve's sessions: pins kept, the best timetable taken
// as one step, the events, stop, and clients that leave mid-stream.
#include <gtest/gtest.h>

#include "itc_command/itc_fixture.h"
#include "serve_fixture.h"

namespace exameval::testing {
namespace {

// The proximity case of PinsThroughASearch uploads this example, with its solution.
const std::string kT1 = std::string(EXAMEVAL_EXAMPLES) + "/t1";

// The session's event stream up to the first event named `last` (its data line included).
std::string eventsUntil(const Served& served, const std::string& session, const std::string& last) {
  std::string text;
  const std::string mark = "event: " + last + "\ndata: ";
  // The receiver returns true to go on and false to make the client drop the connection. If the
  // stream ends before the event came, the text simply lacks it and lastData gives null.
  served.client().Get(session + "/events", [&](const char* data, std::size_t size) {
    text.append(data, size);
    // Searches all the text so far, not just the new piece, since an event may be split between
    // two pieces. The event is complete only at the blank line after its data.
    const std::size_t at = text.find(mark);
    return at == std::string::npos || text.find("\n\n", at) == std::string::npos;
  });
  return text;
}

// Reads the last event of that name, as a stream may hold many progress events. Gives null when
// there is none, so callers check is_object() first.
Json lastData(const std::string& events, const std::string& name) {
  const std::size_t at = events.rfind("event: " + name + "\ndata: ");
  if (at == std::string::npos) return nullptr;
  // "data: " has 6 characters; the JSON runs from there to the end of that line.
  const std::size_t begin = events.find("data: ", at) + 6;
  return Json::parse(events.substr(begin, events.find('\n', begin) - begin));
}

struct PinCase {
  const char* name;
  // A function, so that the files are read when the test runs and not while the program starts.
  std::function<httplib::MultipartFormDataItems()> upload;
  std::vector<std::pair<int, bool>> pins;  // exam, room too
};

// GoogleTest finds this by the argument's type and uses it in its messages in place of the raw
// bytes of the struct.
void PrintTo(const PinCase& c, std::ostream* out) {
  *out << c.name;
}

class PinsThroughASearch : public ::testing::TestWithParam<PinCase> {};

TEST_P(PinsThroughASearch, KeepTheirExamsAndTheSearchIsOneStep) {
  const Served served;
  const std::string session = "/api/sessions/" + served.open(GetParam().upload());
  for (const auto& [exam, room] : GetParam().pins)
    ASSERT_EQ(served.post(session + "/pin", {{"exam", exam}, {"room", room}}).status, 200);
  // Taken after the pins and before the search: the state that the pins and the undo below are
  // measured against.
  const Json before = served.get(session).body;
  ASSERT_EQ(before["pinned"].size(), GetParam().pins.size());
  // Steps, one thread and a fixed seed bound the search without a clock, so its result does not
  // depend on the machine's speed.
  const Reply started =
      served.post(session + "/solve", {{"steps", 20000}, {"threads", 1}, {"seed", 3}});
  ASSERT_EQ(started.status, 202) << started.text;
  const Json done = lastData(eventsUntil(served, session, "done"), "done");
  ASSERT_TRUE(done.is_object());
  EXPECT_EQ(done.value("error", std::string()), "");
  const Json after = served.get(session).body;
  EXPECT_EQ(after["solving"], false);
  // The session took over the very timetable that the search reported as its best.
  EXPECT_EQ(after["cost"], done["cost"]);
  EXPECT_EQ(after["pinned"], before["pinned"]);
  for (const auto& [exam, room] : GetParam().pins) {
    // Turns an exam number into a row by subtracting the number in the first row. Where rows start
    // at exam 0, exam 5 is row 5; where they start at exam 1, exam 3 is row 3 - 1 = 2.
    const std::size_t i = static_cast<std::size_t>(exam - before["assignment"][0][0].get<int>());
    EXPECT_EQ(after["assignment"][i], before["assignment"][i]) << "exam " << exam;
  }
  // The same search again gives the same timetable: the steps end it.
  ASSERT_EQ(served.post(session + "/undo").status, 200);
  // A single undo brings back the whole assignment, however many exams the search moved.
  EXPECT_EQ(served.get(session).body["assignment"], before["assignment"]);
  ASSERT_EQ(served.post(session + "/solve", {{"steps", 20000}, {"threads", 1}, {"seed", 3}}).status,
            202);
  served.post(session + "/stop");  // at once or after the end: either way the same step follows
  const Json again = served.get(session).body;
  EXPECT_EQ(again["solving"], false);
  // Only the pinned exams are compared now, because the stop may have cut this search short at an
  // unknown point.
  for (const auto& [exam, room] : GetParam().pins) {
    const std::size_t i = static_cast<std::size_t>(exam - before["assignment"][0][0].get<int>());
    EXPECT_EQ(again["assignment"][i], before["assignment"][i]) << "exam " << exam;
  }
}

// The lambda at the end names each test after its case. GoogleTest allows only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    Serve, PinsThroughASearch,
    ::testing::Values(
        PinCase{"itc",
                [] { return itcUpload(kItcInstance, kBrokenSolution); },
                {{0, true}, {5, false}}},
        PinCase{"proximity", [] { return proximityUpload(kT1, true); }, {{1, false}, {3, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServeSearch, EditsWaitForTheSearchAndStopAnswersOnceItEnded) {
  const Served served;
  const std::string session =
      "/api/sessions/" + served.open(itcUpload(kItcInstance, kFeasibleSolution));
  // Long enough to be still running through all the checks below, so that only the stop ends it.
  ASSERT_EQ(served.post(session + "/solve", {{"seconds", 120}, {"threads", 1}}).status, 202);
  EXPECT_EQ(served.get(session).body["solving"], true);
  // A progress event comes with the best so far and its timetable.
  const Json progress = lastData(eventsUntil(served, session, "progress"), "progress");
  ASSERT_TRUE(progress.is_object());
  EXPECT_TRUE(progress["cost"].contains("distance"));
  // One row for each of the instance's exams, 0 to 7, so the event carries the whole timetable and
  // not just the changes.
  EXPECT_EQ(progress["assignment"].size(), 8U);
  // All the requests that would change the session. The move is the same one that succeeds after
  // the stop, so the running search is the only reason for its refusal.
  for (const auto& [path, body] : std::vector<std::pair<std::string, Json>>{
           {"/move", {{"exam", 1}, {"period", 0}, {"room", 0}}},
           {"/swap", {{"a", 1}, {"b", 2}}},
           {"/undo", Json::object()},
           {"/pin", {{"exam", 1}}},
           {"/solve", {{"seconds", 1}}}}) {
    const Reply refused = served.post(session + path, body);
    EXPECT_EQ(refused.status, 409) << path << ": " << refused.text;
  }
  // Previews and reads go on meanwhile.
  EXPECT_EQ(served.get(session + "/moves?exam=1").status, 200);
  const Reply stopped = served.post(session + "/stop");
  ASSERT_EQ(stopped.status, 200);
  EXPECT_EQ(stopped.body["search"]["stopped"], true);
  // Asked once, without polling: the reply to the stop comes only after the search has ended.
  EXPECT_EQ(served.get(session).body["solving"], false);
  // Stopping with no search running is no error, so a client may stop without knowing whether the
  // search has just ended by itself.
  EXPECT_EQ(served.post(session + "/stop").status, 200);
  EXPECT_EQ(served.post(session + "/move", {{"exam", 1}, {"period", 0}, {"room", 0}}).status, 200);
}

TEST(ServeSearch, AClientThatDropsItsEventsLeavesEverythingWorking) {
  const Served served;
  const std::string first = "/api/sessions/" + served.open(itcUpload(kItcInstance));
  const std::string second = "/api/sessions/" + served.open(itcUpload(kItcInstance));
  ASSERT_EQ(served.post(first + "/solve", {{"seconds", 120}, {"threads", 1}}).status, 202);
  for (int k = 0; k < 3; ++k) {
    // Gone after its first bytes.
    bool read = false;
    served.client().Get(first + "/events", [&](const char*, std::size_t) {
      read = true;
      // False makes the client close the connection in the middle of the stream.
      return false;
    });
    // Shows that the stream had really begun, and the client did not merely fail to connect.
    EXPECT_TRUE(read);
  }
  // The other session still answers and takes edits while the first one's search goes on.
  EXPECT_EQ(served.post(second + "/move", {{"exam", 1}, {"period", 0}, {"room", 0}}).status, 200);
  // A new listener still gets progress after three have left, so the search outlived them.
  EXPECT_TRUE(lastData(eventsUntil(served, first, "progress"), "progress").is_object());
  EXPECT_EQ(served.post(first + "/stop").status, 200);
  EXPECT_EQ(served.get(first).body["solving"], false);
}

}  // namespace
}  // namespace exameval::testing

namespace exameval::testing {
namespace {

TEST(ServeSearch, SearchesAcrossSessionsShareTheCores) {
  const Served served;  // two cores for all searches
  const std::string first = "/api/sessions/" + served.open(itcUpload(kItcInstance));
  const std::string second = "/api/sessions/" + served.open(itcUpload(kItcInstance));
  // With threads 0 the search takes as many cores as there are, here 2, as the reply to its stop
  // confirms below.
  ASSERT_EQ(served.post(first + "/solve", {{"seconds", 120}, {"threads", 0}}).status, 202);
  // The first has begun on both cores once it reports progress.
  ASSERT_TRUE(lastData(eventsUntil(served, first, "progress"), "progress").is_object());
  // Accepted with 202 although no core is free: the search waits in its session and is not
  // refused.
  ASSERT_EQ(served.post(second + "/solve", {{"seconds", 120}, {"threads", 1}}).status, 202);
  // The second waits for a core: stopped there, it has searched on none.
  const Reply waited = served.post(second + "/stop");
  ASSERT_EQ(waited.status, 200);
  // 0 threads tells a search that never got a core from one that ran and was stopped.
  EXPECT_EQ(waited.body["search"]["threads"], 0);
  EXPECT_EQ(waited.body["search"]["stopped"], true);
  const Reply ended = served.post(first + "/stop");
  EXPECT_EQ(ended.body["search"]["threads"], 2);
  // With the cores free again, a search takes what it asks for.
  ASSERT_EQ(served.post(second + "/solve", {{"steps", 1000}, {"threads", 1}}).status, 202);
  // The event "done" proves that the waiting search stopped earlier left nothing behind that would
  // block its session.
  EXPECT_EQ(lastData(eventsUntil(served, second, "done"), "done")["threads"], 1);
}

}  // namespace
}  // namespace exameval::testing

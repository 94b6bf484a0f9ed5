// exameval-serve's JSON API end to end, against a server on a loopback port:
// both families, the previews against the committed moves, the history, and
// the downloads scored by the library.
#include <gtest/gtest.h>

#include <set>

#include "exameval/exameval.hpp"
#include "exameval/itc.hpp"
#include "itc_command/itc_fixture.h"
#include "itc_command/itc_json.h"
#include "serve_fixture.h"

namespace exameval::testing {
namespace {

const std::string kT1 = std::string(EXAMEVAL_EXAMPLES) + "/t1";

// One parameter of the suite. The upload is a function, so the form is built when a test asks for
// it, and firstExam is the number of the family's first exam: 0 for itc, 1 for proximity.
struct FamilyCase {
  const char* name;
  std::function<httplib::MultipartFormDataItems()> upload;
  std::int64_t firstExam;
};

// Each family comes once with a solution and once without, so that the same tests also cover a
// session whose starting timetable the server has to provide.
std::vector<FamilyCase> familyCases() {
  return {{"itc", [] { return itcUpload(kItcInstance, kFeasibleSolution); }, 0},
          {"itc_constructed", [] { return itcUpload(kItcInstance); }, 0},
          {"proximity", [] { return proximityUpload(kT1, true); }, 1},
          {"proximity_constructed", [] { return proximityUpload(kT1, false); }, 1}};
}

// GoogleTest finds this overload through the parameter's namespace and prints the case's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const FamilyCase& c, std::ostream* out) {
  *out << c.name;
}

class EachFamily : public ::testing::TestWithParam<FamilyCase> {};

// The figures of a cost that a delta changes, from a cost object or a delta.
std::vector<std::int64_t> deltaFigures(const Json& cost) {
  // The key "distance" tells the families apart. Both branches give two figures in a fixed order,
  // so index k means the same figure in a cost and in a delta.
  if (cost.contains("distance")) return {cost["distance"], cost["soft"]};
  return {cost["clashes"], cost["weighted_sum"]};
}

// Tries every move offered for every exam, one at a time, and undoes each before the next. The
// list of moves is fetched once per exam, so its deltas hold only while the session keeps
// returning to the same timetable.
TEST_P(EachFamily, EveryPreviewIsTheChangeThatItsMoveCommits) {
  const Served served;
  const std::string id = served.open(GetParam().upload());
  const std::string session = "/api/sessions/" + id;
  const Reply state = served.get(session);
  ASSERT_EQ(state.status, 200);
  const Json assignment = state.body["assignment"];
  // Every exam placed, in the instance's order, numbered as its files number them.
  for (std::size_t i = 0; i < assignment.size(); ++i) {
    // An entry of the assignment is exam, period, room. With firstExam 1, entry 0 must be exam 1,
    // entry 1 exam 2 and so on.
    EXPECT_EQ(assignment[i][0], GetParam().firstExam + static_cast<std::int64_t>(i));
    EXPECT_GE(assignment[i][1].get<int>(), 0);
  }
  for (const Json& entry : assignment) {
    const std::int64_t exam = entry[0];
    const Reply moves = served.get(session + "/moves?exam=" + std::to_string(exam));
    ASSERT_EQ(moves.status, 200) << moves.text;
    ASSERT_EQ(moves.body["exam"], exam);
    for (const Json& move : moves.body["moves"]) {
      const Json before = served.get(session).body["cost"];
      const Reply moved = served.post(
          session + "/move", {{"exam", exam}, {"period", move["period"]}, {"room", move["room"]}});
      ASSERT_EQ(moved.status, 200) << moved.text;
      const std::vector<std::int64_t> was = deltaFigures(before);
      const std::vector<std::int64_t> now = deltaFigures(moved.body["cost"]);
      const std::vector<std::int64_t> delta = deltaFigures(move["delta"]);
      // The delta is signed, after minus before: a soft cost going from 10 to 7 must have been
      // previewed as -3.
      for (std::size_t k = 0; k < was.size(); ++k) EXPECT_EQ(now[k] - was[k], delta[k]) << move;
      // Unlike the other figures, a previewed penalty is the value after the move, not a
      // difference, so it is compared directly with the new cost.
      if (move["delta"].contains("penalty")) {
        EXPECT_EQ(moved.body["cost"]["penalty"], move["delta"]["penalty"]);
      }
      EXPECT_EQ(served.get(session).body["cost"], moved.body["cost"]);
      // Stops the test if undo does not bring the old cost back, since every later delta would
      // then be measured from the wrong timetable.
      ASSERT_EQ(served.post(session + "/undo").body["cost"], before);
    }
  }
  // Equal costs could hide a different timetable, so the placements themselves are compared once
  // all moves are undone.
  EXPECT_EQ(served.get(session).body["assignment"], assignment);
}

// Parses the downloaded text with the library against the instance that was uploaded and scores it
// there, so the session's cost is checked by a computation outside the server.
TEST_P(EachFamily, TheSolutionDownloadedScoresAsTheSessionShowsIt) {
  const Served served;
  const std::string session = "/api/sessions/" + served.open(GetParam().upload());
  const Json state = served.get(session).body;
  const Reply solution = served.get(session + "/solution");
  ASSERT_EQ(solution.status, 200);
  EXPECT_NE(solution.headers.find("Content-Disposition"), solution.headers.end());
  if (state["family"] == "itc") {
    const itc::Instance instance = itc::Instance::fromText(kItcInstance);
    const itc::Timetable timetable(instance, itc::parseSolution(instance, solution.text));
    EXPECT_EQ(Json(itc::costJson(timetable.cost())), state["cost"]);
  } else {
    const Instance instance = Instance::load(kT1);
    const Timetable timetable(instance, parseSolution(instance, solution.text));
    // The penalty is compared as text, digit for digit, and the weighted sum as an integer, so no
    // rounding tolerance is involved.
    EXPECT_EQ(timetable.penaltyText(), state["cost"]["penalty"]);
    EXPECT_EQ(timetable.cost().weightedSum, state["cost"]["weighted_sum"]);
  }
  const Reply report = served.get(session + "/report");
  ASSERT_EQ(report.status, 200);
  EXPECT_NE(report.text.find("<html"), std::string::npos);
  EXPECT_EQ(report.headers.find("Content-Security-Policy")->second.find("script"),
            std::string::npos);
}

// The case names become part of the test names, which GoogleTest requires to be unique and to
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Serve, EachFamily, ::testing::ValuesIn(familyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServeApi, CreationNamesTheFamilyAndItsSizes) {
  const Served served;
  const Reply itcSession = served.upload(itcUpload(kItcInstance));
  ASSERT_EQ(itcSession.status, 201);
  EXPECT_EQ(itcSession.body["family"], "itc");
  EXPECT_EQ(itcSession.body["exams"], 8);
  EXPECT_EQ(itcSession.body["periods"], 4);
  EXPECT_EQ(itcSession.body["rooms"], 2);
  EXPECT_EQ(itcSession.body["id"].get<std::string>().size(), 32U);
  const Reply first = served.upload(proximityUpload(kT1, true));
  ASSERT_EQ(first.status, 201);
  EXPECT_EQ(first.body["family"], "proximity");
  // Proximity instances have no rooms, yet the field is still present, as 0.
  EXPECT_EQ(first.body["rooms"], 0);
  EXPECT_NE(first.body["id"], itcSession.body["id"]);
  // The loaded timetable is the file's, its cost exameval's digits.
  const Json state = served.get("/api/sessions/" + first.body["id"].get<std::string>()).body;
  // The penalty is a string in the JSON, which keeps its six decimals as printed.
  EXPECT_EQ(state["cost"]["penalty"], "5.333333");
  EXPECT_EQ(state["solving"], false);
  EXPECT_EQ(state["pinned"], Json::array());
}

TEST(ServeApi, UndoAndRedoWalkTheWholeHistory) {
  const Served served;
  const std::string session =
      "/api/sessions/" + served.open(itcUpload(kItcInstance, kFeasibleSolution));
  // states[k] is the assignment after k edits, with states[0] the loaded one. Undo and redo are
  // both checked against this list.
  std::vector<Json> states{served.get(session).body["assignment"]};
  const std::vector<std::pair<std::string, Json>> edits{
      {"/move", {{"exam", 0}, {"period", 0}, {"room", 0}}},
      {"/swap", {{"a", 1}, {"b", 4}}},
      {"/move", {{"exam", 7}, {"period", 2}, {"room", 1}}},
      {"/move", {{"exam", 0}, {"period", 3}, {"room", 1}}}};
  for (const auto& [path, body] : edits) {
    ASSERT_EQ(served.post(session + path, body).status, 200);
    states.push_back(served.get(session).body["assignment"]);
  }
  // The condition tests k and then lowers it, so with four edits the body sees 3, 2, 1, 0: the
  // first undo must give states[3], the last states[0].
  for (std::size_t k = edits.size(); k-- > 0;) {
    ASSERT_EQ(served.post(session + "/undo").status, 200);
    EXPECT_EQ(served.get(session).body["assignment"], states[k]);
  }
  // With the history used up, a further undo is answered with 409, as is a redo past the newest
  // edit.
  EXPECT_EQ(served.post(session + "/undo").status, 409);
  for (std::size_t k = 1; k <= edits.size(); ++k) {
    ASSERT_EQ(served.post(session + "/redo").status, 200);
    EXPECT_EQ(served.get(session).body["assignment"], states[k]);
  }
  EXPECT_EQ(served.post(session + "/redo").status, 409);
  // A new edit after undoing drops what could be redone.
  served.post(session + "/undo");
  // One undo has left a single edit to redo; this move must discard it, so the redo that follows
  // finds nothing.
  served.post(session + "/move", {{"exam", 2}, {"period", 1}, {"room", 0}});
  EXPECT_EQ(served.post(session + "/redo").status, 409);
  // The loaded timetable comes back as one more step.
  ASSERT_EQ(served.post(session + "/restore", {{"which", "loaded"}}).status, 200);
  EXPECT_EQ(served.get(session).body["assignment"], states[0]);
  // The loaded timetable can also be read by itself through this path, and it must be unchanged by
  // all the edits.
  EXPECT_EQ(served.get(session + "/timetable?which=loaded").body["assignment"], states[0]);
}

TEST(ServeApi, SessionsStayApartUnderConcurrentClients) {
  const Served served;
  // Sized before the threads start: each client writes only its own element, so the vector needs
  // no lock and never reallocates under them.
  std::vector<std::string> sessions(4);
  {
    // A jthread joins when destroyed, so the end of this block waits for every client before the
    // sessions are read.
    std::vector<std::jthread> clients;
    for (std::size_t k = 0; k < sessions.size(); ++k) {
      // k is captured by value because the loop goes on changing it while the clients run.
      clients.emplace_back([&, k] {
        sessions[k] = "/api/sessions/" + served.open(itcUpload(kItcInstance, kFeasibleSolution));
        // Each client moves exam k to its own period, many times over.
        for (int round = 0; round < 20; ++round) {
          // The period shifts by one each round, so every move after the first changes the period.
          // Client 1 goes through 1, 2, 3, 0 and starts over.
          served.post(sessions[k] + "/move",
                      {{"exam", k}, {"period", (round + static_cast<int>(k)) % 4}, {"room", 0}});
        }
      });
    }
  }
  const itc::Instance instance = itc::Instance::fromText(kItcInstance);
  for (std::size_t k = 0; k < sessions.size(); ++k) {
    const Json state = served.get(sessions[k]).body;
    std::vector<itc::Placement> expected = itc::parseSolution(instance, kFeasibleSolution);
    // The last round is 19, so exam k ends in period (19 + k) % 4: 3, 0, 1, 2 for sessions 0 to 3.
    // The other exams keep the uploaded placement, which would reveal a move that landed in
    // another session.
    expected[k] = {static_cast<int>(19 + k) % 4, 0};
    for (std::size_t e = 0; e < expected.size(); ++e) {
      EXPECT_EQ(state["assignment"][e][1], expected[e].period) << "session " << k << " exam " << e;
      EXPECT_EQ(state["assignment"][e][2], expected[e].room) << "session " << k << " exam " << e;
    }
    // Each of the 20 moves is a step of its own in that session's history.
    EXPECT_EQ(state["undo"], 20);
  }
}

TEST(ServeApi, ThePageAndItsHeaders) {
  const Served served;
  // The second path has the form of a session's page, but no session was opened here: the page is
  // served all the same.
  for (const char* path : {"/", "/s/0123456789abcdef0123456789abcdef"}) {
    const Reply page = served.get(path);
    EXPECT_EQ(page.status, 200) << path;
    EXPECT_NE(page.text.find("<html"), std::string::npos);
    EXPECT_EQ(page.headers.find("Content-Security-Policy")->second.rfind("default-src 'self'", 0),
              0U);
    EXPECT_EQ(page.headers.find("X-Content-Type-Options")->second, "nosniff");
  }
  // A name that matches no file is answered with 404, not with the page.
  EXPECT_EQ(served.get("/no-such-file.js").status, 404);
  // No path of the server's disk is ever served.
  EXPECT_EQ(served.get("/../../etc/passwd").status, 404);
}

}  // namespace
}  // namespace exameval::testing

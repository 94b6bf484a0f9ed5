// Every refusal of exameval-serve's API, each with its status and a message
// that says what was expected.
#include <gtest/gtest.h>

#include "itc_command/itc_fixture.h"
#include "serve_fixture.h"

namespace exameval::testing {
namespace {

// The path without an ending: proximityUpload adds .exm, .stu and .RES to it.
const std::string kT1 = std::string(EXAMEVAL_EXAMPLES) + "/t1";

// One server and one session serve the whole table. Every request in it is to be refused, so the
// session stays as it was opened. "nothing to undo" relies on this: an earlier case that changed
// the timetable would leave a step to undo.
TEST(ServeErrors, RequestsThatNameNothingOrBreakTheRules) {
  const Served served;
  const std::string session = "/api/sessions/" + served.open(itcUpload(kItcInstance));
  struct Case {
    const char* what;
    // The lambdas hold `served` and `session` by reference and run only in the loop below, while
    // both are still alive.
    std::function<Reply()> send;
    int status;
    // A part of the reply's "error" text, not the whole of it, so the wording around it may
    // change.
    const char* message;
  };
  const std::vector<Case> cases{
      {"unknown session", [&] { return served.get("/api/sessions/nosuchid"); }, 404, "no session"},
      {"unknown session, edit", [&] { return served.post("/api/sessions/nosuchid/undo"); }, 404,
       "no session"},
      {"unknown exam, preview", [&] { return served.get(session + "/moves?exam=8"); }, 404,
       "no exam 8"},
      {"unknown exam, move",
       [&] {
         return served.post(session + "/move", {{"exam", -1}, {"period", 0}, {"room", 0}});
       },
       404, "no exam -1"},
      {"unknown exam, pin",
       [&] {
         return served.post(session + "/pin", {{"exam", 99}});
       },
       404, "no exam 99"},
      {"exam not a number", [&] { return served.get(session + "/moves?exam=x"); }, 400,
       "expected exam=INTEGER"},
      {"period outside",
       [&] {
         // The periods run from 0 to 3, so 4 is the first one outside.
         return served.post(session + "/move", {{"exam", 1}, {"period", 4}, {"room", 0}});
       },
       400, "expected a period from 0 to 3 and a room from 0 to 1"},
      {"room missing",
       [&] {
         // The refusal reports the absent room as -1, which is how a missing field differs here
         // from one of the wrong type.
         return served.post(session + "/move", {{"exam", 1}, {"period", 0}});
       },
       400, "found period 0, room -1"},
      {"field of the wrong type",
       [&] {
         // The exam is sent as the string "1": a number in quotes is refused, not converted.
         return served.post(session + "/move", {{"exam", "1"}, {"period", 0}, {"room", 0}});
       },
       400, "expected \"exam\" to be an integer"},
      {"body not JSON",
       [&] {
         // Served::post always sends a dumped Json value, so text that is not JSON has to go
         // through the client itself.
         return Served::replyOf(
             served.client().Post(session + "/move", "{exam", "application/json"));
       },
       400, "expected a JSON object"},
      {"swap of one exam",
       [&] {
         return served.post(session + "/swap", {{"a", 2}, {"b", 2}});
       },
       400, "two different exams"},
      {"nothing to undo", [&] { return served.post(session + "/undo"); }, 409, "nothing to undo"},
      {"solve for no time",
       [&] {
         return served.post(session + "/solve", {{"seconds", -1}});
       },
       400, "expected \"seconds\""},
      {"another site's page",
       [&] { return served.post(session + "/undo", Json::object(), "http://evil.example"); }, 403,
       "the server's own page"},
      {"another site's upload",
       [&] { return served.upload(itcUpload(kItcInstance), "http://127.0.0.1:1"); }, 403,
       "the server's own page"},
      {"no file",
       [&] {
         return served.upload({{"other", "x", "x.txt", "text/plain"}});
       },
       400, "expected the file exam"},
      {"both families",
       [&] {
         // A complete upload of one family, to which the other family's file is added: each would
         // do alone, so only the mixture can be at fault.
         httplib::MultipartFormDataItems items = proximityUpload(kT1, false);
         items.push_back({"exam", kItcInstance, "a.exam", "text/plain"});
         return served.upload(items);
       },
       400, "not both"},
      {"malformed instance",
       [&] { return served.upload(itcUpload("[Exams:2]\n90, 1\nninety, 2\n", {}, "broken.exam")); },
       400, "broken.exam:3:"},
      {"malformed solution", [&] { return served.upload(itcUpload(kItcInstance, "0, 0\n9, 0\n")); },
       400, "fixture.sol:2:"},
      {"malformed enrolments, named as uploaded",
       [&] {
         httplib::MultipartFormDataItems items = proximityUpload(kT1, false);
         // Index 1 is the "stu" part, by the order in which proximityUpload builds its list. The
         // second line is the malformed one, hence "mine.stu:2:".
         items[1] = {"stu", "s1 1\ns2 x\n", "mine.stu", "text/plain"};
         return served.upload(items);
       },
       400, "mine.stu:2:"},
      {"over the upload limit",
       [&] { return served.upload(itcUpload(std::string(std::size_t{2} << 20, ' '))); }, 413,
       "--max-upload"},
  };
  for (const Case& c : cases) {
    const Reply reply = c.send();
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.text;
    // This has to end the test on failure: replyOf gives null for a reply that is not JSON, and
    // value() throws on null.
    ASSERT_TRUE(reply.body.is_object()) << c.what << ": " << reply.text;
    EXPECT_NE(reply.body.value("error", std::string()).find(c.message), std::string::npos)
        << c.what << ": " << reply.body;
  }
  // The server's own page may change its sessions.
  EXPECT_EQ(served.post(session + "/pin", {{"exam", 1}}, served.origin()).status, 200);
}

TEST(ServeErrors, BytesThatAreNotUtf8StayText) {
  const Served served;
  // The byte ff occurs nowhere in UTF-8. The escape ends at '<', which is no hexadecimal digit.
  const Reply created = served.upload(itcUpload(kItcInstance, {}, "set\xff<b>.exam"));
  ASSERT_EQ(created.status, 201) << created.text;
  const std::string session = "/api/sessions/" + created.body["id"].get<std::string>();
  const Reply instance = served.get(session + "/instance");
  ASSERT_EQ(instance.status, 200) << instance.text;
  // The bytes ef bf bd are U+FFFD, the replacement character, put in place of the one bad byte.
  // The markup comes back as plain text, neither dropped nor escaped.
  EXPECT_EQ(instance.body["name"], "set\xef\xbf\xbd<b>.exam");
  const Reply broken = served.upload(itcUpload("[Exams:1]\n\xfe\n", {}, "bad\xff.exam"));
  EXPECT_EQ(broken.status, 400);
  // The JSON parser rejects text that is not UTF-8, so an object here shows that the refusal of a
  // file with bad bytes in its name and content is itself valid JSON.
  EXPECT_TRUE(broken.body.is_object()) << broken.text;
}

TEST(ServeErrors, PastTheSessionLimitUploadsWait) {
  const Served served;  // four sessions at most
  std::vector<std::string> ids;
  // Fills the server exactly to the maxSessions of Served::limited, so the next upload is the
  // first one too many.
  for (int k = 0; k < 4; ++k) ids.push_back(served.open(itcUpload(kItcInstance)));
  const Reply full = served.upload(itcUpload(kItcInstance));
  EXPECT_EQ(full.status, 503);
  EXPECT_NE(full.body.value("error", std::string()).find("--max-sessions"), std::string::npos);
  // Ending a session makes room, and it is gone.
  EXPECT_EQ(Served::replyOf(served.client().Delete("/api/sessions/" + ids[0])).status, 200);
  EXPECT_EQ(served.get("/api/sessions/" + ids[0]).status, 404);
  // The same upload that was refused above now succeeds, since three sessions were left after the
  // deletion.
  EXPECT_EQ(served.upload(itcUpload(kItcInstance)).status, 201);
}

}  // namespace
}  // namespace exameval::testing

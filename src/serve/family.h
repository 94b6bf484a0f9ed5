// What a session needs of its instance's family (the exam track, or the
// first family's proximity penalty): one interface, so that sessions, their
// history, pins and searches are written once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace exameval::serve {

using Json = nlohmann::ordered_json;

// JSON text of a value; bytes of the files that are not UTF-8 (a name, a date)
// become U+FFFD rather than failing the reply.
inline std::string jsonText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Where an exam sits: a period and a room (-1 for the first family), both -1
// for an unplaced exam.
struct Slot {
  std::int32_t period = -1;
  std::int32_t room = -1;
  friend bool operator==(const Slot&, const Slot&) = default;
};

struct SolveRequest {
  double seconds = 10;
  std::optional<std::int64_t> steps;
  unsigned threads = 1;
  std::uint64_t seed = 1;
};

// An exam that a search keeps where the start puts it: its period, and its
// room too when room is set.
struct PinnedExam {
  std::int32_t exam = 0;
  bool room = false;
};

// The best timetable so far, as a search reports it.
struct SearchProgress {
  double seconds = 0;
  std::int64_t moves = 0;
  Json cost;
  std::vector<Slot> best;  // indexed as Family::slots()
};

struct SearchResult {
  std::vector<Slot> best;
  double seconds = 0;
  std::int64_t moves = 0;
  bool stopped = false;
};

// One loaded instance and its current timetable. Not thread-safe: the
// session serialises every call but search(), which touches only the
// immutable instance and may run beside the others.
class Family {
 public:
  Family() = default;
  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;
  Family(Family&&) = delete;
  Family& operator=(Family&&) = delete;
  virtual ~Family() = default;

  virtual const char* name() const = 0;  // "itc" or "proximity"
  virtual std::int32_t examCount() const = 0;
  virtual std::int32_t periodCount() const = 0;
  virtual std::int32_t roomCount() const = 0;  // 0 for the first family
  // Exams are numbered firstExam() to firstExam() + examCount() - 1, as the files write them.
  virtual std::int32_t firstExam() const = 0;
  bool hasExam(std::int64_t exam) const {
    return exam >= firstExam() && exam < std::int64_t{firstExam()} + examCount();
  }
  // Whether the slot is one of the instance's (a period, and a room for the exam track).
  virtual bool fits(const Slot& slot) const = 0;

  // The current timetable, in exam order.
  virtual std::vector<Slot> slots() const = 0;
  virtual Slot slot(std::int32_t exam) const = 0;
  virtual void place(std::int32_t exam, const Slot& slot) = 0;

  // The current cost as the family's reports give it.
  virtual Json cost() const = 0;
  // Whether the current timetable costs less than the one whose cost() was given.
  virtual bool improves(const Json& than) const = 0;
  // The exact change of every move of exam, and for the first family the
  // printed penalty after it: the JSON text of {"exam", "moves"}, written
  // directly, as the exam track's largest instances have 9 000 of them.
  virtual std::string moves(std::int32_t exam) const = 0;
  // Exams, periods and rooms with what the page shows of them.
  virtual Json instance() const = 0;
  // The violations and the costliest exams, top of each.
  virtual Json findings(std::size_t top) const = 0;

  virtual std::string solutionName() const = 0;
  virtual std::string solutionText() const = 0;
  virtual std::string reportPage() const = 0;

  // A search from start with the pins kept, on the calling thread.
  virtual SearchResult search(const std::vector<Slot>& start, const std::vector<PinnedExam>& pins,
                              const SolveRequest& request, const std::atomic<bool>& stop,
                              const std::function<void(const SearchProgress&)>& progress) const = 0;
};

// The multipart fields of an upload: each file's name as uploaded and its bytes.
struct Upload {
  std::string name;
  std::string content;
};

// Reads an exam-track instance and, if given, its solution; without one the
// solver's construction places the exams. Throws ApiError 400 with the
// library's FILE:LINE: message.
std::unique_ptr<Family> loadItc(const Upload& exam, const std::optional<Upload>& solution);
// The same for the first family's three files.
std::unique_ptr<Family> loadProximity(const Upload& exm, const Upload& stu, const Upload& res,
                                      const std::optional<Upload>& solution);

}  // namespace exameval::serve

#pragma once

// The arguments that both families' solve() take, checked by the binding so
// that every error names the argument: the limits, the pins, and the result,
// a timetable or a (timetable, summary) pair.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace exameval::python {

namespace py = pybind11;

// An argument taken as it comes, to be checked by the binding; the tag only
// names its type in the signature that help() shows.
template <class Tag>
struct Loose {
  py::handle object;
};

// What solve returns; the tag names the type in the signature.
template <class Tag>
struct Returned {
  py::object object;
};

struct SecondsTag {
  static constexpr auto name = py::detail::const_name("float | None");
};
struct StepsTag {
  static constexpr auto name = py::detail::const_name("int | None");
};
struct CountTag {
  static constexpr auto name = py::detail::const_name("int");
};
struct FlagTag {
  static constexpr auto name = py::detail::const_name("bool");
};

std::string typeName(py::handle object);

// The limits and the seed, as both libraries' SolveOptions hold them.
struct Limits {
  double seconds = 0;  // <= 0: none
  std::optional<std::int64_t> steps;
  unsigned threads = 0;
  std::uint64_t seed = 1;

  template <class Options>
  void into(Options& options) const {
    options.seconds = seconds;
    options.steps = steps;
    options.threads = threads;
    options.seed = seed;
  }
};

// TypeError or ValueError naming seconds, steps, threads or seed.
Limits limitsOf(const Loose<SecondsTag>& seconds, const Loose<StepsTag>& steps,
                const Loose<CountTag>& threads, const Loose<CountTag>& seed);

// The truth of summary= (TypeError for anything but a bool).
bool flagOf(py::handle value, const char* name);

// TypeError unless progress is None or callable.
void requireCallable(py::handle progress);

// One item of fixed=: an exam number alone, or an exam with its placement
// (`arity` - 1 ints after it). where names the item in messages.
struct PinItem {
  std::string where;
  py::int_ exam;
  std::vector<py::int_> at;  // empty: the exam is kept where start puts it
};

// The items of fixed= (None: none), each an int or a sequence of `arity`
// ints; TypeError naming the item for anything else. form describes the
// tuple in that message, e.g. "(exam, period) pair".
std::vector<PinItem> pinItems(py::handle fixed, std::size_t arity, const char* form);

// value as a number from first to first + count - 1; IndexError
// "WHERE: WHAT VALUE is not among FIRST to LAST" otherwise.
std::int32_t numberAmong(const py::int_& value, std::int32_t first, std::int32_t count,
                         const std::string& where, const char* what);

// Tracks the exams already pinned: ValueError "WHERE: exam E is pinned twice".
class PinnedOnce {
 public:
  explicit PinnedOnce(std::size_t exams) : seen_(exams, false) {}
  void mark(std::int32_t exam, const std::string& where);

 private:
  std::vector<bool> seen_;
};

}  // namespace exameval::python

namespace pybind11::detail {

template <class Tag>
struct type_caster<exameval::python::Loose<Tag>> {
  PYBIND11_TYPE_CASTER(exameval::python::Loose<Tag>, Tag::name);
  bool load(handle source, bool /*convert*/) {
    value.object = source;
    return true;
  }
};

template <class Tag>
struct type_caster<exameval::python::Returned<Tag>> {
  PYBIND11_TYPE_CASTER(exameval::python::Returned<Tag>, Tag::name);
  static bool load(handle /*source*/, bool /*convert*/) { return false; }
  static handle cast(exameval::python::Returned<Tag> result, return_value_policy /*policy*/,
                     handle /*parent*/) {
    return result.object.release();
  }
};

}  // namespace pybind11::detail

// The files, in the layout of the competition's own.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "model.hpp"

namespace itcgen {
namespace {

// Builds instance and solution files as text in memory and writes such a text to disk. Each format
// function fills one Text field by field, closes every line with the caller's eol and moves the
// finished string out at the end. Text holds only a view of eol, so those characters must outlive
// the call. writeFile then stores the bytes unchanged, or throws GenError with status 4.
class Text {
 public:
  explicit Text(std::string_view eol) : eol_(eol) {}
  Text& operator<<(std::string_view s) {
    out_.append(s);
    return *this;
  }
  Text& operator<<(std::uint64_t v) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room. to_chars
    // writes no terminator, hence the append by range.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    out_.append(buffer, end);
    return *this;
  }
  Text& two(std::uint32_t v) {  // a date field: two digits
    // Only the last two digits survive: 7 becomes "07" and 2005 would become "05", which is why
    // the year is written as a plain number.
    const char digits[2] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
    out_.append(digits, 2);
    return *this;
  }
  Text& end() { return *this << eol_; }
  std::string take() { return std::move(out_); }

 private:
  std::string_view eol_;
  std::string out_;
};

void pairs(Text& text, const std::vector<Pair>& list, std::string_view keyword) {
  for (const Pair& p : list) {
    (text << std::uint64_t{p.first} << ", " << keyword << ", " << std::uint64_t{p.second}).end();
  }
}

}  // namespace

std::string formatInstance(const Instance& inst, std::string_view eol) {
  Text text(eol);
  (text << "[Exams:" << std::uint64_t{inst.examCount()} << "]").end();
  for (std::uint32_t e = 0; e < inst.examCount(); ++e) {
    text << std::uint64_t{inst.duration[e]};
    // exam_start needs examCount() + 1 entries, since the takers of exam e end where those of e +
    // 1 begin. An exam without takers gets a line with its duration alone.
    for (std::uint64_t i = inst.exam_start[e]; i < inst.exam_start[e + 1]; ++i) {
      text << ", " << std::uint64_t{inst.student_id[inst.takers[i]]};
    }
    text.end();
  }
  (text << "[Periods:" << std::uint64_t{inst.periods.size()} << "]").end();
  for (const Period& p : inst.periods) {
    text.two(p.day) << ":";
    text.two(p.month) << ":" << std::uint64_t{p.year} << ", " << p.time << ", "
                      << std::uint64_t{p.duration} << ", " << std::uint64_t{p.penalty};
    text.end();
  }
  (text << "[Rooms:" << std::uint64_t{inst.rooms.size()} << "]").end();
  for (const Room& r : inst.rooms) {
    (text << std::uint64_t{r.capacity} << ", " << std::uint64_t{r.penalty}).end();
  }
  (text << "[PeriodHardConstraints]").end();
  pairs(text, inst.coincidences, "EXAM_COINCIDENCE");
  pairs(text, inst.afters, "AFTER");
  pairs(text, inst.exclusions, "EXCLUSION");
  (text << "[RoomHardConstraints]").end();
  for (std::uint32_t e : inst.room_exclusive)
    (text << std::uint64_t{e} << ", ROOM_EXCLUSIVE").end();
  (text << "[InstitutionalWeightings]").end();
  // The real files' spacing, which differs from line to line.
  (text << "TWOINAROW, " << std::uint64_t{inst.two_in_a_row}).end();
  (text << "TWOINADAY, " << std::uint64_t{inst.two_in_a_day}).end();
  (text << "PERIODSPREAD, " << std::uint64_t{inst.period_spread}).end();
  (text << "NONMIXEDDURATIONS," << std::uint64_t{inst.non_mixed}).end();
  (text << "FRONTLOAD," << std::uint64_t{inst.front_largest} << ","
        << std::uint64_t{inst.front_last} << "," << std::uint64_t{inst.front_weight})
      .end();
  return text.take();
}

std::string formatSolution(const Placement& placement, std::string_view eol) {
  Text text(eol);
  // The exam number is implied by the line's position, so no exam may be skipped. room must be at
  // least as long as period.
  for (std::size_t e = 0; e < placement.period.size(); ++e) {
    (text << std::uint64_t{placement.period[e]} << ", " << std::uint64_t{placement.room[e]}).end();
  }
  return text.take();
}

void writeFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the C library from translating line endings on platforms that do so.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Saved at once, because fclose may overwrite errno.
  int code = errno;
  // Buffered bytes may reach the disk only in fclose, so a full disk can first show here. The file
  // is closed whether or not the write succeeded, and an earlier failure keeps its own code.
  if (file != nullptr && std::fclose(file) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    // A partly written file is removed. If fopen failed, whatever stands at the path is left
    // alone.
    if (file != nullptr) std::remove(path.c_str());
    throw GenError("cannot write " + path + ": " + std::strerror(code), 4);
  }
}

}  // namespace itcgen

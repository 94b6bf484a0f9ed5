#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exameval/itc.hpp"
#include "exameval/solve.hpp"

namespace exameval {

// The pins of a --fix file, each with its line, for the messages about them.
template <typename PinType>
struct PinFile {
  std::string name;  // the file as messages name it
  std::vector<PinType> pins;
  std::vector<std::int64_t> lines;  // lines[i] is the line of pins[i]

  std::int64_t lineOf(std::int32_t exam) const {
    for (std::size_t i = 0; i < pins.size(); ++i) {
      if (pins[i].exam == exam) return lines[i];
    }
    return 0;
  }
};

// One pin a line, blank lines skipped: "EXAM PERIOD" (blanks between), or
// "EXAM" alone to keep the exam where start puts it, in a period of the
// timetable; startName names the --start file, nullopt when there is none.
// Exams 1 to examCount(), periods 0 to periodCount() - 1, each exam once.
// Throws InputError (status 2, "NAME:LINE: expected ...").
PinFile<Pin> parsePins(const Instance& instance, std::string_view text, const std::string& name,
                       std::span<const Period> start, const std::optional<std::string>& startName);

// The same for the exam track: "EXAM, PERIOD, ROOM" (blanks around the commas
// or not) or "EXAM" alone, the exams from 0.
PinFile<itc::Pin> parseItcPins(const itc::Instance& instance, std::string_view text,
                               const std::string& name, std::span<const itc::Placement> start,
                               const std::optional<std::string>& startName);

}  // namespace exameval

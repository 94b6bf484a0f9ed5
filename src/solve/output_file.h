#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace exameval {

// Fails at once what would otherwise fail only after the search: an output
// that exists (without force: status 2) or a folder that takes no new file
// (status 4), each with its message on err. nullopt when the search may go on.
std::optional<int> checkOutput(const std::string& path, bool force, std::ostream& err);

// Puts text in place as the file path: whole or not at all, the signals
// deferred until it is done, and without force never over a file, even one that
// appeared during the search (the timetable then stays under its temporary
// name, which the message gives: status 2). Returns the status, 0 once written.
int publish(std::string_view text, const std::string& path, bool force, std::ostream& err);

}  // namespace exameval

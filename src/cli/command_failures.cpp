/*
 * Turns the ways a command can end, by return, exception or failed write, into messages and an
 * exit status.
 */
#include "cli/command_failures.h"

#include <new>

#include "evaluator/errors.h"

namespace exameval {

int runReportingFailures(std::string_view program, std::ostream& out, std::ostream& err,
                         const std::function<int()>& work) {
  try {
    // An exception of a type not caught below passes through to the caller.
    return work();
  } catch (const OpenError& failure) {
    out << failure.what();
    out.flush();
    return failure.status();
  } catch (const InputError& error) {
    err << program << ": " << error.what() << '\n';
    return error.status();
  } catch (const std::bad_alloc&) {
    err << program << ": out of memory\n";
    return kStatusSystemFailure;
  }
}

int finishOutput(std::string_view program, std::ostream& out, std::ostream& err, int status) {
  // A result that never reached its reader must not end as a success.
  if (!out.flush()) {
    err << program << ": cannot write to standard output\n";
    // An earlier failure keeps its own status: malformed input still ends with 2 when the write
    // fails too.
    if (status == kStatusOk) status = kStatusSystemFailure;
  }
  return status;
}

}  // namespace exameval

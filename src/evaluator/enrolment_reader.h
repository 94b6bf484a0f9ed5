#pragma once

#include <optional>

#include "evaluator/input_source.h"
#include "evaluator/parallel.h"
#include "lists/student_roster.h"

namespace exameval {

// Reads file in about `pieces` pieces on as many of the workers into roster
// (replacing what it held) and returns its largest exam number; nullopt,
// with the roster as it was, when a piece fails to read: then only the
// reading in one go tells what the file holds.
std::optional<ExamNumber> readEnrolmentsInPieces(const FileContent& file, Workers& workers,
                                                 unsigned pieces, StudentRoster& roster);

// Reads the whole file into roster (replacing what it held) on the calling
// thread and returns its largest exam number; throws InputError for the first
// malformed pair, naming its line.
ExamNumber readEnrolments(const FileContent& file, StudentRoster& roster);

}  // namespace exameval

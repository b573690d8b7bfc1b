// How the door ends and fails. Every way out unwinds to the program's entry
// with one of these, so the terminal is restored on the way and the whole
// program can run inside a test.
#pragma once

#include <string>

// The exit status the board, or a script around the door, is given: a call
// that ended whichever way (the quiz's end, F8, time up, inactivity, a lost
// carrier or hang-up), a door that could not start for its set-up, and one
// that ended through the error handler's report.
constexpr int kExitCallEnded = 0;
constexpr int kExitSetupFailed = 1;
constexpr int kExitErrorReport = 2;

// The numbers of the door's error table, by name; each stands in the table
// beside the message the error report shows for it (error_message).
namespace errors {
enum Number : int {
  kSyntaxError = 2,
  kReturnWithoutGosub = 3,
  kOutOfData = 4,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDuplicateDefinition = 10,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kStringFormulaTooComplex = 16,
  kNoResume = 19,
  kResumeWithoutError = 20,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kCaseElseExpected = 39,
  kVariableRequired = 40,
  kFieldOverflow = 50,
  kInternalError = 51,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kFieldStatementActive = 56,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kBadRecordLength = 59,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kCommBufferOverflow = 69,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kFeatureUnavailable = 73,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};
}  // namespace errors

// The table's message for a number ("File not found"), nullptr for a number
// the table does not have.
const char* error_message(int number);

// A run-time failure, carrying the number of the door's error table
// (errors::kFileNotFound, errors::kDiskFull, ...). The error handler reports it.
struct RunTimeError {
  int number;
  std::string detail;  // for the developer; not part of the report
  // A set-up failure the handler reports (a drop path without a directory)
  // is still a door that could not start.
  int exit_status = kExitErrorReport;
  // What stood at the path of a file the door would not write into (a
  // symbolic link, a FIFO, another user's file), for the sysop; empty for
  // every other failure.
  std::string refused_because{};
};

// The program ends here (LEAVE, CARRIER, a set-up message, the handler).
struct ProgramEnd {
  int exit_status = kExitCallEnded;
};

// The database editor returned: start the program over from its entry.
struct ProgramRestart {};

// The error number for an errno value met while working on a file.
int error_for_errno(int err, bool directory_missing = false);

[[noreturn]] void throw_errno(int err, const std::string& what);

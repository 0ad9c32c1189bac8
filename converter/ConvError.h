#pragma once
#include <stdexcept>
#include <string>

namespace conv {

// Exit codes of Convert.dll.
enum ExitCode : int {
    ExitDone = 0,
    ExitBadArguments = 1,  // bad word or number, empty page range
    ExitBadInput = 2,      // input missing, not a PDF, damaged
    ExitFailed = 3,        // output cannot be written or conversion failed
    ExitNeedsPassword = 4, // no password or a wrong one on standard input
    ExitTaken = 5,         // an output name that was free at the start was taken meanwhile
};

// Ends the run: main prints "error: <what()>" and exits with exitCode.
struct ConvError : std::runtime_error {
    int exitCode;
    ConvError(int code, const std::string &message) : std::runtime_error(message), exitCode(code) {}
};

} // namespace conv

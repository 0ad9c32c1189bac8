#pragma once

// The converter's exit codes, shared by the converter and every caller. Plain C++: the
// converter includes it without Qt.
namespace core {

enum ConverterExit : int {
    ExitDone = 0,
    ExitBadArguments = 1,  // bad word or number, empty page range
    ExitBadInput = 2,      // input missing, not a PDF, damaged
    ExitFailed = 3,        // output cannot be written or conversion failed
    ExitNeedsPassword = 4, // no password or a wrong one on standard input
    ExitTaken = 5,         // an output name chosen as new was taken meanwhile; nothing written
};

} // namespace core

#pragma once
#include <stdexcept>
#include <string>

#include "core/ConverterExit.h"

namespace conv {

// Exit codes of Convert.dll.
using enum core::ConverterExit;

// Ends the run: main prints "error: <what()>" and exits with exitCode.
struct ConvError : std::runtime_error {
    int exitCode;
    ConvError(int code, const std::string &message) : std::runtime_error(message), exitCode(code) {}
};

} // namespace conv

#pragma once
#include <string>

namespace conv {

// A value for one line of stderr: line breaks and other control characters shown escaped
// ("\n", "\r", "\x1b"), so that every message stays one line.
std::string escapeLineBreaks(const std::string &text);

// "error: <message>" on stderr, escaped.
void printError(const std::string &message);

} // namespace conv

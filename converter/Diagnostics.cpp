/*
 * Prints an error as exactly one line on standard error by escaping line breaks and other control
 * characters in the message.
 */
#include "Diagnostics.h"

#include <cstdio>

namespace conv {

std::string escapeLineBreaks(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be escaped as
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

void printError(const std::string &message)
{
    std::fprintf(stderr, "error: %s\n", escapeLineBreaks(message).c_str());
    std::fflush(stderr);
}

} // namespace conv

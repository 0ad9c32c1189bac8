/*
 * Prints a conversion's warnings on stderr and its progress on stdout, one flushed line at a time,
 * so a program reading the pipes sees each at once. The counters are mutable and changed from
 * const methods without a lock, so calls must not overlap between threads. The destructor reports
 * what warn() held back.
 */
#include "Session.h"

#include <cstdio>

#include "Diagnostics.h"

namespace conv {
namespace {
// A document with thousands of broken pages must not bury the error line.
constexpr int kShownWarnings = 20;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
} // namespace

Session::~Session()
{
    if (warnings > kShownWarnings) {
        std::fprintf(stderr, "warning: %d more warnings not shown\n", warnings - kShownWarnings);
        std::fflush(stderr);
    }
}

void Session::warn(int pageNumber, const std::string &message) const
{
    // Counted before the test: after 23 warnings, 20 are printed and the destructor reports 3.
    if (++warnings > kShownWarnings)
        return;
    if (pageNumber > 0)
        std::fprintf(stderr, "warning: page %d: %s\n", pageNumber, escapeLineBreaks(message).c_str());
    else
        std::fprintf(stderr, "warning: %s\n", escapeLineBreaks(message).c_str());
    std::fflush(stderr);
}

void Session::pageDone() const
{
    ++pagesDone;
    const auto now = std::chrono::steady_clock::now();
    if (pagesDone < pages.size() && now - lastProgress < kProgressInterval)
        return;
    lastProgress = now;
    std::fprintf(stdout, "progress: %zu/%zu\n", pagesDone, pages.size());
    std::fflush(stdout);
}

void Session::recognizing(size_t position) const
{
    std::fprintf(stdout, "recognizing: %zu/%zu\n", position, pages.size());
    std::fflush(stdout);
}

} // namespace conv

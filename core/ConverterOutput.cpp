/*
 * Walks one index over the line: the prefix picks the kind, Number reads each side of the slash
 * and leaves the index at the first byte it did not take. The line passes only if that index ends
 * exactly at its end.
 */
#include "ConverterOutput.h"

#include <limits>

namespace core {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decimal digits at `at`, moved past them; nothing when there are none or too many.
std::optional<int> Number(QByteArrayView text, qsizetype &at)
{
    qint64 value = 0;
    const qsizetype start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        // Tested after each digit, so the 64-bit value stops just past the int range and cannot
        // overflow itself: 2147483648 gives nothing.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
        ++at;
    }
    if (at == start)
        return std::nullopt;
    return int(value);
}

} // namespace

std::optional<PageProgress> ParseProgressLine(QByteArrayView line)
{
    constexpr QByteArrayView progress("progress:");
    constexpr QByteArrayView recognizing("recognizing:");
    const bool recognition = line.startsWith(recognizing);
    if (!recognition && !line.startsWith(progress))
        return std::nullopt;
    qsizetype at = recognition ? recognizing.size() : progress.size();
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    const std::optional<int> done = Number(line, at);
    if (!done || at >= line.size() || line[at] != '/')
        return std::nullopt;
    ++at;
    const std::optional<int> total = Number(line, at);
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (!total || at != line.size() || *total == 0 || *done > *total)
        return std::nullopt;
    // A page being recognised counts from 1, so "recognizing: 0/5" gives nothing while "progress:
    // 0/5" is a valid start.
    if (recognition && *done == 0)
        return std::nullopt;
    return PageProgress{*done, *total, recognition};
}

} // namespace core

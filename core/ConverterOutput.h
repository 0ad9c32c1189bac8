#pragma once
#include <QByteArrayView>
#include <optional>

namespace core {

// "progress: N/M" from the converter's standard output: N pages of the range done, M in the
// range. Anything else, or numbers that do not make sense (M of 0, N past M), gives nothing.
struct PageProgress {
    int done = 0;
    int total = 0;
    bool operator==(const PageProgress &) const = default;
};
std::optional<PageProgress> ParseProgressLine(QByteArrayView line);

} // namespace core

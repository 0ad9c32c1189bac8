#pragma once
#include <QByteArrayView>
#include <optional>

namespace core {

// "progress: N/M" from the converter's standard output: N pages of the range done, M in the
// range; or "recognizing: N/M": the text of page N of the range is being recognised. Anything
// else, or numbers that do not make sense (M of 0, N past M), gives nothing.
struct PageProgress {
    int done = 0;  // or the page being recognised
    int total = 0;
    bool recognizing = false;
    bool operator==(const PageProgress &) const = default;
};
std::optional<PageProgress> ParseProgressLine(QByteArrayView line);

} // namespace core

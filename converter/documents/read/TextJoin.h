#pragma once
#include <cstddef>
#include <string>

// Lines of text joined the way a reader would join them: in paragraphs and in wrapped table cells.
namespace conv::doc {

// Appends `next` (a following line's text) to `text` the way a reader would: an end-of-line
// hyphen splitting a word is removed, a soft hyphen always, otherwise a single blank joins them.
// Returns the number of bytes removed from the end of `text` (0 or the hyphen's length) and
// whether a blank was added, so that styled runs can be joined the same way.
struct Join {
    size_t dropTail = 0;
    bool addSpace = false;
};
Join joinLines(const std::string &text, const std::string &next);

} // namespace conv::doc

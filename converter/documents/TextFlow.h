#pragma once
#include "GridTable.h"
#include "PageModel.h"

#include <string>
#include <vector>

// Reflowing a page's text: the lines of a block joined into paragraphs, in reading order, with
// headings told apart from body text by their size. Used by the Word and HTML writers.
namespace conv::doc {

struct Run {
    TextStyle style;
    std::string text; // UTF-8
};

struct Paragraph {
    std::vector<Run> runs;
    Rect bbox;
    int headingLevel = 0; // 1 to 3; 0 for body text
    float size = 0;       // dominant font size
    bool rtl = false;     // reads right to left
};

struct FlowItem {
    enum Kind { Text, Picture, Table } kind = Text;
    Paragraph paragraph;           // Text
    const Block *picture = nullptr; // Picture
    GridTable table;               // Table
    Rect bbox;
};

// Appends `next` (a following line's text) to `text` the way a reader would: an end-of-line
// hyphen splitting a word is removed, a soft hyphen always, otherwise a single blank joins them.
// Returns the number of bytes removed from the end of `text` (0 or the hyphen's length) and
// whether a blank was added, so that styled runs can be joined the same way.
struct Join {
    size_t dropTail = 0;
    bool addSpace = false;
};
Join joinLines(const std::string &text, const std::string &next);

// 1 to 3 for text clearly larger than the body size, else 0.
int headingLevel(float size, float bodySize, size_t textLength);

// The paragraphs, tables and pictures of a page, in reading order; a table stands where its
// first line would.
std::vector<FlowItem> flowPage(const Page &page, float bodySize);

} // namespace conv::doc

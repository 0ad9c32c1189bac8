#pragma once
#include "tables/GridTable.h"
#include "read/PageModel.h"

#include <string>
#include <vector>

// Reflowing a page's text: the lines of a block joined into paragraphs, in reading order, with
// headings told apart from body text by their size. Used by the Word and HTML writers.
namespace conv::doc {

struct Run {
    TextStyle style;
    std::string text; // UTF-8
};

enum class Align { Left, Centre, Right, Justify };
enum class ListKind { None, Bullet, Number };

struct Paragraph {
    std::vector<Run> runs;
    Rect bbox;
    int headingLevel = 0; // 1 to 3; 0 for body text
    float size = 0;       // dominant font size
    bool rtl = false;     // reads right to left
    Align align = Align::Left;
    ListKind list = ListKind::None; // a list item, its marker taken off the text
    int number = 0;                 // ListKind::Number: the item's number
    std::string marker;             // the list marker as the PDF shows it ("•", "2)")
    std::vector<Rect> lines;        // the boxes of its visual lines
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

// How a paragraph's lines sit in their column (`column`: the text block, or for a single line
// the page's content): edges and centres that line up within a tolerance of `size`-related
// points. Three lines at least for justified text, whose last line may end short.
Align alignmentOf(const std::vector<Rect> &lines, const Rect &column, float size);

// Takes a bullet ("•", "-", ...) or a number ("1.", "2)") followed by a blank or a tab off the
// start of the paragraph and marks it as a list item.
void detectListItem(Paragraph &p);

// The paragraphs, tables and pictures of a page, in reading order; a table stands where its
// first line would.
std::vector<FlowItem> flowPage(const Page &page, float bodySize);

} // namespace conv::doc

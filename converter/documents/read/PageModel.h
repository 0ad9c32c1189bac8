#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the document modes know about a page: plain data taken from MuPDF's structured text, so
// that layout decisions (paragraphs, tables) can be tested without a PDF.
namespace conv::doc {

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void unite(const Rect &r);
};

struct TextStyle {
    std::string family; // font family: subset prefix and style suffix removed
    bool bold = false;
    bool italic = false;
    bool serif = false;
    bool mono = false;
    bool symbol = false; // a font of symbols or dingbats, not of letters
    float size = 0;     // points
    uint32_t color = 0; // 0xRRGGBB
    std::string link;   // the web or mail address the text links to, or ""
    bool underline = false; // a thin rule under the text
    bool strike = false;    // a thin rule through the text
    float rise = 0;         // points above the line's baseline: a superscript (below: a subscript)
    bool operator==(const TextStyle &) const = default;
};

struct Glyph {
    char32_t c = 0;
    float x0 = 0, x1 = 0; // horizontal extent on the line
    float fit = 0;        // "Exact": its width in the document's family (points), 0 when unknown
};

struct Span {
    TextStyle style;
    std::vector<Glyph> glyphs;
};

struct Line {
    Rect bbox;
    float baseline = 0;
    std::vector<Span> spans;
    bool bidi = false; // holds right-to-left text: glyphs in logical order, not left to right
    bool rtl = false;  // reads right to left
};

struct TextBlock {
    Rect bbox;
    std::vector<Line> lines;
};

enum class ImageKind { Png, Jpeg };

struct Image {
    ImageKind kind = ImageKind::Png;
    std::string data; // the encoded file
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool hasAlpha = false; // a PNG with transparent pixels
};

struct Block {
    enum Kind { Text, Picture } kind = Text;
    Rect bbox;
    TextBlock text; // Text
    Image image;    // Picture
};

// Drawn, not written: a ruling line (a box thin in one direction) or a filled area.
struct Shape {
    Rect box;
    uint32_t color = 0;  // 0xRRGGBB
    bool stroke = false; // "Exact": a line along the box's long side, as wide as its short side
    bool horizontal() const { return box.width() >= box.height(); }
};

struct Page {
    int number = 0; // 1-based
    float width = 0, height = 0;
    std::vector<Block> blocks;
    std::vector<Shape> rules; // lines and thin bars: table rules
    std::vector<Shape> fills; // larger filled rectangles that are not white: cell shading
    // "Exact": everything the page draws but its text, as one picture covering backgroundBox,
    // or no data when the page draws no shapes.
    Image background;
    Rect backgroundBox;
    // "Exact": the rules, boxes and bars drawn as the reader's own shapes over that picture, in
    // the order the page paints them.
    std::vector<Shape> shapes;
};

// Text helpers shared by the writers.
void appendUtf8Beyond(std::string &out, char32_t c); // c beyond ASCII
inline void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else
        appendUtf8Beyond(out, c);
}
std::u32string decodeUtf8(std::string_view text); // invalid bytes become U+FFFD
bool isAscii(std::string_view text);              // every byte below 0x80: its own character
std::u16string toUtf16(std::string_view text);
std::string lineText(const Line &line);
std::string spanText(const Span &span);
// Puts a blank between a digit and its neighbour on the line where the page shows them apart
// (further than the line's own letter spacing by a tenth of an em) but no blank was drawn:
// separately placed text items, such as numbers in columns set close, would otherwise read as
// one ("3,533,692" beside "1 year"). The blank spans the gap, as MuPDF's own do.
void separateItems(Line &line);
// The middle of the values (the upper of the two middle ones), 0 when there are none.
float median(std::vector<float> values);
// The font size carrying most characters of the line (or page); 0 when there is no text.
float dominantSize(const Line &line);
float dominantSize(const Page &page);
// The part of the page holding content, or an empty rectangle.
Rect contentBox(const Page &page);
// Inserts a picture before the first block that starts below its top (blocks are in reading
// order).
void insertByPosition(std::vector<Block> &blocks, Block picture);

} // namespace conv::doc

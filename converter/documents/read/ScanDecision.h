#pragma once
#include <cstddef>

// Which pages are scans: the rule that sends a page to text recognition, or lays a scan with
// its own invisible text layer out like a recognised one.
namespace conv::doc {

struct PageFacts {
    size_t characters = 0;         // of the page's text
    size_t unmappedCharacters = 0; // glyphs without a Unicode mapping (read as U+FFFD)
    size_t invisibleCharacters = 0; // drawn in text render mode 3 (a scanner's text layer)
    float imageCover = 0;          // share of the page that images cover (0-1)
};

enum class PageSource {
    Text,           // text as the PDF holds it; no scan to speak of
    Scan,           // no usable text over an image of the page: to be recognised
    InvisibleLayer, // a scan with a hidden text layer: that layer's words, never recognised
};

PageSource classifyPage(const PageFacts &facts);

} // namespace conv::doc

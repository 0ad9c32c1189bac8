#pragma once
#include <string>
#include <string_view>

// What kind of typeface a PDF font is, and which widely installed, metric-compatible family a
// document should name for it, so that a reader without the PDF's font lays the text out in
// (nearly) the same width.
namespace conv::doc {

enum class FontClass { Sans, Serif, Mono, Symbol };

// From the font's name first (PDF producers often set the flags wrongly), then the flags the
// font carries; sans-serif when neither says anything.
FontClass classifyFont(std::string_view pdfName, bool serifFlag, bool monoFlag);

struct FontChoice {
    std::string family;      // the family to name in the document
    std::string alternative; // a second choice for readers without it ("" when none)
};
// `family` is the PDF font's family (fontFamily()).
FontChoice documentFont(const std::string &family, FontClass cls);

// The ascent (in ems) a reader lays out a line of `family` (a documentFont() family) with: its
// first baseline lies this far below the top of the line.
float documentAscent(const std::string &family);

} // namespace conv::doc

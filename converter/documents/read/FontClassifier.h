#pragma once
#include "PageModel.h"

#include <string>
#include <string_view>

// What kind of typeface a PDF font is, and which family a document should name for it: one every
// reader has or maps to a metric-compatible one, of the same class, so that a reader without the
// PDF's font lays the text out in the same kind of letters and (nearly) the same width.
namespace conv::doc {

enum class FontClass { Sans, Serif, Mono, Symbol };

// From the font's name first (PDF producers often set the flags wrongly), then the flags the
// font carries; sans-serif when neither says anything.
FontClass classifyFont(std::string_view pdfName, bool serifFlag, bool monoFlag);
// The class a style's font was given.
FontClass fontClass(const TextStyle &style);

// Bold and italic as a font's name says them, however it writes them: "Arial-BoldMT",
// "NimbusRomNo9L-MediItal", "MinionPro-SemiboldIt", TeX's "CMBX10" and "CMTI10".
struct NamedStyle {
    bool bold = false;
    bool italic = false;
};
NamedStyle namedStyle(std::string_view pdfName);

struct FontChoice {
    std::string family;      // the family to name in the document
    std::string alternative; // its metric-compatible stand-in ("" when none)
};
// `family` is the PDF font's family (fontFamily()); a symbol font keeps its own name.
FontChoice documentFont(const std::string &family, FontClass cls);

// The ascent (in ems) a reader lays out a line of `family` (a documentFont() family) with: its
// first baseline lies this far below the top of the line.
float documentAscent(const std::string &family);

} // namespace conv::doc

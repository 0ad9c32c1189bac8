#pragma once
#include <QString>

#include <string>
#include <vector>

// PDFs for what the documents show beyond plain text: images of every kind, right-to-left
// lines, links.
namespace docfix {

// One page (612 x 792) with the line "Text beside the image." and one image XObject (object 6:
// `imageDict` without /Type, /Subtype and /Length, and its raw samples) drawn at 72,500 as 200 x
// 100 points. `extra` are further objects (7, 8, ...) the image may refer to, each a dictionary
// and, when the second string is not empty, its stream data.
struct PdfObject {
    std::string dict;
    std::string stream; // empty: a plain dictionary
};
void writeImagePage(const QString &path, const std::string &imageDict, const std::string &samples,
                    const std::vector<PdfObject> &extra = {});

// Right-to-left text drawn the way PDF producers draw it: glyphs of DejaVu Sans (embedded, with
// a ToUnicode map) in visual order, left to right, each line ending at x = 540.
//  "שלום עולם 2024" (Hebrew, 20 pt) at y 700, and
//  "مرحبا بكم" (Arabic in presentation forms, 20 pt) at y 650,
// then "Left to right line." in Helvetica at x 72, y 600.
void writeRightToLeft(const QString &path);
extern const char *const hebrewLine;  // logical order, as a reader expects it
extern const char *const arabicLine;  // logical order, base letters

// The raw objects of a one-page PDF whose page (object 3) has `annots` as its /Annots array
// and `content` as its content stream (object 4), with /F1 Helvetica (object 5) in its
// resources. `extra` become objects 6, 7, ...
std::string pagePdf(const std::string &content, const std::string &annots,
                    const std::vector<PdfObject> &extra = {});

// A one-page PDF (612 x 792) of `content` with the fonts F1 Helvetica, F2 a font of two-byte
// glyph numbers with no Unicode mapping (drawn in a substitute: <0024> shows a letter), F3
// ZapfDingbats, and F4, F5, ... the `fonts` given: TrueType fonts of that name and descriptor
// flags, not embedded.
struct NamedFont {
    std::string name;
    int flags = 32;
};
std::string fontsPdf(const std::string &content, const std::vector<NamedFont> &fonts = {});

// One line of Helvetica at 72,700: "Plain " "Heavy" (made bold by an outline, render mode 2)
// " text" "12" (7 pt, raised by 4 pt) and, after a gap that is no blank of the PDF's, "after".
void writeStyledLine(const QString &path);

// Plain paths and others on one page (612 x 792; page coordinates below are y down): the title
// "Rules and boxes" (Helvetica 12 at 72,720); a 0.5 pt rule from 72,92 to 540,92; a 0.8 pt
// box 72,112 to 272,152; a grey (0.5) bar 72,291 to 372,292; a red (0.9 0.1 0.1) area 72,362
// to 172,392; a 0.75 pt rule down from 56.7,204.7 to 56.7,384.75 (a length and place where
// LibreOffice turns a line of no width a quarter). Beside them what must stay pixels: a stroked circle around 400,192 (30 pt radius)
// and a 1 pt rule at y 312 from 290 to 410 clipped by a triangle.
void writeRulesPage(const QString &path);

} // namespace docfix

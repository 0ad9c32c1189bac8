#pragma once
#include "ImageEncoder.h"
#include "PageModel.h"
#include "Session.h"

#include <optional>
#include <string>

namespace conv::doc {

struct ReadOptions {
    bool images = false;
    ImagePolicy imagePolicy;
    // "Exact": the page's drawings and images as one picture (Page::background) when it draws
    // shapes; its images are then not blocks of their own.
    bool background = false;
    // Vector figures as picture blocks in reading position (with `images`).
    bool figures = false;
    // Underline and strike-through from thin rules under or through the text.
    bool textRules = false;
    // "Exact": each glyph's width in the document's family (Glyph::fit).
    bool fitLines = false;
};

// The page model of one page (pageIndex 0-based) from MuPDF's structured text, within the
// session's page budget. A page that cannot be read gives nothing, and an image or a drawing that
// cannot be drawn is left out; both with a warning.
std::optional<Page> readPage(Session &session, int pageIndex, const ReadOptions &options);

// The family of a PDF font name: "ABCDEF+Helvetica-BoldOblique" -> "Helvetica",
// "TimesNewRomanPS-ItalicMT" -> "Times New Roman".
std::string fontFamily(const std::string &pdfFontName);

} // namespace conv::doc

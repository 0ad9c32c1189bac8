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
};

// The page model of one page (pageIndex 0-based) from MuPDF's structured text, within the
// session's page budget. A page that cannot be read gives nothing, and an image that cannot be
// decoded is left out; both with a warning.
std::optional<Page> readPage(Session &session, int pageIndex, const ReadOptions &options);

// The family of a PDF font name: "ABCDEF+Helvetica-BoldOblique" -> "Helvetica",
// "TimesNewRomanPS-ItalicMT" -> "Times New Roman".
std::string fontFamily(const std::string &pdfFontName);

} // namespace conv::doc

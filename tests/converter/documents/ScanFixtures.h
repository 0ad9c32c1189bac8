#pragma once
#include "PdfFixtures.h"

#include <QString>
#include <vector>

// Scans made in the test: text pages drawn by MuPDF into an image, worn as a scanner and an
// old page wear them, and put back into a PDF as image-only pages.
namespace scanfix {

struct ScanLook {
    int dpi = 300;
    double degrees = 0;    // turned clockwise by this (1: a page laid in askew; 90, 180: on its side)
    bool worn = false;     // blurred, speckled, unevenly lit
    bool hiddenText = false; // the page's text kept under the scan in render mode 3, as scanners' software writes it
    bool dusty = false;    // black and white specks all over (ImageMagick's impulse noise)
};

// Writes a PDF of the pages as scans. Throws std::runtime_error.
void writeScan(const QString &path, const std::vector<fixtures::Page> &pages, const ScanLook &look);

// A page of plain text: a heading and paragraphs of ordinary English words (listed by letterWords()),
// 12 pt Helvetica.
fixtures::Page letterPage();
QStringList letterWords();

// A list of tables as a book prints it: a black title bar with white letters, then numbered
// entries, each with a dot leader to its page number. contentsWords() lists the words.
fixtures::Page contentsPage();
QStringList contentsWords();

// A page with a ruled table of 4 rows and 3 columns (header Item / Quantity / Price; rows
// Apples 1250 3.50, Pears 80 12.25, Cherries 7 1024.75), 14 pt text.
fixtures::Page ruledTablePage();

} // namespace scanfix

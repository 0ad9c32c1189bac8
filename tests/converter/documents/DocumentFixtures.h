#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

// The known document the document-mode tests convert, and readers for what comes out.
namespace docfix {

// Three pages (612 x 792):
//  1: heading "Quarterly Report" (24 pt bold); a paragraph of four lines whose third line ends
//     in "con-" (hyphenated); a line with "bold" and "italic" words; a line with non-ASCII
//     letters and the characters & < >; a table (bold header Item / Quantity / Price, rows
//     Apples 1,250 3.50 / Pears 80 12.25 / Bananas - 0.99 / Cherries 7 1,024.75); a paragraph
//     that starts at the bottom and goes on overleaf.
//  2: the rest of that paragraph, heading "Second Section" (18 pt), Times text, the image.
//  3: "Third page text." and a table in decimal-comma notation (Total 1.234,50 / Rate 12,5).
void writeReport(const QString &path);

// One page with two tables between paragraphs ("Stations and their counts follow." above,
// "Figures are rounded." below):
//  ruled (thin filled bars and stroked lines, the header shaded light blue):
//      Station (spans 2 rows) | Counts (spans 2 columns)
//                             | Spring | Autumn
//      Harbour                | 1,505  | 2,250.50
//      Server closets         | 12     | (300)
//  unruled, its columns about two thirds of an em apart, so close that one line of MuPDF's
//  structured text runs over them:
//      Gas | Amount | Share | Total
//      Carbon dioxide (CO2) | 100 million | - | -
//      Methane | 25 | 3.5 | 1,200
//      Nitrous oxide | 7 | 0.8 | 310
void writeTables(const QString &path);
// A one-page PDF with readable text and an image that cannot be decoded under a memory cap of
// 256 MB (PDFBATCH_MEMORY_MB): 16000 x 16000 RGB pixels from a broken JPEG stream.
void writeBrokenImage(const QString &path);

// A PDF whose only page cannot be loaded.
void writeUnreadablePage(const QString &path);

// --- RTF read back ---
struct RtfRun {
    QString text;
    bool bold = false;
    bool italic = false;
    int halfPoints = 24;
    int up = 0; // raised by (half points), lowered when negative
};
struct RtfParagraph {
    QString text;
    QList<RtfRun> runs;
    QStringList controls; // paragraph properties seen after \pard ("outlinelevel0", "posx1440")
    bool inTable = false; // a table row: its cells' text with tabs between
    bool hasControl(const QString &word) const;
};
struct RtfPicture {
    QString blip;        // "pngblip" or "jpegblip"
    int widthGoal = 0;   // twips
    int heightGoal = 0;
    QByteArray data;     // decoded from hex
};
// A table row: its cells' text and the row's cell definitions ("clvmgf", "clbrdrt", "cellx2000").
struct RtfTableRow {
    QStringList cells;
    QStringList controls;
    QList<int> cellx() const; // the cells' right edges, in order
};
struct RtfDocument {
    bool valid = false;  // braces balanced, starts with {\rtf1
    QList<RtfParagraph> paragraphs;
    QList<RtfTableRow> rows; // table rows (\trowd ... \cell ... \row), also as paragraphs
    QList<RtfPicture> pictures;
    QStringList headerControls; // control words outside any paragraph text (paperw12240, sect...)
    int sections = 1;
    QStringList fonts;
    QString allText() const;  // paragraphs joined with "\n"
};
RtfDocument parseRtf(const QByteArray &rtf);

// A shape of an RTF file (`\\shp`): its box on the page (points), shape type (1 rectangle, 20
// line, 75 picture) and the fill and line colours (0xRRGGBB, -1 without) and line width (points).
struct RtfShape {
    QRectF box;
    int type = 0;
    int fill = -1;
    int line = -1;
    double lineWidth = 0;
    bool behindText = false;
};
QList<RtfShape> rtfShapes(const QByteArray &rtf);

// --- .xls read back by xlrd ---
struct XlsCell {
    int row = 0, column = 0;
    bool isNumber = false;
    double number = 0;
    QString text;
    bool bold = false;
};
struct XlsMerged {
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0; // inclusive
    bool operator==(const XlsMerged &) const = default;
};
struct XlsSheet {
    QString name;
    QList<XlsCell> cells;
    QList<XlsMerged> merged;
    QMap<int, double> columnWidths; // in characters, where the file sets them
    const XlsCell *find(const QString &text) const;
    const XlsCell *at(int row, int column) const;
};
// Empty with `error` set when xlrd cannot read the file.
QList<XlsSheet> readXls(const QString &path, QString *error);
bool haveXlrd();

// --- HTML ---
QString htmlUnescape(QString s);
QString htmlText(const QString &html); // tags removed, entities resolved, blanks collapsed

// True when `words` occur in `text` in this order.
bool inOrder(const QString &text, const QStringList &words);

} // namespace docfix

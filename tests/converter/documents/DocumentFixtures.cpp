/*
 * Supplies both ends of a document test: PDFs with known content, and readers that turn the
 * converter's RTF, XLS and HTML output into values a test can compare. The PDF writers collect
 * content-stream text and pass it on as pages or, for damaged files, as raw objects. parseRtf
 * walks the RTF once with a stack of group states, while rtfShapes searches the same bytes
 * separately for drawing shapes. readXls leaves the decoding to a Python process with xlrd and
 * reads its JSON, so haveXlrd should be asked first. The HTML helpers reduce a page to plain text,
 * which inOrder can then search.
 */
#include "DocumentFixtures.h"

#include "PdfFixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cctype>
#include <stdexcept>

namespace docfix {

namespace {

// Puts x last with the common left margin as its default, so that most calls name just the height.
std::string line(const char *font, double size, double y, const std::string &text, double x = 72)
{
    return fixtures::text(font, size, x, y, text);
}

} // namespace

void writeReport(const QString &path)
{
    using fixtures::Page;
    Page p1;
    // Lines of a paragraph are 14 pt apart (680, 666, 652, 638) and the next text starts 32 pt
    // lower. The word split as "con-" and "tinues" tests that joining lines also removes the
    // hyphen.
    p1.content = line("F2", 24, 720, "Quarterly Report");
    p1.content += line("F1", 11, 680, "The first paragraph explains the results of the quarter in");
    p1.content += line("F1", 11, 666, "some detail and runs over several lines, so that it has to be");
    p1.content += line("F1", 11, 652, "joined back into one paragraph by the converter; the word con-");
    p1.content += line("F1", 11, 638, "tinues on the next line.");
    // One text object with font changes inside it, so each piece continues where the previous one
    // ended and no x position has to be worked out.
    p1.content += "BT /F1 11 Tf 72 606 Td (Some words are ) Tj /F2 11 Tf (bold) Tj /F1 11 Tf "
                  "( and some are ) Tj /F3 11 Tf (italic) Tj /F1 11 Tf (.) Tj ET\n";
    // The text is UTF-8 written as byte escapes, each followed by a letter that is no hex digit
    // and so ends the escape. The & and <> are characters that HTML output has to escape.
    p1.content += line("F1", 11, 592, "Prices in Z\xC3\xBCrich & Gen\xC3\xA8ve are <rising> today.");
    const double cols[3] = {72, 250, 400};
    const char *table[5][3] = {{"Item", "Quantity", "Price"},
                               {"Apples", "1,250", "3.50"},
                               {"Pears", "80", "12.25"},
                               {"Bananas", "", "0.99"},
                               {"Cherries", "7", "1,024.75"}};
    // Rows start at y 540 and step down by 18, with the header in bold. An empty cell draws
    // nothing, so the Bananas row at 486 has text at x 72 and 400 and a gap between them.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            if (*table[r][c])
                p1.content += line(r == 0 ? "F2" : "F1", 11, 540 - 18 * r, table[r][c], cols[c]);
    // This paragraph breaks off at the foot of the page and goes on at the top of the next one, to
    // test joining across pages.
    p1.content += line("F1", 11, 110, "This closing paragraph starts near the end of the first page and");
    p1.content += line("F1", 11, 96, "then it");

    Page p2;
    // Without this the page has no /Im1 in its resources for the image call below to draw. The
    // size 128 x 96 doubles the image's 64 x 48 and keeps its proportions.
    p2.withImage = true;
    p2.content = line("F1", 11, 720, "continues on the second page without any break.");
    p2.content += line("F2", 18, 680, "Second Section");
    p2.content += line("F4", 11, 650, "Times text on the second page belongs to the second section");
    p2.content += line("F4", 11, 636, "and ends here.");
    p2.content += fixtures::image(72, 450, 128, 96);

    Page p3;
    p3.content = line("F1", 11, 720, "Third page text.");
    // These numbers use a dot for thousands and a comma for decimals, the reverse of the table on
    // the first page.
    p3.content += line("F1", 11, 690, "Total", 72) + line("F1", 11, 690, "1.234,50", 250);
    p3.content += line("F1", 11, 672, "Rate", 72) + line("F1", 11, 672, "12,5", 250);

    fixtures::writePdf(path.toStdString(), {p1, p2, p3});
}

void writeTables(const QString &path)
{
    fixtures::Page page;
    // A reference, so everything appended to c lands in the page.
    std::string &c = page.content;
    c += line("F1", 10, 740, "Stations and their counts follow.");
    // Ruled: columns at 72, 200, 300, 400; rows from 700 down to 620 in steps of 20.
    c += fixtures::filledRect(200, 680, 200, 20, 0.8, 0.85, 0.9);
    // The shading follows the merged cells: one header strip over both count columns, and one
    // block two rows high (660 to 700) behind "Station".
    c += fixtures::filledRect(72, 660, 128, 40, 0.8, 0.85, 0.9);
    // Horizontal rules are filled rectangles 0.6 high, lowered by 0.3 to be centred on y, while
    // the vertical ones below are stroked paths. The height 680 is left out here because that rule
    // does not cross the first column.
    for (double y : {700.0, 660.0, 640.0, 620.0})
        c += "72 " + std::to_string(y - 0.3) + " 328 0.6 re f\n";
    c += "200 679.7 200 0.6 re f\n"; // under "Counts" only: "Station" spans both rows
    c += "0.5 w 72 620 m 72 700 l S 200 620 m 200 700 l S 400 620 m 400 700 l S\n";
    c += "300 620 m 300 680 l S\n"; // not beside "Counts", which spans two columns
    // "Station" sits at 676, about the middle of its two rows, and not on the line of either
    // "Counts" or the season names.
    c += line("F2", 10, 676, "Station", 76) + line("F2", 10, 686, "Counts", 230);
    c += line("F1", 10, 666, "Spring", 204) + line("F1", 10, 666, "Autumn", 304);
    c += line("F1", 10, 646, "Harbour", 76) + line("F1", 10, 646, "1,505", 204)
         + line("F1", 10, 646, "2,250.50", 304);
    c += line("F1", 10, 626, "Server closets", 76) + line("F1", 10, 626, "12", 204)
         + line("F1", 10, 626, "(300)", 304);
    // Unruled, in one text object per row so that the row is one line of text.
    const char *rows[4][4] = {{"Gas", "Amount", "Share", "Total"},
                              {"Carbon dioxide (CO2)", "100 million", "-", "-"},
                              {"Methane", "25", "3.5", "1,200"},
                              {"Nitrous oxide", "7", "0.8", "310"}};
    const double xs[4] = {72, 176, 260, 320};
    for (int r = 0; r < 4; ++r) {
        // Tm sets an absolute position, so columns do not depend on the width of the text before
        // them. The rows lie at y 560, 546, 532 and 518. Cell text goes into the PDF string
        // unescaped, which works for "(CO2)" because its parentheses are balanced.
        c += "BT /F1 10 Tf";
        for (int k = 0; k < 4; ++k)
            c += " 1 0 0 1 " + std::to_string(xs[k]) + " " + std::to_string(560 - 14 * r) + " Tm ("
                 + rows[r][k] + ") Tj";
        c += " ET\n";
    }
    c += line("F1", 10, 480, "Figures are rounded.");
    fixtures::writePdf(path.toStdString(), {page});
}

void writeBrokenImage(const QString &path)
{
    const std::string content = "BT /F1 12 Tf 72 700 Td (Text beside a broken image.) Tj ET\n"
                                "q 100 0 0 80 72 500 cm /Im1 Do Q\n";
    // The data opens like a JPEG and then turns into plain text, so it fails in the decoder and
    // not at a first look at the type. The dictionary claims 16000 x 16000 RGB pixels, which would
    // be 768,000,000 bytes decoded.
    fixtures::writeFile(path.toStdString(),
        fixtures::rawPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
            fixtures::streamObject(content),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            fixtures::streamObject("\xFF\xD8\xFF\xE0 this is not a JPEG at all",
                                   "/Type /XObject /Subtype /Image /Width 16000 /Height 16000 "
                                   "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode"),
        }));
}

void writeUnreadablePage(const QString &path)
{
    // The counts promise one page, but following /Kids from object 3 leads back to object 3 and no
    // /Page object exists.
    fixtures::writeFile(path.toStdString(),
        fixtures::rawPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", // a page tree that contains itself
        }));
}

// ---------------------------------------------------------------- RTF

bool RtfParagraph::hasControl(const QString &word) const
{
    // Controls are stored with their number attached, so the match is on the whole text: "li720"
    // is found, "li" alone is not.
    return controls.contains(word);
}

QString RtfDocument::allText() const
{
    // A table row counts as one paragraph here, its cells joined by tabs, because parseRtf adds it
    // to the list that way.
    QStringList texts;
    for (const RtfParagraph &p : paragraphs)
        texts << p.text;
    return texts.join('\n');
}

QList<RtfShape> rtfShapes(const QByteArray &rtf)
{
    QList<RtfShape> shapes;
    // Latin-1 gives one character per byte, so no byte is lost or merged before the search.
    const QString text = QString::fromLatin1(rtf);
    // Matches a shape only when its four edges follow \shpinst directly in the order left, top,
    // right, bottom.
    static const QRegularExpression start(
        "\\{\\\\shp\\{\\\\\\*\\\\shpinst\\\\shpleft(-?\\d+)\\\\shptop(-?\\d+)"
        "\\\\shpright(-?\\d+)\\\\shpbottom(-?\\d+)");
    // Takes properties whose value is a plain unsigned number; others, such as negative values, do
    // not match and are passed over.
    static const QRegularExpression property("\\{\\\\sp\\{\\\\sn (\\w+)\\}\\{\\\\sv (\\d+)\\}\\}");
    // Shape colours keep red in the lowest byte. This swaps red and blue to give 0xRRGGBB: 255
    // becomes 0xFF0000.
    auto bgr = [](int c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
    for (auto it = start.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        RtfShape s;
        // Edges are in twips, 20 to the point: 1440 becomes 72.
        s.box = QRectF(QPointF(m.captured(1).toInt() / 20.0, m.captured(2).toInt() / 20.0),
                       QPointF(m.captured(3).toInt() / 20.0, m.captured(4).toInt() / 20.0));
        // Its properties up to the picture data or the next shape.
        qsizetype end = text.indexOf("{\\shp{", m.capturedEnd());
        // The properties end at whichever comes first, the picture or the next shape. Without this
        // limit a shape would also take over the properties of the one after it. With neither
        // ahead, end stays -1 and the rest of the text is used.
        const qsizetype picture = text.indexOf("{\\pict", m.capturedEnd());
        if (picture >= 0 && (end < 0 || picture < end))
            end = picture;
        const QString props = text.mid(m.capturedEnd(), end < 0 ? -1 : end - m.capturedEnd());
        s.behindText = props.contains("\\shpfblwtxt1");
        // Values for properties the file leaves out: a visible white fill and a visible black
        // line.
        bool filled = true, lined = true;
        int fill = 0xFFFFFF, line = 0;
        for (auto p = property.globalMatch(props); p.hasNext();) {
            const QRegularExpressionMatch v = p.next();
            const QString name = v.captured(1);
            const int value = v.captured(2).toInt();
            if (name == "shapeType")
                s.type = value;
            else if (name == "fFilled")
                filled = value != 0;
            else if (name == "fLine")
                lined = value != 0;
            else if (name == "fillColor")
                fill = bgr(value);
            else if (name == "lineColor")
                line = bgr(value);
            else if (name == "lineWidth")
                s.lineWidth = value / 12700.0;
        }
        // Shapes of type 75 keep the initial fill and line of RtfShape, whatever their properties
        // say. For the others -1 means not drawn.
        if (s.type != 75) {
            s.fill = filled ? fill : -1;
            s.line = lined ? line : -1;
        }
        shapes << s;
    }
    return shapes;
}

RtfDocument parseRtf(const QByteArray &rtf)
{
    // What an RTF group inherits and gives back at its end. fs and up are in half-points, so the
    // starting 24 is 12 pt.
    struct State {
        bool bold = false, italic = false;
        int fs = 24;
        int up = 0;
        QString skip; // destination whose text is not body text
    };
    RtfDocument doc;
    // One state lies below the first group, so after balanced input the stack holds exactly one
    // entry again.
    QList<State> stack{State{}};
    RtfParagraph cur;
    RtfPicture pict;
    QByteArray pictHex;
    QString fontName;
    bool sawText = false;
    int depth = 0;
    int ucSkip = 0;
    // All decoded text passes through here. The current group's skip decides where it goes: into
    // the font name, nowhere, or into the paragraph. A new run starts when bold, italic, size or
    // raise differs from the last run, so neighbouring groups with equal formatting share one.
    auto addChar = [&](QChar ch) {
        State &s = stack.last();
        if (s.skip == "fonttbl") {
            fontName += ch;
            return;
        }
        if (!s.skip.isEmpty())
            return;
        if (cur.runs.isEmpty() || cur.runs.last().bold != s.bold || cur.runs.last().italic != s.italic
            || cur.runs.last().halfPoints != s.fs || cur.runs.last().up != s.up)
            cur.runs.append({QString(), s.bold, s.italic, s.fs, s.up});
        cur.runs.last().text += ch;
        cur.text += ch;
        sawText = true;
    };
    RtfTableRow row;
    bool inRow = false;
    const int n = rtf.size();
    // Input without this signature returns before valid is set, as do the exits on a surplus
    // closing brace.
    if (!rtf.startsWith("{\\rtf1"))
        return doc;
    for (int i = 0; i < n; ++i) {
        const char c = rtf[i];
        if (c == '{') {
            // A group starts as a copy of its parent's state. Changes inside it end when the copy
            // is removed at the closing brace.
            stack.append(stack.last());
            ++depth;
            continue;
        }
        if (c == '}') {
            // Groups nested in a picture inherit its skip, so the picture is complete only when
            // the group below on the stack is not part of it. This must run before the state is
            // removed.
            if (stack.last().skip == "pict" && (stack.size() < 2 || stack[stack.size() - 2].skip != "pict")) {
                pict.data = QByteArray::fromHex(pictHex);
                doc.pictures.append(pict);
                pict = {};
                pictHex.clear();
            }
            // Each font has its own group in the table, so its closing brace ends one name:
            // "Arial;" is stored as "Arial". The table's own brace then finds the name empty and
            // adds nothing.
            if (stack.last().skip == "fonttbl" && !fontName.isEmpty()) {
                doc.fonts << fontName.trimmed().remove(';');
                fontName.clear();
            }
            stack.removeLast();
            if (--depth < 0 || stack.isEmpty())
                return doc;
            continue;
        }
        // Raw line breaks carry no meaning in RTF, neither in text nor between the hex digits of a
        // picture.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (stack.last().skip == "pict")
                pictHex += c;
            else if (ucSkip > 0)
                --ucSkip;
            else
                addChar(QChar::fromLatin1(c));
            continue;
        }
        // Control symbol or word.
        if (i + 1 >= n)
            break;
        const char d = rtf[i + 1];
        if (d == '\\' || d == '{' || d == '}') {
            addChar(QChar::fromLatin1(d));
            ++i;
            continue;
        }
        // Marks a destination that readers may ignore. Its text is dropped, unless a destination
        // word handled below replaces the mark.
        if (d == '*') {
            stack.last().skip = "*";
            ++i;
            continue;
        }
        // A byte as two hex digits: \'e9 becomes U+00E9. Advancing by 3 plus the loop's own step
        // passes all four characters.
        if (d == '\'') {
            if (ucSkip > 0)
                --ucSkip; // the fallback of a \u escape
            else
                addChar(QChar(QByteArray::fromHex(rtf.mid(i + 2, 2)).at(0) & 0xFF));
            i += 3;
            continue;
        }
        // Other control symbols are passed over and leave nothing in the text.
        if (!std::isalpha(static_cast<unsigned char>(d))) {
            ++i;
            continue;
        }
        // Reads a control word: letters, then an optional signed number, then one space that
        // belongs to the word. In "\fs28 Text" the word is fs, the value 28, and the text starts
        // at T.
        int j = i + 1;
        while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j])))
            ++j;
        const QString word = QString::fromLatin1(rtf.mid(i + 1, j - i - 1));
        int k = j;
        if (k < n && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
            ++k;
            while (k < n && std::isdigit(static_cast<unsigned char>(rtf[k])))
                ++k;
        }
        const QString param = QString::fromLatin1(rtf.mid(j, k - j));
        const bool hasParam = !param.isEmpty();
        const int value = param.toInt();
        // The loop adds one itself, so i must rest on the last character used.
        i = k - 1;
        if (i + 1 < n && rtf[i + 1] == ' ')
            ++i;
        State &s = stack.last();
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict") {
            s.skip = word;
        } else if (word == "pngblip" || word == "jpegblip") {
            pict.blip = word;
        } else if (word == "picwgoal") {
            pict.widthGoal = value;
        } else if (word == "pichgoal") {
            pict.heightGoal = value;
        } else if (word == "u") {
            addChar(QChar(ushort(value < 0 ? value + 65536 : value)));
            ucSkip = 1;
        } else if (word == "b") {
            // The bare word switches on and a 0 switches off: \b is bold, \b0 is not. \i works
            // alike.
            s.bold = !hasParam || value != 0;
        } else if (word == "i") {
            s.italic = !hasParam || value != 0;
        } else if (word == "fs") {
            s.fs = value;
        } else if (word == "up" || word == "dn") {
            s.up = (hasParam ? value : 6) * (word == "up" ? 1 : -1);
        } else if (word == "plain") {
            s.bold = s.italic = false;
            s.fs = 24;
            s.up = 0;
        } else if (word == "tab") {
            addChar('\t');
        } else if (word == "trowd" && s.skip.isEmpty()) {
            // A row definition starts empty, dropping cells gathered since the last \row.
            row = {};
            inRow = true;
        } else if (word == "cell" && s.skip.isEmpty()) {
            // The cell's text moves into the row and the paragraph starts afresh, so cell text
            // does not turn up again in the next paragraph.
            row.cells << cur.text.trimmed();
            cur = {};
        } else if (word == "row" && s.skip.isEmpty()) {
            // A finished row is kept twice, as a row and as a paragraph marked inTable, which lets
            // text checks see tables in document order.
            doc.rows.append(row);
            RtfParagraph text;
            text.text = row.cells.join('\t');
            text.inTable = true;
            doc.paragraphs.append(text);
            row = {};
            // Definition words count up to the first cell's text. Later ones fall through to the
            // branches below.
            inRow = false;
        } else if (inRow && row.cells.isEmpty() && cur.text.isEmpty()
                   && (word.startsWith("cl") || word == "cellx" || word.startsWith("tr"))) {
            row.controls << word + param;
        } else if (word == "par") {
            // A paragraph joins the result at its \par, and the reset also clears its controls and
            // runs. The skip test keeps a \par inside ignored groups from ending body text.
            if (s.skip.isEmpty()) {
                doc.paragraphs.append(cur);
                cur = {};
            }
        } else if (word == "pard") {
            cur.controls.clear();
        } else if (word == "sect") {
            ++doc.sections;
            doc.headerControls << word;
        } else if (s.skip.isEmpty()) {
            // Controls describe a paragraph only while it has no text yet. Formatting words in
            // mid-line are not recorded.
            if (cur.text.isEmpty())
                cur.controls << word + param;
            // Before the first body text everything counts as document setup. After it, just
            // section settings (words ending in "sxn", such as pgwsxn) and page breaks are added.
            if (!sawText || word.endsWith("sxn") || word == "page")
                doc.headerControls << word + param;
        }
    }
    // Valid means that every group was closed, and that no \trowd is still waiting for its \row.
    doc.valid = depth == 0 && stack.size() == 1 && !inRow;
    return doc;
}

QList<int> RtfTableRow::cellx() const
{
    // Keeps the order of the file and cuts off the five letters of the word: "cellx2880" gives
    // 2880.
    QList<int> out;
    for (const QString &c : controls)
        if (c.startsWith("cellx"))
            out << c.mid(5).toInt();
    return out;
}

// ---------------------------------------------------------------- XLS

const XlsCell *XlsSheet::find(const QString &text) const
{
    // Looks at text cells alone and needs the whole text to match. The first hit in row order
    // wins, since the script lists cells row by row. The pointer refers into this sheet and is
    // good only while its cells stay unchanged.
    for (const XlsCell &c : cells)
        if (!c.isNumber && c.text == text)
            return &c;
    return nullptr;
}

const XlsCell *XlsSheet::at(int row, int column) const
{
    // Rows and columns count from 0. Blank cells give null, and so do dates and booleans, because
    // the script passes on text and number cells only.
    for (const XlsCell &c : cells)
        if (c.row == row && c.column == column)
            return &c;
    return nullptr;
}

namespace {
QString python()
{
    // Debian's interpreter, which has python3-xlrd; another one on PATH may not.
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                             : QStandardPaths::findExecutable("python3");
}

// formatting_info is needed for the fonts, column widths and merged ranges. xlrd gives the end of
// a merged range as one past the last, so the script subtracts 1: rows 0 to 1 and columns 1 to 3
// become [0, 0, 1, 2]. The order of values in each cell's list is the order readXls takes them in.
const char *xlrdScript = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
for sheet in book.sheets():
    cells = []
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype not in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER):
                continue
            bold = book.font_list[book.xf_list[cell.xf_index].font_index].bold
            cells.append([r, c, cell.ctype == xlrd.XL_CELL_NUMBER, cell.value, bool(bold)])
    widths = {str(c): info.width for c, info in sheet.colinfo_map.items()}
    out.append({"name": sheet.name, "cells": cells, "widths": widths,
                "merged": [[r0, r1 - 1, c0, c1 - 1] for r0, r1, c0, c1 in sheet.merged_cells]})
print(json.dumps(out))
)";
} // namespace

bool haveXlrd()
{
    QProcess p;
    p.start(python(), {"-c", "import xlrd"});
    // A missing interpreter, a hang of over 30 seconds, a crash and a failed import all give
    // false.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QList<XlsSheet> readXls(const QString &path, QString *error)
{
    QProcess p;
    p.start(python(), {"-c", xlrdScript, path});
    QList<XlsSheet> sheets;
    // A timeout, a failed start and a script error all end here with an empty list. error is
    // written without a check, so it must point to a string; on success it is left as it was.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return sheets;
    }
    const QJsonArray array = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    for (const QJsonValue &v : array) {
        XlsSheet sheet;
        sheet.name = v["name"].toString();
        const QJsonObject widths = v["widths"].toObject();
        // JSON keys are strings, so the column number is converted back. Widths come in 1/256 of a
        // character: 2560 becomes 10.
        for (auto it = widths.begin(); it != widths.end(); ++it)
            sheet.columnWidths[it.key().toInt()] = it.value().toDouble() / 256.0;
        for (const QJsonValue &m : v["merged"].toArray()) {
            const QJsonArray a = m.toArray();
            sheet.merged.append({a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()});
        }
        for (const QJsonValue &c : v["cells"].toArray()) {
            const QJsonArray a = c.toArray();
            XlsCell cell;
            cell.row = a[0].toInt();
            cell.column = a[1].toInt();
            cell.isNumber = a[2].toBool();
            // The value is a JSON number or string depending on the cell type, so the flag has to
            // be read first.
            if (cell.isNumber)
                cell.number = a[3].toDouble();
            else
                cell.text = a[3].toString();
            cell.bold = a[4].toBool();
            sheet.cells.append(cell);
        }
        sheets.append(sheet);
    }
    return sheets;
}

// ---------------------------------------------------------------- HTML

QString htmlUnescape(QString s)
{
    // The ampersand comes last. Done first, "&amp;lt;" would turn into "&lt;" and then into "<",
    // though the page shows "&lt;".
    s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'");
    return s.replace("&amp;", "&");
}

QString htmlText(const QString &html)
{
    QString body = html;
    // Removes the head with its contents, so that the title does not count as page text.
    body.remove(QRegularExpression("<head>.*</head>", QRegularExpression::DotMatchesEverythingOption));
    // Tags become spaces to keep neighbouring cells apart: "<td>a</td><td>b</td>" gives "a b". A
    // tag inside a word splits it too.
    body.replace(QRegularExpression("<[^>]*>"), " ");
    // Must follow the removal of tags, or an escaped "<rising>" would be taken for one and vanish.
    body = htmlUnescape(body);
    return body.simplified();
}

bool inOrder(const QString &text, const QStringList &words)
{
    // The search resumes behind the previous match, so matches do not overlap and a word listed
    // twice must occur twice. An empty list gives true.
    qsizetype from = 0;
    for (const QString &w : words) {
        qsizetype at = text.indexOf(w, from);
        if (at < 0)
            return false;
        from = at + w.size();
    }
    return true;
}

} // namespace docfix

/*
 * Builds PDFs whose layout makes the reading order hard to find, and pairs each with the words
 * expected from it, listed in that order. There are three routes to a PDF: flat OpenDocument text
 * converted by LibreOffice, page contents handed to `mutool create`, and PDF objects written out
 * directly. Mostly the same loop draws a text and records it, so the page and the expectation
 * change together. A helper that fails leaves its message in the fixture's error and the fixture
 * is returned all the same, so a caller has to look at the error before it uses the PDF.
 */
#include "StructureFixtures.h"

#include "PdfFixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace structfix {

namespace {

// Blocks until the program ends. Failing to start, running longer than two minutes, crashing and a
// non-zero exit code all give false, with the program's name and its standard error in the
// message.
bool run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess p;
    p.start(program, arguments);
    // The order matters: the exit status means something only once the process has finished, and
    // the exit code only after a normal exit.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + ": " + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

// An existing file is overwritten. The file is closed when f goes out of scope, so the text is on
// disk before a caller starts the program that reads it.
bool writeText(const QString &path, const QByteArray &text, QString *error)
{
    QFile f(path);
    // write() returns -1 on failure and may return less than asked for; comparing with the full
    // size catches both.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// A page from `mutool create` page contents (Helvetica as F1, Helvetica-Bold as F2, Courier as
// F3, Courier-Bold as F4, Times-Italic as F5).
Fixture created(const QString &dir, const QString &name, const QByteArray &content, const QStringList &words)
{
    // The name serves for both files, the source (.txt) and the PDF, so two fixtures in one
    // directory need different names.
    Fixture f;
    f.pdf = dir + "/" + name + ".pdf";
    f.words = words;
    const QString source = dir + "/" + name + ".txt";
    // These %% lines are directives to mutool: they set the page size and tie the names F1 to F5,
    // which text() selects, to fonts. A font name not listed here would have no resource on the
    // page.
    const QByteArray fonts = "%%Font F1 Helvetica\n%%Font F2 Helvetica-Bold\n%%Font F3 Courier\n"
                             "%%Font F4 Courier-Bold\n%%Font F5 Times-Italic\n";
    // mutool runs only when its source was written, so a write error is not overwritten by a later
    // one.
    if (writeText(source, "%%MediaBox 0 0 612 792\n" + fonts + content, &f.error))
        run("mutool", {"create", "-o", f.pdf, source}, &f.error);
    return f;
}

// One line of text with its baseline starting at x, y, in points from the lower left corner of the
// page. The string goes between the parentheses of a PDF string without escaping, so it must hold
// no backslash and no unbalanced parenthesis.
QByteArray text(const char *font, int size, double x, double y, const QByteArray &s)
{
    return QByteArray("BT /") + font + " " + QByteArray::number(size) + " Tf " + QByteArray::number(x) + " "
           + QByteArray::number(y) + " Td (" + s + ") Tj ET\n";
}

} // namespace

// The page is 21 cm wide with a right margin of 6 cm, so the two columns end at 15 cm and the grey
// sidebar, from 15.5 to 19.5 cm, stands in the margin beside them. The sidebar is anchored in the
// heading's paragraph but is expected last, after both columns.
Fixture columnsWithSidebar(const QString &dir)
{
    // Words of every length, as in prose: words of one length line up down justified lines as
    // cells of a table would.
    static const char *const names[] = {"a", "be", "sea", "dove", "eagle", "falcon", "gazelle", "hedgehog",
                                        "iguanodon", "jellyfishes"};
    Fixture f;
    f.words << "Annual report";
    // Every word names its paragraph, so that a word out of place shows.
    auto paragraph = [&](const QString &tag, int count) {
        // With tag m0 and 40 words this runs from "m0a0" to "m0jellyfishes39". Just these two are
        // recorded, enough to show where a paragraph begins and ends without depending on its line
        // breaks.
        QStringList words;
        for (int i = 0; i < count; ++i)
            words << tag + names[i % 10] + QString::number(i);
        f.words << words.first() << words.last();
        return words.join(' ') + '.';
    };
    // paragraph() also appends to the expected words, so the order of these two loops is the
    // expected reading order: body first, then sidebar. Swapping them would change the expectation
    // though the page stayed the same.
    QByteArray body, side;
    for (int k = 0; k < 6; ++k)
        body += "<text:p text:style-name=\"P\">" + paragraph(QString("m%1").arg(k), 40).toUtf8() + "</text:p>";
    for (int k = 0; k < 4; ++k)
        side += "<text:p text:style-name=\"S\">" + paragraph(QString("s%1").arg(k), 8).toUtf8() + "</text:p>";
    // The paragraphs are spliced into the XML unescaped, which works because they consist of
    // letters, digits, blanks and full stops.
    const QByteArray fodt =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="Cols" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.5cm"/></style:section-properties></style:style>
<style:style style:name="P" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm" fo:text-align="justify"/><style:text-properties fo:font-size="10pt"/></style:style>
<style:style style:name="S" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm"/><style:text-properties fo:font-size="9pt"/></style:style>
<style:style style:name="H" style:family="paragraph"><style:text-properties fo:font-size="18pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Frame" style:family="graphic"><style:graphic-properties style:wrap="none" fo:background-color="#e0e0e0" fo:padding="0.1cm" style:vertical-pos="from-top" style:horizontal-pos="from-left" style:vertical-rel="page" style:horizontal-rel="page"/></style:style>
<style:page-layout style:name="Layout"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-left="2cm" fo:margin-right="6cm" fo:margin-top="2cm" fo:margin-bottom="2cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="Layout"/></office:master-styles>
<office:body><office:text>
<text:p text:style-name="H">Annual report<draw:frame draw:style-name="Frame" draw:name="Sidebar" text:anchor-type="page" text:anchor-page-number="1" svg:x="15.5cm" svg:y="4cm" svg:width="4cm"><draw:text-box fo:min-height="3cm">)"
        + side + R"(</draw:text-box></draw:frame></text:p>
<text:section text:style-name="Cols" text:name="Columns">)"
        + body + R"(</text:section>
</office:text></office:body></office:document>
)";
    // LibreOffice names its output after the source, so columns.fodt has to go with columns.pdf.
    const QString source = dir + "/columns.fodt";
    f.pdf = dir + "/columns.pdf";
    // The conversion gets a user profile of its own under dir, so that neither the user's settings
    // nor a LibreOffice already open take part in it.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        f.error = "LibreOffice (soffice) is missing: run scripts/setup.sh";
    else if (writeText(source, fodt, &f.error))
        run(soffice, {"-env:UserInstallation=file://" + dir + "/profile", "--headless", "--convert-to", "pdf",
                      "--outdir", dir, source},
            &f.error);
    // soffice can end with exit code 0 without having converted anything, so the file itself is
    // checked too.
    if (f.error.isEmpty() && !QFile::exists(f.pdf))
        f.error = "LibreOffice wrote no PDF";
    return f;
}

// Two statements share their baselines, so reading straight across would mix them into "Revenue
// 1,200 Cash 400". The expected words take the whole left statement before the right one.
Fixture sideBySideStatements(const QString &dir)
{
    const QList<QPair<QByteArray, QByteArray>> income{
        {"Revenue", "1,200"}, {"Cost of sales", "700"}, {"Gross profit", "500"}, {"Expenses", "300"}, {"Net income", "200"}};
    const QList<QPair<QByteArray, QByteArray>> balance{
        {"Cash", "400"}, {"Receivables", "250"}, {"Inventory", "350"}, {"Liabilities", "600"}, {"Equity", "400"}};
    QByteArray c = text("F2", 14, 72, 740, "Statements of the year");
    QStringList words{"Statements of the year"};
    for (const auto &[x, title, rows] : {std::tuple{72, QByteArray("Income statement"), income},
                                         std::tuple{330, QByteArray("Balance sheet"), balance}}) {
        c += text("F2", 10, x, 700, title);
        words << title;
        for (int i = 0; i < rows.size(); ++i) {
            // Labels start at 72 and 330, amounts 150 points further on, at 222 and 480. Both
            // statements use the same y for the same i, from 684 down to 628, which is what makes
            // their rows look like one wide table.
            c += text("F1", 10, x, 684 - 14 * i, rows[i].first) + text("F1", 10, x + 150, 684 - 14 * i, rows[i].second);
            words << rows[i].first << rows[i].second;
        }
    }
    c += text("F1", 9, 72, 60, "Page footer line");
    return created(dir, "statements", c, words << "Page footer line");
}

// Two index columns in which a letter heading stands above its entries. A heading is expected on
// the same line as the first entry below it, as in "s save_pos 140".
Fixture indexWithLetterHeadings(const QString &dir)
{
    struct Entry {
        QByteArray name, pages; // no pages: a letter heading; no name: a blank line
        bool bold;
        double drop; // under its place on the even pitch, nearer the line below
    };
    const QList<QList<Entry>> columns{{{"s", "", true, 0},
                                       {"save_pos", "140", false, 0},
                                       {"special", "140", false, 1.5},
                                       {"style", "137", true, 0},
                                       {"sub_box", "135, 136", true, 0},
                                       {"sub_mlist", "135, 136", true, 0},
                                       {"", "", false, 0},
                                       {"t", "", true, 0},
                                       {"temp", "128", true, 0}},
                                      {{"u", "", true, 0},
                                       {"unset", "144, 244, 254", true, 0},
                                       {"user_defined", "139", false, 1.5},
                                       {"", "", false, 0},
                                       {"v", "", true, 0},
                                       {"vlist", "18, 21, 72, 128, 153", true, 0},
                                       {"", "", false, 0},
                                       {"w", "", true, 0},
                                       {"whatsit", "72, 146", true, 0},
                                       {"write", "139", false, 0}}};
    QByteArray c;
    QStringList words;
    for (int k = 0; k < columns.size(); ++k) {
        const double x = k == 0 ? 56.7 : 305.1;
        QByteArray heading;
        for (int i = 0; i < columns[k].size(); ++i) {
            const Entry &e = columns[k][i];
            // "special" (i = 2, drop 1.5) lands at 666.04, which is 15.98 under "save_pos" and
            // 12.98 above "style". The uneven gaps must not join it to the line below.
            const double y = 696.5 - 14.48 * i - e.drop;
            // Nothing is drawn, but i has moved on, so the blank entry leaves a gap of two pitches
            // (28.96 points) between its neighbours.
            if (e.name.isEmpty())
                continue;
            // The heading is drawn now but kept back from the words until the next entry with
            // pages picks it up.
            if (e.pages.isEmpty()) {
                c += text("F2", 10, x, y, e.name);
                heading = e.name + ' ';
                continue;
            }
            // Courier is 6 points a letter at 10 points: the pages stand a blank's width on.
            c += text(e.bold ? "F4" : "F3", 10, x, y, e.name) +
                 text("F5", 10, x + 6 * double(e.name.size()) + 10, y, e.pages);
            words << heading + e.name + ' ' + e.pages;
            // Without this, every later entry of the column would be expected to carry the letter
            // too.
            heading.clear();
        }
    }
    return created(dir, "index", c, words);
}

// The boxes are drawn as paths, not characters, so the box signs in the expected words can only
// come from recognising the drawing.
Fixture formWithCheckBoxes(const QString &dir)
{
    QByteArray c = text("F2", 14, 72, 740, "Registration form")
                   + text("F1", 10, 72, 700, "Please tick the kind of membership you wish to hold.");
    QStringList words{"Registration form", "Please tick"};
    const QList<QPair<int, QByteArray>> options{{72, "Student member"}, {72, "Ordinary member"}, {72, "Honorary member"},
                                                {300, "Paper copy"}, {300, "Electronic copy"}};
    for (int i = 0; i < options.size(); ++i) {
        // The first three options run down from y = 670 at x = 72; the other two start again at
        // 670 at x = 300. So "Electronic copy" (i = 4) sits at 652, level with "Ordinary member".
        const int x = options[i].first, y = 670 - 18 * (i < 3 ? i : i - 3);
        c += "0.8 w " + QByteArray::number(x) + " " + QByteArray::number(y) + " 9 9 re S\n";
        const bool ticked = i == 3;
        if (ticked) // a cross in the box
            c += QByteArray::number(x + 2) + " " + QByteArray::number(y + 2) + " m " + QByteArray::number(x + 7) + " "
                 + QByteArray::number(y + 7) + " l " + QByteArray::number(x + 2) + " " + QByteArray::number(y + 7) + " m "
                 + QByteArray::number(x + 7) + " " + QByteArray::number(y + 2) + " l S\n";
        // The box is 9 points wide, which leaves 5 points between its right edge and the label.
        c += text("F1", 10, x + 14, y + 1, options[i].second);
        words << (ticked ? "\u2612 " : "\u2610 ") + options[i].second;
    }
    // A filled square is a swatch, not a box to tick: a picture beside its label.
    c += "0 0 0.8 rg 72 604 9 9 re f 0 g\n" + text("F1", 10, 86, 605, "Colour of the card");
    // The stroked rule across the page adds no expected word: it is neither a box nor a picture.
    c += "0.5 w 72 590 m 540 590 l S\n" + text("F1", 10, 72, 576, "Sign and date the form above the line.")
         + text("F1", 9, 72, 60, "Form footer text");
    Fixture f = created(dir, "form", c, words << "Colour of the card" << "[picture]" << "Sign and date" << "Form footer text");
    // A swatch mistaken for an empty box would show up as this text.
    f.absent << "\u2610 Colour";
    return f;
}

// Twelve address labels in three columns and four rows, without any rules. The words are expected
// label by label, not line by line across the sheet.
Fixture labelSheet(const QString &dir)
{
    static const char *const names[] = {"Anna Berger",    "Bruno Huber",  "Clara Wagner",
                                        "Dieter Steiner", "Emma Moser",   "Felix Mayer",
                                        "Greta Bauer",    "Hugo Winkler", "Ida Gruber",
                                        "Jonas Lechner",  "Klara Hofer",  "Leon Koller"};
    static const char *const towns[] = {"Linz", "Graz",  "Wels",  "Steyr",   "Krems",  "Enns",
                                        "Melk", "Lienz", "Tulln", "Hallein", "Zwettl", "Bregenz"};
    QByteArray c;
    QStringList words;
    for (int i = 0; i < 12; ++i) {
        QList<QByteArray> lines{names[i], QByteArray::number(3 + 7 * i) + " Mill Street",
                                QByteArray::number(4010 + 13 * i) + " " + towns[i]};
        // Labels 1, 5 and 9 get a fourth line. They fall in different rows and different columns,
        // so neighbouring labels differ in height.
        if (i % 4 == 1)
            lines << "Tel. 0" + QByteArray::number(660 + i) + " " +
                         QByteArray::number(40017 + 211 * i);
        for (int k = 0; k < lines.size(); ++k) {
            // Label 5 is in the third column and second row: its lines start at x = 420 and y =
            // 610, 597, 584 and 571. The next row begins at 480, so the gap between labels stays
            // far wider than the 13 points between lines.
            c += text("F1", 10, 40 + 190 * (i % 3), 740 - 130 * (i / 3) - 13 * k, lines[k]);
            words << lines[k];
        }
    }
    return created(dir, "labels", c, words);
}

Fixture drawingAndPathTitle(const QString &dir)
{
    // "PLAN T" in filled outlines, letters 4 points apart, the words 10.
    const std::string title = "0 0 0.6 rg\n"
                              "72 730 m 72 760 l 90 760 l 98 760 98 745 90 745 c 78 745 l 78 730 l f\n"
                              "102 730 m 102 760 l 108 760 l 108 736 l 122 736 l 122 730 l f\n"
                              "126 730 m 134 760 l 142 760 l 150 730 l 144 730 l 138 752 l 132 730 l f\n"
                              "154 730 m 154 760 l 160 760 l 172 740 l 172 760 l 178 760 l 178 730 l 172 730 l "
                              "160 750 l 160 730 l f\n"
                              "188 760 m 206 760 l 206 754 l 200 754 l 200 730 l 194 730 l 194 754 l 188 754 l f\n";
    // A circle of radius 50 made of four curves, a line with a filled arrowhead, and a square.
    // They lie close together between x = 50 and 346 and are expected as one picture; the seal
    // starts at 400 and counts as another.
    const std::string diagram = "0 G 2 w\n"
                                "150 600 m 150 627.6 127.6 650 100 650 c 72.4 650 50 627.6 50 600 c "
                                "50 572.4 72.4 550 100 550 c 127.6 550 150 572.4 150 600 c S\n"
                                "152 600 m 262 600 l S 0 g 262 600 m 252 606 l 252 594 l f\n"
                                "266 560 80 80 re S\n";
    // A seal: a gradient painted through a circle (MuPDF's structured text gives it as an image).
    const std::string seal = "q 480 600 m 480 622 462 640 440 640 c 418 640 400 622 400 600 c "
                             "400 578 418 560 440 560 c 462 560 480 578 480 600 c W n /Sh1 sh Q\n";
    auto line = [](double y, const char *s) { return "BT /F1 10 Tf 72 " + std::to_string(int(y)) + " Td (" + s + ") Tj ET\n"; };
    // The seal's clip is enclosed in q and Q. Without them the circle, which reaches down to y =
    // 560, would go on clipping and hide the closing paragraph at 500.
    const std::string content = title + line(700, "The paragraph before the drawing tells what it shows.") + diagram
                                + seal + line(500, "The paragraph after the drawing closes the page.");
    Fixture f;
    f.pdf = dir + "/drawing.pdf";
    // The title has no characters, just filled shapes, so it is expected as the first picture. The
    // two in the middle are the diagram and the seal.
    f.words = QStringList{"[picture]", "The paragraph before the drawing", "[picture]", "[picture]",
                          "The paragraph after the drawing"};
    // The page needs a shading resource, while created() declares fonts alone, so the objects are
    // written out here. References such as "4 0 R" go by position in this list, counted from 1;
    // inserting an object means renumbering those after it.
    fixtures::writeFile(f.pdf.toStdString(),
                        fixtures::rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                                          "/Resources << /Font << /F1 5 0 R >> /Shading << /Sh1 6 0 R >> >> >>",
                                          fixtures::streamObject(content),
                                          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                                          "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [400 560 480 640] /Function "
                                          "<< /FunctionType 2 /Domain [0 1] /C0 [0.9 0.2 0.1] /C1 [0.2 0.1 0.8] /N 1 >> >>"}));
    return f;
}

} // namespace structfix

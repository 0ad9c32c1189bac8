/*
 * Turns pages of text operators into PDFs that look scanned. MuPDF draws the pages in grey, the
 * pictures are optionally turned, worn and sprinkled with noise, and each one becomes a JPEG that
 * fills a page of a new file, if wanted with the original text laid over it invisibly. The page
 * builders supply content to scan, and the word lists beside them give the words to expect from
 * reading it. Random effects use fixed seeds, so repeated runs see the same damage.
 */
#include "ScanFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

#include <cstring>
#include <stdexcept>

extern "C" {
#include <mupdf/fitz.h>
}

namespace scanfix {

namespace {

// letterPage draws these lines and letterWords splits them, so a changed line stays in step in
// both.
const char *const kLetter[] = {
    "Thank you for your letter of the fourth of March about the delivery",
    "of the new office chairs. We checked the order again and found that",
    "the second part of the shipment was sent to our old address, which",
    "explains why it never reached you. A replacement will leave our store",
    "on Monday morning, and the driver will call you before he arrives.",
    "Please keep the invoice until both parts have been delivered, since",
    "the payment terms only start from the date of the last delivery.",
};

// Section number, title and page number of an entry. contentsPage draws all three, while
// contentsWords expects the title and the page number.
const char *const kContents[][3] = {
    {"3.1.", "Paper sizes of the international standard", "12"},
    {"3.2.", "Margins of the page for each paper size", "14"},
    {"4.1.", "Options for the running heads of a chapter", "27"},
    {"4.2.", "Fonts of the headings and their default sizes", "31"},
    {"4.3.", "Attributes of the section style when declaring a heading", "33"},
    {"5.1.", "Defaults for the captions of figures and tables", "48"},
    {"5.2.", "Language-dependent terms for the captions", "52"},
    {"6.1.", "Envelope sizes and window positions for letters", "61"},
    {"6.2.", "Supported envelope types with their window sizes", "63"},
    {"7.1.", "Commands that change the layout of the title page", "75"},
};
const char kContentsTitle[] = "List of Tables";

// Page `index` of the file in grey at `dpi`, or null.
fz_pixmap *renderPage(fz_context *ctx, const char *path, int index, int dpi)
{
    // fz_try is built on setjmp, so locals assigned inside it need fz_var to keep their values
    // when an error jumps out.
    fz_document *doc = nullptr;
    fz_pixmap *pix = nullptr;
    fz_var(doc);
    fz_var(pix);
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, path);
        // Scales from 72 points per inch: at 300 dpi a width of 612 becomes 2550 pixels. Without
        // alpha a grey pixel is one byte, the layout Format_Grayscale8 expects. The caller has to
        // drop the pixmap.
        pix = fz_new_pixmap_from_page_number(ctx, doc, index, fz_scale(dpi / 72.0f, dpi / 72.0f), fz_device_gray(ctx), 0);
    }
    fz_always(ctx) fz_drop_document(ctx, doc);
    fz_catch(ctx) pix = nullptr;
    return pix;
}

// The pages drawn by MuPDF in grey at `dpi`.
std::vector<QImage> render(const std::vector<fixtures::Page> &pages, int dpi)
{
    // The folder and the PDF in it vanish on return, which is fine because the images hold copies
    // of their pixels by then.
    QTemporaryDir dir;
    const std::string pdf = dir.filePath("text.pdf").toStdString();
    fixtures::writePdf(pdf, pages);
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        throw std::runtime_error("no MuPDF context");
    // Without registered handlers MuPDF recognises no file type, so this must precede the first
    // open.
    fz_register_document_handlers(ctx);
    std::vector<QImage> out;
    for (int i = 0; i < int(pages.size()); ++i) {
        fz_pixmap *pix = renderPage(ctx, pdf.c_str(), i, dpi);
        if (!pix) {
            fz_drop_context(ctx);
            throw std::runtime_error("cannot render the text pages");
        }
        // The QImage merely wraps the pixmap's memory, so copy() has to come before the drop. The
        // stride is passed because rows may be wider than their pixels.
        out.push_back(QImage(fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix),
                             int(fz_pixmap_stride(ctx, pix)), QImage::Format_Grayscale8)
                          .copy());
        fz_drop_pixmap(ctx, pix);
    }
    fz_drop_context(ctx);
    return out;
}

// Applies the damage in a fixed order: turn, grey, blur, shade, dust. Dust comes last so that its
// specks stay sharp.
QImage wear(const QImage &page, const ScanLook &look)
{
    QImage img = page;
    if (look.degrees != 0) {
        // Corners brought in by the turn are paper, not black.
        const QImage turned = page.convertToFormat(QImage::Format_ARGB32)
                                  .transformed(QTransform().rotate(look.degrees), Qt::SmoothTransformation);
        // A turned image grows to its bounding box, and writeScan sizes the page from the result.
        // ARGB32 leaves the new corners transparent, so painting over white fills them.
        img = QImage(turned.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        painter.drawImage(0, 0, turned);
    }
    img = img.convertToFormat(QImage::Format_Grayscale8);
    if (!look.worn)
        return img;
    // A slight blur: the average of each pixel and its right and lower neighbours.
    QImage blurred = img;
    // Reads from img and writes to blurred, so averaged pixels do not feed into their neighbours.
    // A white pixel with white on its right and black below becomes (2 * 255 + 255 + 0) / 4 = 191.
    // The last row and column lack a neighbour and stay as they are.
    for (int y = 0; y + 1 < img.height(); ++y) {
        const uchar *a = img.constScanLine(y), *b = img.constScanLine(y + 1);
        uchar *o = blurred.scanLine(y);
        for (int x = 0; x + 1 < img.width(); ++x)
            o[x] = uchar((2 * a[x] + a[x + 1] + b[x]) / 4);
    }
    // Light falling off towards the right, and dust.
    QRandomGenerator random(20);
    for (int y = 0; y < blurred.height(); ++y) {
        uchar *o = blurred.scanLine(y);
        for (int x = 0; x < blurred.width(); ++x) {
            // Rises from 0 at the left edge to 49 at the right, with 25 in the middle. The result
            // is clamped at 0, as black text would otherwise wrap round to white.
            const int shade = 50 * x / blurred.width();
            o[x] = uchar(std::max(0, int(o[x]) - shade));
        }
    }
    // One speck per 2000 pixels: a page of 2550 x 3300 gets 4207.
    const int specks = blurred.width() * blurred.height() / 2000;
    for (int i = 0; i < specks; ++i) {
        // bounded() excludes its limit, so x is at most width - 3 and the second pixel at x + 1, y
        // + 1 stays inside the image. Images must be more than 2 pixels wide and high.
        const int x = random.bounded(blurred.width() - 2), y = random.bounded(blurred.height() - 2);
        blurred.scanLine(y)[x] = 40;
        if (i % 3 == 0)
            blurred.scanLine(y + 1)[x + 1] = 60;
    }
    return blurred;
}

// Salt and pepper as ImageMagick's impulse noise makes it (seeded, so that every run reads the
// same page), the JPEG of it.
QByteArray dusty(const QImage &scan)
{
    QTemporaryDir dir;
    // PNG is lossless, so the noise falls on the exact pixels and the page is compressed as JPEG
    // just once.
    const QString in = dir.filePath("scan.png"), out = dir.filePath("dusty.jpg");
    if (!dir.isValid() || !scan.save(in))
        throw std::runtime_error("cannot write the scan for ImageMagick");
    QProcess magick;
    // ImageMagick applies settings to the operators after them, so the seed and the strength must
    // stand before +noise.
    magick.start("convert", {in, "-seed", "21", "-attenuate", "0.25", "+noise", "Impulse", "-quality", "85", out});
    // A convert that is not installed fails here too, since waiting on a process that never
    // started returns false.
    if (!magick.waitForFinished(60000) || magick.exitStatus() != QProcess::NormalExit || magick.exitCode() != 0)
        throw std::runtime_error("ImageMagick's convert failed: " + magick.readAllStandardError().toStdString());
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("ImageMagick wrote no image");
    return file.readAll();
}

// Hidden text: the page's own text operators in render mode 3.
std::string hidden(const std::string &content)
{
    // The first pass puts the render mode into each text object, so "BT /F1" becomes "BT 3 Tr
    // /F1". The second keeps the stretches from BT to ET.
    std::string out;
    size_t from = 0;
    for (size_t at; (at = content.find("BT ", from)) != std::string::npos; from = at + 3)
        out += content.substr(from, at - from) + "BT 3 Tr ";
    out += content.substr(from);
    // Only the text: shapes drawn by the page are in the scan.
    std::string text;
    size_t pos = 0;
    // The search is purely textual, so the page's strings must not contain "BT " or "ET"
    // themselves. Operators between text objects, such as colours and word spacing, are dropped.
    for (size_t bt; (bt = out.find("BT ", pos)) != std::string::npos;) {
        const size_t et = out.find("ET", bt);
        text += out.substr(bt, et + 2 - bt) + "\n";
        pos = et + 2;
    }
    return text;
}

} // namespace

void writeScan(const QString &path, const std::vector<fixtures::Page> &pages, const ScanLook &look)
{
    const std::vector<QImage> images = render(pages, look.dpi);
    // Entry n of the list is object n + 1. The catalog, page tree and font take 1 to 3, and every
    // page adds an image, its content and the page object: 4, 5, 6, then 7, 8, 9. The page tree
    // stays empty until the kids are known.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    std::string kids;
    for (size_t i = 0; i < images.size(); ++i) {
        const QImage scan = wear(images[i], look);
        QByteArray jpeg;
        if (look.dusty) {
            jpeg = dusty(scan);
        } else {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            scan.save(&buffer, "JPEG", 85);
        }
        // Converts pixels back to points, so that 2550 pixels at 300 dpi give 612 and the scan
        // keeps its true size.
        const double w = scan.width() * 72.0 / look.dpi, h = scan.height() * 72.0 / look.dpi;
        objects.push_back(fixtures::streamObject(jpeg.toStdString(),
                                                 "/Type /XObject /Subtype /Image /Width " + std::to_string(scan.width()) +
                                                     " /Height " + std::to_string(scan.height()) +
                                                     " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode"));
        // Right after push_back the size of the list is the number of the object just added, so it
        // has to be read before the next one goes in.
        const size_t image = objects.size();
        std::string content = "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm /Im0 Do Q\n";
        if (look.hiddenText)
            content += hidden(pages[i].content);
        objects.push_back(fixtures::streamObject(content));
        const size_t contents = objects.size();
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) +
                          "] /Resources << /XObject << /Im0 " + std::to_string(image) +
                          " 0 R >> /Font << /F1 3 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    // Fills the place reserved for object 2, which the page objects already name as their parent.
    objects[1] = "<< /Type /Pages /Count " + std::to_string(images.size()) + " /Kids [" + kids + "] >>";
    fixtures::writeFile(path.toStdString(), fixtures::rawPdf(objects));
}

fixtures::Page letterPage()
{
    fixtures::Page page;
    page.content = fixtures::text("F2", 18, 72, 700, "Delivery of office chairs");
    double y = 660;
    for (const char *line : kLetter) {
        page.content += fixtures::text("F1", 12, 72, y, line);
        y -= 18;
    }
    return page;
}

QStringList letterWords()
{
    // The heading is repeated by hand from letterPage and must be changed together with it.
    // Punctuation stays attached to the words, as in "chairs." from the first lines.
    QStringList words{"Delivery", "of", "office", "chairs"};
    for (const char *line : kLetter)
        words += QString::fromLatin1(line).split(' ', Qt::SkipEmptyParts);
    return words;
}

fixtures::Page contentsPage()
{
    fixtures::Page page;
    // A black bar with the title in white on it; "0 g" afterwards returns to black, or the entries
    // would be white on white.
    page.content = fixtures::filledRect(60, 715, 492, 22, 0, 0, 0);
    page.content += "1 g\n" + fixtures::text("F2", 12, 68, 722, kContentsTitle) + fixtures::text("F2", 12, 530, 722, "9") + "0 g\n";
    double y = 680;
    for (const auto &entry : kContents) {
        // Spaced as a justified line is: Tesseract glues words closer than this.
        page.content += fixtures::text("F1", 11, 90, y, entry[0]) + "3 Tw\n" + fixtures::text("F1", 11, 120, y, entry[1]);
        // The leader starts clear of the title, whose letters are about half an em wide.
        for (double x = 126 + 6 * double(std::strlen(entry[1])); x < 520; x += 6)
            page.content += fixtures::text("F1", 11, x, y, ".");
        page.content += fixtures::text("F1", 11, 530, y, entry[2]);
        y -= 24;
    }
    return page;
}

QStringList contentsWords()
{
    QStringList words = QString(kContentsTitle).split(' ');
    // << binds tighter than +=, so the page number joins the words of its title first. Section
    // numbers, leader dots and the "9" of the heading are left out.
    for (const auto &entry : kContents)
        words += QString::fromLatin1(entry[1]).split(' ') << entry[2];
    return words;
}

fixtures::Page ruledTablePage()
{
    fixtures::Page page;
    // The rules below run to a literal 500, and left repeats the first column, so these values
    // have to change together.
    const double left = 100, top = 650, rowH = 30;
    const double cols[] = {100, 260, 380, 500};
    const char *const cells[4][3] = {{"Item", "Quantity", "Price"},
                                     {"Apples", "1250", "3.50"},
                                     {"Pears", "80", "12.25"},
                                     {"Cherries", "7", "1024.75"}};
    page.content = fixtures::text("F2", 16, 100, 700, "Fruit order");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            page.content += fixtures::text(r == 0 ? "F2" : "F1", 14, cols[c] + 8, top - r * rowH - 21, cells[r][c]);
    page.content += "1.5 w\n";
    // Four rows need five rules, from 650 down to 530. The text sits 21 below the rule above it,
    // so the header's baseline is 629 in a cell from 620 to 650.
    for (int r = 0; r <= 4; ++r)
        page.content += std::to_string(left) + " " + std::to_string(top - r * rowH) + " m 500 " +
                        std::to_string(top - r * rowH) + " l S\n";
    for (double x : cols)
        page.content += std::to_string(x) + " " + std::to_string(top) + " m " + std::to_string(x) + " " +
                        std::to_string(top - 4 * rowH) + " l S\n";
    return page;
}

} // namespace scanfix

/*
 * Builds one-page PDFs in two ways and writes them to disk. Most are lists of raw object bodies
 * handed to rawPdf, where an object's number is its position in the list plus one; the "n 0 R"
 * references are typed into the strings, so inserting or moving a body breaks them. The
 * right-to-left page goes through MuPDF's own PDF writer instead, because it embeds a font and
 * needs that font's glyph numbers and widths. pagePdf and fontsPdf return bytes, and the write
 * functions wrap them in a page with known text and positions.
 */
#include "AppearanceFixtures.h"

#include "PdfFixtures.h"

#include <cstdio>
#include <stdexcept>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace docfix {

// Keep both lines in step with the drawn strings in writeRightToLeft: there the letters run
// backwards while the digits of 2024 keep their own order, so the number comes first.
const char *const hebrewLine = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 2024";
const char *const arabicLine = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645";

namespace {

// The two kinds of object want different text in dict: a plain dictionary brings its own << >>,
// while a stream's entries come without them, since streamObject builds the dictionary around them
// and adds /Length.
std::string objectBody(const PdfObject &o)
{
    return o.stream.empty() ? o.dict : fixtures::streamObject(o.stream, o.dict);
}

} // namespace

std::string pagePdf(const std::string &content, const std::string &annots,
                    const std::vector<PdfObject> &extra)
{
    // Position gives the number: the page is third and so object 3, its content stream object 4,
    // the font object 5.
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> /Annots ["
            + annots + "] >>",
        fixtures::streamObject(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    for (const PdfObject &o : extra)
        objects.push_back(objectBody(o));
    // The page's resources name object 6 as /Im1 even when nothing draws it, so an empty
    // dictionary stands there when no extras are given.
    if (extra.empty())
        objects.push_back("<< >>");
    return fixtures::rawPdf(objects);
}

std::string fontsPdf(const std::string &content, const std::vector<NamedFont> &fonts)
{
    // F3 is object 8, not 7, because F2 takes three objects: the Type0 font (6), its descendant
    // (7) and the descriptor (9).
    std::string resources = "/F1 5 0 R /F2 6 0 R /F3 8 0 R";
    // F2's glyphs come from a substitute font: it names no character set and is not embedded.
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "",
        fixtures::streamObject(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Unmapped /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Unmapped /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 9 0 R /DW 600 /CIDToGIDMap /Identity >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
        "<< /Type /FontDescriptor /FontName /Unmapped /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
        "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>",
    };
    for (size_t i = 0; i < fonts.size(); ++i) {
        // Both numbers are taken before anything is appended. Nine objects exist at first, so
        // fonts[0] becomes /F4 as object 10 with descriptor 11, and fonts[1] becomes /F5 as 12
        // with 13.
        const std::string font = std::to_string(objects.size() + 1), descriptor = std::to_string(objects.size() + 2);
        resources += " /F" + std::to_string(i + 4) + " " + font + " 0 R";
        objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /" + fonts[i].name
                          + " /Encoding /WinAnsiEncoding /FontDescriptor " + descriptor + " 0 R >>");
        objects.push_back("<< /Type /FontDescriptor /FontName /" + fonts[i].name + " /Flags "
                          + std::to_string(fonts[i].flags)
                          + " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                            "/CapHeight 700 /StemV 80 >>");
    }
    // The page can be written only now that the resource list is complete. Its empty slot was kept
    // from the start so that it stays object 3.
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << "
                 + resources + " >> >> >>";
    return fixtures::rawPdf(objects);
}

void writeStyledLine(const QString &path)
{
    // Each change of state is undone before the next piece: 0 Tr ends the outline, 0 Ts the raise,
    // and /F1 12 Tf restores the size. The -300 in the TJ array moves the pen right by 300/1000 of
    // 12 pt, which is 3.6 pt, with no space character in the text.
    fixtures::writeFile(path.toStdString(),
                        fontsPdf("BT /F1 12 Tf 72 700 Td (Plain ) Tj 2 Tr 0.6 w (Heavy) Tj 0 Tr ( text) Tj "
                                 "/F1 7 Tf 4 Ts (12) Tj 0 Ts /F1 12 Tf [-300 (after)] TJ ET\n"));
}

void writeImagePage(const QString &path, const std::string &imageDict, const std::string &samples,
                    const std::vector<PdfObject> &extra)
{
    // The image goes first to become object 6, the one /Im1 refers to. The samples must not be
    // empty, or objectBody would take the entries for a plain dictionary and write them without
    // brackets.
    std::vector<PdfObject> objects{{"/Type /XObject /Subtype /Image " + imageDict, samples}};
    objects.insert(objects.end(), extra.begin(), extra.end());
    const std::string content = "BT /F1 12 Tf 72 700 Td (Text beside the image.) Tj ET\n"
                                "q 200 0 0 100 72 500 cm /Im1 Do Q\n";
    fixtures::writeFile(path.toStdString(), pagePdf(content, "", objects));
}

void writeRightToLeft(const QString &path)
{
    // Visual order, left to right, as drawn.
    const std::u32string hebrew = U"2024 \u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9";
    // These are the joined letter shapes in reverse: U+FEE2, drawn first, is the final form of
    // U+0645, the last letter of arabicLine.
    const std::u32string arabic = U"\uFEE2\uFEDC\uFE91 \uFE8E\uFE92\uFEA3\uFEAE\uFEE3";
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        throw std::runtime_error("no MuPDF context");
    // All start as null so that the cleanup can drop them whichever step failed; MuPDF's drop
    // functions accept null.
    pdf_document *doc = nullptr;
    fz_font *font = nullptr;
    fz_font *helvetica = nullptr;
    fz_buffer *content = nullptr;
    pdf_obj *resources = nullptr;
    pdf_obj *page = nullptr;
    pdf_obj *cid = nullptr; // the font adders give new references
    pdf_obj *simple = nullptr;
    bool failed = false;
    // fz_try is built on setjmp, so locals changed inside it have reliable values after an error
    // only when marked with fz_var.
    fz_var(failed);
    char message[256] = {0};
    fz_var(doc);
    fz_var(font);
    fz_var(helvetica);
    fz_var(content);
    fz_var(resources);
    fz_var(page);
    fz_var(cid);
    fz_var(simple);
    fz_try(ctx)
    {
        doc = pdf_create_document(ctx);
        // The font file must be installed at this path. If it is not, MuPDF raises an error and
        // the function ends in the runtime_error below.
        font = fz_new_font_from_file(ctx, nullptr, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 0);
        helvetica = fz_new_base14_font(ctx, "Helvetica");
        cid = pdf_add_cid_font(ctx, doc, font);
        simple = pdf_add_simple_font(ctx, doc, helvetica, PDF_SIMPLE_ENCODING_LATIN);
        resources = pdf_new_dict(ctx, doc, 1);
        // This dictionary is borrowed from resources, so it is not dropped below.
        pdf_obj *fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 2);
        pdf_dict_puts(ctx, fonts, "F1", simple);
        pdf_dict_puts(ctx, fonts, "F5", cid);
        content = fz_new_buffer(ctx, 1024);
        const std::u32string *lines[2] = {&hebrew, &arabic};
        for (int i = 0; i < 2; ++i) {
            float width = 0;
            std::string hex;
            for (char32_t c : *lines[i]) {
                const int gid = fz_encode_character(ctx, font, int(c));
                width += fz_advance_glyph(ctx, font, gid, 0) * 20;
                char buf[8];
                // The font added by pdf_add_cid_font is addressed by two-byte glyph numbers, so
                // each glyph becomes four hex digits: glyph 36 is 0024.
                std::snprintf(buf, sizeof buf, "%04X", gid);
                hex += buf;
            }
            fz_append_printf(ctx, content, "BT /F5 20 Tf %g %d Td <%s> Tj ET\n", 540 - width,
                             700 - 50 * i, hex.c_str());
        }
        fz_append_string(ctx, content, "BT /F1 12 Tf 72 600 Td (Left to right line.) Tj ET\n");
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), 0, resources, content);
        // pdf_add_page only creates the page object; this call puts it into the page tree, where
        // -1 means at the end.
        pdf_insert_page(ctx, doc, -1, page);
        pdf_write_options opts = pdf_default_write_options;
        pdf_save_document(ctx, doc, path.toStdString().c_str(), &opts);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, cid);
        pdf_drop_obj(ctx, simple);
        fz_drop_buffer(ctx, content);
        fz_drop_font(ctx, helvetica);
        fz_drop_font(ctx, font);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        failed = true;
        // The message belongs to the context, so it is copied before the context is dropped. The
        // C++ exception waits until after that, outside MuPDF's own error handling.
        std::snprintf(message, sizeof message, "%s", fz_caught_message(ctx));
    }
    fz_drop_context(ctx);
    if (failed)
        throw std::runtime_error(message);
}

void writeRulesPage(const QString &path)
{
    // PDF counts y upwards, so the rule at 700 lies 92 below the top of the 792 pt page. The last
    // line sits between q and Q to keep its clip from anything added later; at y 480 the triangle
    // leaves about 321 to 379 of the stroke visible.
    const std::string content =
        fixtures::text("F1", 12, 72, 720, "Rules and boxes") +
        "0 G 0.5 w 72 700 m 540 700 l S\n"
        "0.8 w 72 640 200 40 re S\n"
        "0.5 g 72 500 300 1 re f\n"
        "0.9 0.1 0.1 rg 72 400 100 30 re f 0 g\n"
        "0.75 w 56.7 587.3 m 56.7 407.25 l S\n" +
        fixtures::strokedCircle(400, 600, 30, 1) +
        "q 300 450 m 400 450 l 350 520 l h W n 0 G 1 w 290 480 m 410 480 l S Q\n";
    fixtures::writeFile(path.toStdString(), pagePdf(content, ""));
}

} // namespace docfix

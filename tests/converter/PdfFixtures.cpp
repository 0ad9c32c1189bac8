/*
 * Produces PDF files for tests in two ways. The drawing helpers return content-stream operators
 * that samplePage joins into a Page, and writePdf turns pages into a file through MuPDF, with
 * shared fonts, one shared image and optional encryption. rawPdf instead joins hand-written object
 * bodies and computes the cross-reference table itself, which allows structures that MuPDF's
 * writer would not produce. pdfWithEndlessComment builds on rawPdf, with a deflate stream
 * assembled bit by bit so that huge content never has to exist in memory.
 */
#include "PdfFixtures.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <zlib.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace fixtures {
namespace {

// Fixed notation matters because PDF numbers may not use exponents; 0.5 becomes "0.500".
std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// UTF-8 to a WinAnsi PDF string literal.
std::string pdfString(const std::string &utf8)
{
    std::string out = "(";
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        unsigned cp = c;
        int len = 1;
        // The lead byte gives the sequence length and the top bits of the code point. For the euro
        // sign E2 82 AC: 0xE2 & 0x0F = 2, then 0x82, then 0x20AC, which is written as code 0x80.
        if (c >= 0xF0) { cp = c & 0x07; len = 4; }
        else if (c >= 0xE0) { cp = c & 0x0F; len = 3; }
        else if (c >= 0xC0) { cp = c & 0x1F; len = 2; }
        // A sequence cut off by the end of the string stops here without reading past it.
        for (int k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        int code = '?';
        // WinAnsi agrees with Unicode in these two ranges. Between 0x80 and 0x9F it does not, so
        // the euro sign and the two dashes are mapped one by one, and other characters keep the
        // '?'.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            code = int(cp);
        else if (cp == 0x20AC)
            code = 0x80;
        else if (cp == 0x2013)
            code = 0x96;
        else if (cp == 0x2014)
            code = 0x97;
        // A bare parenthesis or backslash would be read as string syntax, so each gets a
        // backslash.
        if (code == '(' || code == ')' || code == '\\') {
            out += '\\';
            out += char(code);
        } else if (code < 0x20 || code > 0x7E) {
            char buf[8];
            // Three octal digits are always written, so a digit that follows in the text cannot be
            // taken as part of the escape: 0x80 becomes \200.
            std::snprintf(buf, sizeof buf, "\\%03o", code);
            out += buf;
        } else {
            out += char(code);
        }
    }
    return out + ")";
}

} // namespace

std::string text(const std::string &font, double size, double x, double y, const std::string &utf8)
{
    return "BT /" + font + " " + num(size) + " Tf " + num(x) + " " + num(y) + " Td " +
           pdfString(utf8) + " Tj ET\n";
}

std::string filledRect(double x, double y, double w, double h, double r, double g, double b)
{
    // The fill colour goes back to black at the end, because text drawn later uses the same
    // colour.
    return num(r) + " " + num(g) + " " + num(b) + " rg " + num(x) + " " + num(y) + " " + num(w) +
           " " + num(h) + " re f 0 0 0 rg\n";
}

std::string strokedCircle(double cx, double cy, double radius, double lineWidth)
{
    // Four Bezier quarters.
    const double k = 0.5523 * radius;
    // Starts at the rightmost point and runs counter-clockwise. The control points lie 0.5523 of
    // the radius along each tangent, which brings a cubic curve very close to a quarter circle:
    // 55.23 for a radius of 100. The line width stays set for whatever is drawn next.
    std::string s = num(lineWidth) + " w " + num(cx + radius) + " " + num(cy) + " m\n";
    s += num(cx + radius) + " " + num(cy + k) + " " + num(cx + k) + " " + num(cy + radius) + " " +
         num(cx) + " " + num(cy + radius) + " c\n";
    s += num(cx - k) + " " + num(cy + radius) + " " + num(cx - radius) + " " + num(cy + k) + " " +
         num(cx - radius) + " " + num(cy) + " c\n";
    s += num(cx - radius) + " " + num(cy - k) + " " + num(cx - k) + " " + num(cy - radius) + " " +
         num(cx) + " " + num(cy - radius) + " c\n";
    s += num(cx + k) + " " + num(cy - radius) + " " + num(cx + radius) + " " + num(cy - k) + " " +
         num(cx + radius) + " " + num(cy) + " c S\n";
    return s;
}

std::string image(double x, double y, double w, double h)
{
    // An image fills the unit square, so the matrix scales it to w by h and moves its lower left
    // corner to (x, y). The q and Q pair keeps that matrix from affecting later operators.
    return "q " + num(w) + " 0 0 " + num(h) + " " + num(x) + " " + num(y) + " cm /Im1 Do Q\n";
}

Page samplePage(int number, double width, double height, bool withImage)
{
    Page p;
    p.width = width;
    p.height = height;
    p.withImage = withImage;
    // PDF y grows upwards, so lines step down from the top. At a height of 792 the heading sits at
    // 720 and the six lines run from 680 to 600.
    const double top = height - 72;
    p.content = text("F2", 20, 72, top, "Page " + std::to_string(number));
    for (int i = 0; i < 6; ++i)
        p.content += text(i % 2 ? "F1" : "F4", 11, 72, top - 40 - 16 * i,
                          "Line " + std::to_string(i + 1) + " of page " + std::to_string(number) +
                              ": the quick brown fox jumps over the lazy dog.");
    p.content += filledRect(72, 72, width / 4, height / 8, 0.8, 0.1, 0.1);
    p.content += strokedCircle(width * 0.7, height * 0.3, width / 8, 3);
    if (withImage)
        p.content += image(width / 2, top - 180, 128, 96);
    return p;
}

// MuPDF reports errors by long jumps, so the work sits in fz_try, the release of objects in
// fz_always, and the C++ exception is thrown only after the context is gone.
void writePdf(const std::string &path, const std::vector<Page> &pages, const WriteOptions &options)
{
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        throw std::runtime_error("cannot create a MuPDF context");
    pdf_document *doc = nullptr;
    fz_font *fonts[4] = {};
    fz_pixmap *pix = nullptr;
    fz_image *img = nullptr;
    fz_buffer *buf = nullptr;
    pdf_obj *resources = nullptr;
    // pdf_add_simple_font and pdf_add_image give new references.
    pdf_obj *fontRefs[4] = {};
    pdf_obj *imageRef = nullptr;
    char failure[256] = "";
    // fz_var keeps these locals valid after a jump out of fz_try; without it fz_always could see
    // stale pointers.
    fz_var(doc);
    fz_var(pix);
    fz_var(img);
    fz_var(buf);
    fz_var(resources);
    fz_var(fontRefs);
    fz_var(imageRef);
    fz_try(ctx)
    {
        doc = pdf_create_document(ctx);
        const char *names[4] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Times-Roman"};
        for (int i = 0; i < 4; ++i) {
            fonts[i] = fz_new_base14_font(ctx, names[i]);
            fontRefs[i] = pdf_add_simple_font(ctx, doc, fonts[i], PDF_SIMPLE_ENCODING_LATIN);
        }
        pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), 64, 48, nullptr, 0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // The factors keep each sample within a byte: red reaches 63 * 4 = 252, green 47 *
                // 5 = 235, and blue falls to 129.
                unsigned char *px = pix->samples + y * pix->stride + x * 3;
                px[0] = (unsigned char)(x * 4);
                px[1] = (unsigned char)(y * 5);
                px[2] = (unsigned char)(255 - x * 2);
            }
        img = fz_new_image_from_pixmap(ctx, pix, nullptr);
        imageRef = pdf_add_image(ctx, doc, img);

        for (const Page &page : pages) {
            resources = pdf_new_dict(ctx, doc, 2);
            // This dictionary is borrowed from resources and is released with it, so it gets no
            // drop of its own.
            pdf_obj *fontDict = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 4);
            for (int i = 0; i < 4; ++i) {
                char key[4] = {'F', char('1' + i), 0, 0};
                pdf_dict_puts(ctx, fontDict, key, fontRefs[i]);
            }
            if (page.withImage) {
                pdf_obj *xobj = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
                pdf_dict_puts(ctx, xobj, "Im1", imageRef);
            }
            buf = fz_new_buffer_from_copied_data(ctx, (const unsigned char *)page.content.data(),
                                                 page.content.size());
            pdf_obj *pageObj = pdf_add_page(ctx, doc, fz_make_rect(0, 0, page.width, page.height),
                                            0, resources, buf);
            // -1 appends, so the file keeps the order of the vector.
            pdf_insert_page(ctx, doc, -1, pageObj);
            pdf_drop_obj(ctx, pageObj);
            pdf_drop_obj(ctx, resources);
            // Cleared after the drop, as buf is below: if a later page fails, fz_always drops
            // these pointers again.
            resources = nullptr;
            fz_drop_buffer(ctx, buf);
            buf = nullptr;
        }
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = 1;
        // Either password turns encryption on. With only an owner password, the file opens without
        // asking for one.
        if (!options.userPassword.empty() || !options.ownerPassword.empty()) {
            opts.do_encrypt = options.cipher == WriteOptions::Cipher::Rc4_128 ? PDF_ENCRYPT_RC4_128
                                                                             : PDF_ENCRYPT_AES_256;
            fz_strlcpy(opts.upwd_utf8, options.userPassword.c_str(), sizeof opts.upwd_utf8);
            // A user password "abc" alone gives the owner password "abc-owner", so the two differ.
            const std::string owner = options.ownerPassword.empty() ? options.userPassword + "-owner"
                                                                    : options.ownerPassword;
            fz_strlcpy(opts.opwd_utf8, owner.c_str(), sizeof opts.opwd_utf8);
            opts.permissions = ~0;
        }
        pdf_save_document(ctx, doc, path.c_str(), &opts);
    }
    // Runs after success and failure alike. The drop functions accept null, so objects that were
    // never created need no check.
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, resources);
        for (pdf_obj *ref : fontRefs)
            pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, imageRef);
        fz_drop_buffer(ctx, buf);
        fz_drop_image(ctx, img);
        fz_drop_pixmap(ctx, pix);
        for (fz_font *f : fonts)
            fz_drop_font(ctx, f);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        // The message belongs to the context and must be copied before the context is dropped.
        fz_strlcpy(failure, fz_caught_message(ctx), sizeof failure);
    }
    fz_drop_context(ctx);
    if (*failure)
        throw std::runtime_error(std::string("cannot write the test PDF: ") + failure);
}

std::string rawPdf(const std::vector<std::string> &objectBodies)
{
    // The four bytes above 127 in the second line mark the file as binary for tools that guess the
    // type.
    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objectBodies.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's number,
        // as the table requires.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objectBodies[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The count includes the free entry 0: six bodies give "0 7".
    pdf += "xref\n0 " + std::to_string(objectBodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[24];
        // Each entry must be exactly 20 bytes, since readers find entries by multiplication; the
        // space before the line break makes up the length.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objectBodies.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing first flushes the buffer, so a late write error also shows in the check below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string streamObject(const std::string &data, const std::string &extraDict)
{
    // /Length counts the data alone; the line break before endstream is not part of it.
    return "<< /Length " + std::to_string(data.size()) + " " + extraDict + " >>\nstream\n" + data +
           "\nendstream";
}

} // namespace fixtures

namespace fixtures {
namespace {

// Raw deflate bits, least significant first.
class BitWriter {
public:
    void put(unsigned bits, int count)
    {
        for (int i = 0; i < count; ++i) {
            // m_used is the number of bits already held in m_acc. put(1, 1) followed by put(1, 2)
            // sets bits 0 and 1, leaving m_acc at 3 and m_used at 3.
            m_acc |= ((bits >> i) & 1u) << m_used;
            if (++m_used == 8) {
                m_bytes.push_back(char(m_acc));
                m_acc = 0;
                m_used = 0;
            }
        }
    }
    // Huffman codes go most significant bit first.
    void putCode(unsigned code, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            put((code >> i) & 1u, 1);
    }
    std::string finish()
    {
        // A last partial byte goes out with zeros in its high bits. The state is not reset, so
        // this is called once, at the end.
        if (m_used)
            m_bytes.push_back(char(m_acc));
        return m_bytes;
    }

private:
    std::string m_bytes;
    unsigned m_acc = 0;
    int m_used = 0;
};

// A zlib stream of "%" followed by `runs` x 258 times 'a' and a line break, written by hand
// with fixed Huffman codes: 13 bits for every 258 bytes.
std::string commentStream(size_t runs)
{
    BitWriter w;
    w.put(1, 1); // last block
    w.put(1, 2); // fixed Huffman codes
    // '%' is 0x25 and gets the code 0x55; 'a' is 0x61 and gets 0x91.
    auto literal = [&](unsigned char c) { w.putCode(0x30 + c, 8); }; // literals 0-143
    literal('%');
    // This one 'a' is in addition to the runs: the first copy, at distance 1, needs a byte to
    // repeat.
    literal('a');
    for (size_t i = 0; i < runs; ++i) {
        // Codes for 280 to 287 start at 0xC0, so 285 is 0xC0 + 5. It takes no extra length bits.
        w.putCode(0xC5, 8); // length code 285: 258 bytes
        w.putCode(0, 5);    // distance code 0: distance 1
    }
    literal('\n');
    w.putCode(0, 7); // end of block (256)
    // The checksum covers the uncompressed bytes. One chunk of 4096 runs is summed once and
    // combined as often as needed, rather than walking through the whole text: 10000 runs take two
    // combines and leave 1808 runs to sum directly.
    uLong adler = adler32(0, nullptr, 0);
    adler = adler32(adler, reinterpret_cast<const Bytef *>("%a"), 2);
    const std::string chunk(258 * 4096, 'a');
    uLong chunkAdler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(chunk.data()), uInt(chunk.size()));
    size_t left = runs;
    for (; left >= 4096; left -= 4096)
        adler = adler32_combine(adler, chunkAdler, z_off_t(chunk.size()));
    adler = adler32(adler, reinterpret_cast<const Bytef *>(chunk.data()), uInt(258 * left));
    adler = adler32(adler, reinterpret_cast<const Bytef *>("\n"), 1);
    std::string out("\x78\x01", 2);
    out += w.finish();
    // zlib stores the checksum with its highest byte first, unlike the bit order of the deflate
    // data.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((adler >> shift) & 0xFF));
    return out;
}

} // namespace

std::string pdfWithEndlessComment(int megabytes, bool plainFirstPage)
{
    // One megabyte gives 1048576 / 258 = 4064 runs, or about 6.6 kB before the second compression.
    const std::string inner = commentStream(size_t(megabytes) * (1 << 20) / 258);
    // compressBound gives the worst-case size; compress2 then lowers size to the real length, to
    // which outer is cut.
    uLongf size = compressBound(uLong(inner.size()));
    std::string outer(size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(outer.data()), &size,
                  reinterpret_cast<const Bytef *>(inner.data()), uLong(inner.size()), 9) != Z_OK)
        throw std::runtime_error("cannot compress");
    outer.resize(size);
    // The comment page is object 3 and the plain page object 5. Without plainFirstPage, objects 5
    // and 6 are still written but the page tree does not list them. The filter pair undoes the
    // outer compression first, then the inner one.
    return rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        plainFirstPage ? "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 2 >>"
                       : "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        streamObject(outer, "/Filter [/FlateDecode /FlateDecode]"),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>",
        streamObject("0 0 1 rg 10 10 100 100 re f"),
    });
}

} // namespace fixtures

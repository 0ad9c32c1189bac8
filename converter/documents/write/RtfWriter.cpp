/*
 * Builds an RTF document whose head can be written only at the end. Adding pages appends to m_body
 * and, on the way, numbers each font, colour and list as it is first used; finish then writes the
 * tables made from these numbers, followed by the body. A body that reaches 4 MiB moves to a
 * temporary file, which finish copies back ahead of what is still in memory. Content comes in
 * through flowing, continuous and exact methods, which share the code for paragraphs and pictures.
 * Pages are added in document order, and finish comes last.
 */
#include "RtfWriter.h"

#include "layout/BidiLine.h"
#include "read/FontClassifier.h"
#include "RtfTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace conv::doc {

namespace {

// A twip is a twentieth of a point: 10.5 pt gives 210.
int twips(float points) { return int(std::lround(points * 20)); }

// Appends without a temporary string; 16 characters hold any 32-bit int with its sign. No blank
// follows the number, so the next thing written must be a control word, a brace or a blank.
void appendControl(std::string &out, const char *word, int value)
{
    char digits[16];
    out += '\\';
    out += word;
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string control(const char *word, int value)
{
    std::string s;
    appendControl(s, word, value);
    return s;
}

// Page size and margins in the words of a section or of the document.
std::string pageLayout(const Page &page, bool section)
{
    const PageMargins m = pageMargins(page);
    std::string s;
    // The same measures under two sets of names: a page 612 pt wide is \paperw12240 for the
    // document and \pgwsxn12240 for a section.
    s += control(section ? "pgwsxn" : "paperw", twips(page.width));
    s += control(section ? "pghsxn" : "paperh", twips(page.height));
    s += control(section ? "marglsxn" : "margl", twips(m.left));
    s += control(section ? "margrsxn" : "margr", twips(m.right));
    s += control(section ? "margtsxn" : "margt", twips(m.top));
    s += control(section ? "margbsxn" : "margb", twips(m.bottom));
    if (page.width > page.height)
        s += section ? "\\lndscpsxn" : "\\landscape";
    return s;
}

// The bytes of ASCII text that go into RTF as they are.
bool plainRtf(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}'; }

void appendRtfChar(std::string &out, char32_t c)
{
    if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += char(c);
    } else if (c == '\t') {
        // The blank ends the control word and is not shown as text.
        out += "\\tab ";
    } else if (c == '\n') {
        out += "\\line ";
    } else if (c < 0x20 || c == 0x7F) {
        return;
    } else if (c < 0x80) {
        out += char(c);
    } else if (c < 0xA0) {
        return; // C1 controls
    } else if (c <= 0xFF) {
        // Latin-1 letters as the code page's own escape, which every reader knows.
        static const char hex[] = "0123456789abcdef";
        // The head declares code page 1252, which agrees with Latin-1 from 0xA0 to 0xFF, so the
        // character's value is its byte: U+00E9 gives \'e9.
        out += "\\'";
        out += hex[c >> 4];
        out += hex[c & 15];
    } else {
        // Everything else as a Unicode escape with a "?" for readers without Unicode,
        // written as an escape itself so that the next letter never sticks to it.
        auto unit = [&out](unsigned u) {
            int v = u > 32767 ? int(u) - 65536 : int(u);
            out += "\\u" + std::to_string(v) + "\\'3f";
        };
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
}

} // namespace

void appendRtfEscaped(std::string &out, std::string_view utf8)
{
    // Most text is ASCII: copied a stretch at a time, and decoded only from the first other byte.
    size_t at = 0;
    while (at < utf8.size() && static_cast<unsigned char>(utf8[at]) < 0x80) {
        size_t plain = at;
        while (plain < utf8.size() && plainRtf(static_cast<unsigned char>(utf8[plain])))
            ++plain;
        out.append(utf8.data() + at, plain - at);
        at = plain;
        // A backslash, a brace or a control character stopped the stretch and is handled alone. A
        // byte from 0x80 up ends the outer loop instead, and the rest is decoded from there, on a
        // character boundary.
        if (at < utf8.size() && static_cast<unsigned char>(utf8[at]) < 0x80)
            appendRtfChar(out, char32_t(utf8[at++]));
    }
    if (at < utf8.size())
        for (char32_t c : decodeUtf8(utf8.substr(at)))
            appendRtfChar(out, c);
}

std::string rtfEscape(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    appendRtfEscaped(out, utf8);
    return out;
}

RtfWriter::RtfWriter(WordLayout layout) : WordDocumentWriter(layout) {}

// Closing a file from std::tmpfile also deletes it.
RtfWriter::~RtfWriter()
{
    if (m_spill)
        std::fclose(m_spill);
}

// Numbers fonts from 0 in the order of first use; finish writes the font table with the same
// numbers. The argument size() is taken before the insertion, so the first font gets 0. One family
// with different flags counts as several fonts.
int RtfWriter::fontIndex(const TextStyle &style)
{
    auto key = std::make_tuple(style.family, style.serif, style.mono, style.symbol);
    if (const auto it = m_fonts.find(key); it != m_fonts.end())
        return it->second;
    return m_fonts.emplace(std::move(key), int(m_fonts.size())).first->second;
}

// Numbers start at 1, because entry 0 of the colour table is the empty one that finish writes
// first, the reader's automatic colour.
int RtfWriter::colorIndex(uint32_t color)
{
    if (const auto it = m_colors.find(color); it != m_colors.end())
        return it->second;
    return m_colors.emplace(color, int(m_colors.size()) + 1).first->second;
}

// Does nothing below 4 MiB. The file is only ever appended to, so text that has been moved can no
// longer be changed, and m_body must hold the real body whenever this is called.
void RtfWriter::spill()
{
    if (m_body.size() < (4u << 20))
        return;
    if (!m_spill) {
        m_spill = std::tmpfile();
        if (!m_spill)
            throw std::runtime_error("no room for a temporary file");
    }
    if (std::fwrite(m_body.data(), 1, m_body.size(), m_spill) != m_body.size())
        throw std::runtime_error("cannot write a temporary file");
    m_body.clear();
}

void RtfWriter::runs(const std::vector<Run> &runs)
{
    for (const Run &r : runs) {
        m_body += '{';
        // Right-to-left scripts take the associated (complex script) font, size and style.
        const int font = fontIndex(r.style);
        // RTF counts font sizes in half points: 10.5 pt gives 21. The least is 2, that is 1 pt.
        const int halfPoints = std::max(2, int(std::lround(r.style.size * 2)));
        if (hasRightToLeft(r.text))
            m_body += "\\rtlch";
        appendControl(m_body, "f", font);
        appendControl(m_body, "af", font);
        appendControl(m_body, "fs", halfPoints);
        appendControl(m_body, "afs", halfPoints);
        if (r.style.bold)
            m_body += "\\b\\ab";
        if (r.style.italic)
            m_body += "\\i\\ai";
        if (r.style.underline)
            m_body += "\\ul";
        if (r.style.strike)
            m_body += "\\strike";
        appendControl(m_body, "cf", colorIndex(r.style.color));
        // The scale is 100 except while exactPage writes a line.
        if (m_charScale != 100)
            appendControl(m_body, "charscalex", m_charScale);
        // Also in half points, and \dn takes its amount as a positive number: a rise of -2 pt
        // gives \dn4. A rise that rounds to 0 writes nothing.
        if (const int rise = int(std::lround(r.style.rise * 2)))
            m_body += rise > 0 ? control("up", rise) : control("dn", -rise);
        // Ends the last control word. Without the blank, a text "2024" after \cf1 would be read as
        // \cf12024.
        m_body += ' ';
        if (!r.style.link.empty()) // already percent-encoded: no quote or brace in it
            m_body += "{\\field{\\*\\fldinst HYPERLINK \"" + r.style.link + "\"}{\\fldrslt\\ul ";
        appendRtfEscaped(m_body, r.text);
        if (!r.style.link.empty())
            m_body += "}}";
        m_body += '}';
    }
}

// `layout` holds ready control words for spacing, indent or a frame. `running` marks a header or
// footer paragraph, which is kept out of the list numbering.
void RtfWriter::paragraph(const Paragraph &p, const std::string &layout, bool running)
{
    // Resets paragraph and character formatting, so that nothing carries over from the paragraph
    // before.
    m_body += "\\pard\\plain";
    if (p.rtl)
        m_body += "\\rtlpar";
    switch (p.align) {
    case Align::Centre: m_body += "\\qc"; break;
    case Align::Justify: m_body += "\\qj"; break;
    case Align::Right: m_body += "\\qr"; break;
    case Align::Left:
        if (p.rtl)
            m_body += "\\qr"; // aligned on the right, as right-to-left text is laid out
        break;
    }
    // \s picks one of the heading styles that finish defines, numbered 1 to 3, while outline
    // levels count from 0. \keepn keeps the heading on the page of the paragraph after it.
    if (p.headingLevel > 0) {
        m_body += control("s", p.headingLevel);
        m_body += control("outlinelevel", p.headingLevel - 1);
        m_body += "\\keepn";
    }
    m_body += layout;
    // A list paragraph of the list table; the marker is also list text for readers without lists.
    const int list = running ? 0 : m_lists.listOf(p);
    // The number after \ls is that of the list override finish writes for this list. The hanging
    // indent of 360 twips, 18 pt, is the same as in the list table.
    if (list > 0)
        m_body += "\\fi-360\\li360" + control("ls", list) + "\\ilvl0{\\listtext " + rtfEscape(p.marker) + "\\tab}";
    m_body += ' ';
    runs(p.runs);
    m_body += "\\par\n";
}

void RtfWriter::picture(const Image &img, const Rect &box)
{
    m_body += "{\\pict";
    m_body += img.kind == ImageKind::Png ? "\\pngblip" : "\\jpegblip";
    // \picw and \pich give the size in pixels, the goals the size on the page in twips, at least
    // 1.
    m_body += control("picw", img.pixelWidth);
    m_body += control("pich", img.pixelHeight);
    m_body += control("picwgoal", std::max(1, twips(box.width())));
    m_body += control("pichgoal", std::max(1, twips(box.height())));
    m_body += '\n';
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < img.data.size(); ++i) {
        auto b = static_cast<unsigned char>(img.data[i]);
        m_body += hex[b >> 4];
        m_body += hex[b & 15];
        // A line break after every 64 bytes, that is 128 hex digits; readers skip it within
        // picture data.
        if (i % 64 == 63)
            m_body += '\n';
        // Hex doubles the size of the data, so one picture can pass the limit several times. The
        // body may be cut anywhere, even inside a picture, since the pieces are joined again in
        // order.
        if (m_body.size() >= (4u << 20))
            spill();
    }
    m_body += "}";
}

void RtfWriter::sectionStart(const Page &page)
{
    // \sect ends the section before, so the first page has none. This needs m_firstPage to stay
    // set until that page has been written.
    if (!m_firstPage)
        m_body += "\\sect";
    m_body += "\\sectd\\sbkpage";
    m_body += pageLayout(page, true);
    m_body += '\n';
}

void RtfWriter::addPage(const LaidOutPage &page)
{
    // The first page's size and margins become those of the whole document. The flag is cleared
    // only after the base class has handled the page, as sectionStart reads it.
    if (m_firstPage)
        m_documentLayout = pageLayout(page.page, false);
    WordDocumentWriter::addPage(page);
    m_firstPage = false;
    spill();
}

void RtfWriter::table(const GridTable &t, int left)
{
    RtfTableStyle style;
    // The callbacks go through fontIndex and colorIndex, so what only a table uses is entered in
    // the head's tables too. The blank that ends these controls is added by rtfTable.
    style.textControls = [this](const TextStyle &ts) {
        std::string s;
        appendControl(s, "f", fontIndex(ts));
        appendControl(s, "fs", std::max(2, int(std::lround(ts.size * 2))));
        if (ts.bold)
            s += "\\b";
        if (ts.italic)
            s += "\\i";
        appendControl(s, "cf", colorIndex(ts.color));
        return s;
    };
    style.colorIndex = [this](uint32_t c) { return colorIndex(c); };
    style.escape = [](const std::string &text) { return rtfEscape(text); };
    m_body += rtfTable(t, left, style);
}

// A header or footer paragraph, the page's number in it a page number field.
std::string RtfWriter::runningRtf(const Paragraph &p, int pageNumber)
{
    // paragraph writes into m_body, so the real body is set aside and put back afterwards. This
    // works because paragraph never calls spill; otherwise header text could land in the temporary
    // file.
    std::string body = std::exchange(m_body, std::string());
    paragraph(p, std::string(), true);
    std::string rtf = std::exchange(m_body, std::move(body));
    while (!rtf.empty() && rtf.back() == '\n')
        rtf.pop_back();
    // The mark went through the escaping with the rest of the text, so it has to be searched for
    // in its escaped form. The number in the field is what shows until a reader works the field
    // out anew.
    const std::string escaped = rtfEscape(PageNumberMark);
    const std::string field = "{\\field{\\*\\fldinst PAGE}{\\fldrslt " + std::to_string(pageNumber) + "}}";
    for (size_t at = 0; (at = rtf.find(escaped, at)) != std::string::npos; at += field.size())
        rtf.replace(at, escaped.size(), field);
    return rtf;
}

void RtfWriter::flowingParagraph(const Paragraph &p)
{
    // Space of half the text size after the paragraph: 12 pt text gives 6 pt, or \sa120.
    paragraph(p, control("sa", twips(p.size * 0.5f)));
}

void RtfWriter::flowingTable(const GridTable &t)
{
    table(t, 0);
}

void RtfWriter::flowingPicture(const Block &b)
{
    m_body += "\\pard\\plain\\qc ";
    picture(b.image, b.bbox);
    m_body += "\\par\n";
}

std::string RtfWriter::placed(const Placement &place)
{
    return control("sb", twips(place.before)) + (place.indented ? control("li", twips(place.indent)) : std::string());
}

void RtfWriter::continuousParagraph(const Paragraph &p, const Placement &place)
{
    paragraph(p, placed(place));
}

void RtfWriter::continuousTable(const GridTable &t, const Placement &place)
{
    // Table rows are given no space before them, so an empty paragraph stands in for it. A
    // negative \sl is an exact line height: 12 pt gives \sl-240, and the least is 20 twips.
    if (place.before > 0)
        m_body += "\\pard\\plain" + control("sl", -std::max(20, twips(place.before))) + "\\fs2\\par\n";
    table(t, twips(place.indent));
}

void RtfWriter::continuousPicture(const Block &b, const Placement &place)
{
    m_body += "\\pard\\plain" + placed(place) + ' ';
    picture(b.image, b.bbox);
    m_body += "\\par\n";
}

void RtfWriter::continuousPageEnd()
{
    m_body += "\\pard\\plain\\fs2\\par\n"; // a section never ends without a paragraph
}

void RtfWriter::exactPage(const Page &page)
{
    sectionStart(page);
    // A frame placed by its distance from the page's own edges, not from the margins, and at least
    // 20 twips wide.
    auto frame = [](const Rect &r, float width) {
        return "\\pvpg\\phpg" + control("posx", twips(r.x0)) + control("posy", twips(r.y0))
               + control("absw", std::max(20, twips(width))) + "\\nowrap\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0";
    };
    for (const Block &block : page.blocks) {
        if (block.kind == Block::Picture) {
            m_body += "\\pard\\plain" + frame(block.bbox, block.bbox.width() + 4) + ' ';
            picture(block.image, block.bbox);
            m_body += "\\par\n";
            continue;
        }
        for (const ExactLine &line : exactLines(block.text, page.width)) {
            // runs reads the scale from this member, so it has to be back at 100 before anything
            // else is written, or later text would be stretched too.
            m_charScale = line.charScale;
            paragraph(line.paragraph, frame(line.frame, line.width) + "\\sl0\\sa0\\sb0");
            m_charScale = 100;
        }
    }
    // The background and the shapes are anchored in one last tiny paragraph. The background has z
    // 0 and the shapes count up from 1 in the page's order, so a later shape lies over an earlier
    // one.
    m_body += "\\pard\\plain\\fs2 ";
    background(page);
    int z = 0;
    for (const Shape &s : page.shapes)
        shape(s, ++z);
    m_body += "\\par\n";
}

void RtfWriter::background(const Page &page)
{
    if (page.background.data.empty())
        return;
    // A picture shape anchored to the page, behind the text frames.
    m_body += shapeStart(page.backgroundBox, 0) +
              "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fBehindDocument}{\\sv 1}}"
              "{\\sp{\\sn fLayoutInCell}{\\sv 1}}{\\sp{\\sn pib}{\\sv ";
    // The picture group is itself the value of the pib property. The four braces after it close
    // the value, the property and the two groups that shapeStart opened.
    picture(page.background, page.backgroundBox);
    m_body += "}}}}";
}

// The start of a shape anchored to the page at `box`, behind the text, `z` in the page's stack.
std::string RtfWriter::shapeStart(const Rect &box, int z)
{
    // Leaves two groups open, \shp and \shpinst, which the caller has to close after its
    // properties. The right and bottom edges are never less than the left and top ones, and each
    // shape gets its own \shplid, counting up from 1025.
    const int left = twips(box.x0), top = twips(box.y0);
    return "{\\shp{\\*\\shpinst" + control("shpleft", left) + control("shptop", top) +
           control("shpright", std::max(left, twips(box.x1))) +
           control("shpbottom", std::max(top, twips(box.y1))) +
           "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt"
           "1" +
           control("shpz", z) + control("shplid", 1025 + m_shapes++);
}

// A line or a filled rectangle without an outline, over the page's picture: strokes stay
// strokes, which readers draw at least a pixel wide, as the PDF's viewers do.
void RtfWriter::shape(const Shape &shape, int z)
{
    // Colours of shapes are 0x00BBGGRR.
    const uint32_t c = shape.color;
    // Swaps red and blue and keeps green in place: red, 0xFF0000, becomes 0x0000FF and is written
    // as 255.
    const std::string bgr = std::to_string((c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16);
    const std::string common =
        "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}";
    if (!shape.stroke) {
        m_body += shapeStart(shape.box, z) + "{\\sp{\\sn shapeType}{\\sv 1}}" + common +
                  "{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv " + bgr +
                  "}}{\\sp{\\sn fLine}{\\sv 0}}}}";
        return;
    }
    // Drawn along the line that strokeLine derives from the shape. The width is in EMU, 12700 to
    // the point: 0.5 pt gives 6350.
    const StrokeLine line = strokeLine(shape);
    m_body += shapeStart(line.along, z) + "{\\sp{\\sn shapeType}{\\sv 20}}" + common +
              "{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 1}}{\\sp{\\sn lineColor}{\\sv " +
              bgr + "}}{\\sp{\\sn lineWidth}{\\sv " +
              std::to_string(std::llround(line.width * 12700)) +
              "}}{\\sp{\\sn lineEndCapStyle}{\\sv 2}}}}";
}

void RtfWriter::finish(std::FILE *out)
{
    // Has to come before the head is put together, because any text added later could use fonts,
    // colours or lists that the tables lack.
    finishFlowing();
    // Before the font and colour tables, which take what these paragraphs use.
    std::string running[2];
    for (int edge = 0; edge < 2; ++edge)
        if (const std::optional<Paragraph> &p = m_running.running(edge))
            running[edge] = runningRtf(*p, m_running.runningPage(edge));
    std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deflang1033\n{\\fonttbl";
    // \deff0 in the head names font 0, so even a document without text needs one entry.
    if (m_fonts.empty()) {
        TextStyle fallback;
        fallback.family = "Helvetica";
        fontIndex(fallback);
    }
    std::vector<std::pair<int, std::tuple<std::string, bool, bool, bool>>> fonts;
    for (const auto &[key, index] : m_fonts)
        fonts.push_back({index, key});
    // The map is ordered by family name; sorting the pairs puts the entries in the order of their
    // numbers.
    std::sort(fonts.begin(), fonts.end());
    for (const auto &[index, key] : fonts) {
        const auto &[family, serif, mono, symbol] = key;
        // Symbol counts before mono and mono before serif; the family words below are chosen in
        // the same order.
        const FontClass cls = symbol ? FontClass::Symbol : mono ? FontClass::Mono : serif ? FontClass::Serif : FontClass::Sans;
        FontChoice choice = documentFont(family, cls);
        for (std::string *name : {&choice.family, &choice.alternative})
            std::replace(name->begin(), name->end(), ';', ' '); // ';' ends a font table entry
        head += "{" + control("f", index)
                + (symbol ? "\\ftech" : mono ? "\\fmodern" : serif ? "\\froman" : "\\fswiss")
                + "\\fcharset0 " + rtfEscape(choice.family);
        if (!choice.alternative.empty() && choice.alternative != choice.family)
            head += "{\\*\\falt " + rtfEscape(choice.alternative) + "}";
        head += ";}";
    }
    head += "}\n{\\colortbl;";
    std::vector<std::pair<int, uint32_t>> colors;
    for (const auto &[color, index] : m_colors)
        colors.push_back({index, color});
    // The entries of a colour table carry no numbers: a colour's place is its index. Without this
    // sort the \cf numbers in the body would point at other colours.
    std::sort(colors.begin(), colors.end());
    for (const auto &[index, color] : colors)
        head += control("red", int(color >> 16 & 0xFF)) + control("green", int(color >> 8 & 0xFF))
                + control("blue", int(color & 0xFF)) + ';';
    head += "}\n";
    head += "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b\\fs36 heading 1;}"
            "{\\s2\\outlinelevel1\\b\\fs28 heading 2;}{\\s3\\outlinelevel2\\b\\fs24 heading 3;}}\n";
    const std::vector<ListNumbering::List> &lists = m_lists.lists();
    if (!lists.empty()) {
        // One list per entry: bullets, or numbers from the list's start.
        std::string table = "{\\*\\listtable", overrides = "{\\*\\listoverridetable";
        for (size_t i = 0; i < lists.size(); ++i) {
            // One number serves as list id, template id and \ls number, and has to agree with what
            // listOf gave the paragraphs: the first list is 1.
            const int id = int(i) + 1;
            table += "{\\list\\listtemplateid" + std::to_string(id) + "\\listsimple1{\\listlevel";
            // The level text begins with its length: \'01 for the bullet alone, \'02 for the
            // number's placeholder \'00 and the dot. \levelnumbers says that the placeholder is
            // the first character.
            if (lists[i].bullet)
                table += "\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'01\\u8226\\'95;}{\\levelnumbers;}";
            else
                table += "\\levelnfc0\\leveljc0\\levelfollow0" + control("levelstartat", lists[i].start)
                         + "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}";
            table += "\\fi-360\\li360}" + control("listid", id) + "}";
            overrides += "{\\listoverride" + control("listid", id) + "\\listoverridecount0" + control("ls", id) + "}";
        }
        head += table + "}\n" + overrides + "}\n";
    }
    // With no page added there is no layout, so a page of about 595 by 842 pt is used.
    head += m_documentLayout.empty() ? std::string("\\paperw11906\\paperh16838") : m_documentLayout;
    head += "\\viewkind1\n";
    for (int edge = 0; edge < 2; ++edge)
        if (!running[edge].empty())
            head += std::string(edge == 0 ? "{\\header " : "{\\footer ") + running[edge] + "}\n";

    auto put = [out](const std::string &s) {
        if (!s.empty() && std::fwrite(s.data(), 1, s.size(), out) != s.size())
            throw std::runtime_error("cannot write the document");
    };
    put(head);
    if (m_spill) {
        // The temporary file holds the older part of the body, so it goes out before m_body.
        std::rewind(m_spill);
        std::vector<char> buf(1 << 16);
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), m_spill)) > 0)
            if (std::fwrite(buf.data(), 1, n, out) != n)
                throw std::runtime_error("cannot write the document");
        // fread returns 0 both at the end and on an error; only ferror tells them apart, and
        // without it a cut document would pass as complete.
        if (std::ferror(m_spill))
            throw std::runtime_error("cannot read back a temporary file");
    }
    put(m_body);
    // Closes the group that \rtf1 opened at the start of the head.
    put("}\n");
}

} // namespace conv::doc

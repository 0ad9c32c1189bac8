/*
 * Streams an HTML document into a FILE that the caller has opened: the constructor writes the
 * head, addPage one div for a page, and finish the closing tags. Between pages only the failure
 * flag and a small cache of span openings change. Within a page the flow items are taken in order,
 * and two local states tell whether a table of tabbed rows or a list is open and has to be closed
 * first. Write errors are remembered rather than thrown, so finish has to be called last to learn
 * of them.
 */
#include "HtmlWriter.h"

#include "read/FontClassifier.h"
#include "HtmlTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace conv::doc {

namespace {

// The five characters with a meaning in markup become entities, both quotes among them, so the
// result fits in an attribute quoted either way. Tab and line feed are the control characters
// below 0x20 that are kept; a carriage return is dropped.
void appendEscaped(std::string &out, char32_t c)
{
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default:
        if (c < 0x20 && c != '\t' && c != '\n')
            break; // not allowed in HTML text
        if (c < 0x80)
            out += char(c);
        else
            appendUtf8(out, c);
    }
}

} // namespace

std::string htmlEscape(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // Most text is ASCII, whose bytes are its characters: decoded only from the first other byte,
    // and copied a stretch at a time up to each character that needs escaping.
    size_t ascii = 0;
    while (ascii < utf8.size()) {
        size_t plain = ascii;
        for (; plain < utf8.size(); ++plain) {
            const unsigned char c = static_cast<unsigned char>(utf8[plain]);
            if (c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\''
                || (c < 0x20 && c != '\t' && c != '\n'))
                break;
        }
        out.append(utf8.data() + ascii, plain - ascii);
        ascii = plain;
        // `ascii` is now at the end, at the first byte of a multi-byte character, or at an ASCII
        // character to escape, and only the last case goes on in this loop. No byte from 0x80 up
        // has been passed, so the rest starts on a character boundary and can be decoded by itself
        // below.
        if (ascii == utf8.size() || static_cast<unsigned char>(utf8[ascii]) >= 0x80)
            break;
        appendEscaped(out, char32_t(utf8[ascii++]));
    }
    if (ascii < utf8.size())
        for (char32_t c : decodeUtf8(utf8.substr(ascii)))
            appendEscaped(out, c);
    return out;
}

// Works on bytes, so a letter outside ASCII gives one escape for each of its UTF-8 bytes: U+00E9
// becomes %C3%A9, a blank %20. A '/' is escaped as well, which keeps the result a single segment.
std::string urlSegment(std::string_view utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string base64(std::string_view bytes)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each group of three bytes, a partial group included: 4 bytes give (4 +
    // 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut into four groups of six. Without the uint8_t casts, a byte
        // from 0x80 up would be sign-extended where char is signed and spoil the bits above it.
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += table[v >> 18];
        out += table[v >> 12 & 63];
        out += table[v >> 6 & 63];
        out += table[v & 63];
    }
    // One or two bytes are left; their missing bits count as zero and '=' fills the group up to
    // four characters. The single byte "M" (0x4D) gives v = 0x4D0000 and so "TQ==".
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += table[v >> 18];
        out += table[v >> 12 & 63];
        out += i + 1 < bytes.size() ? table[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

namespace {

// Four significant digits and no trailing zeros: 793.7008 becomes "793.7" and 12 stays "12".
std::string number(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", double(v));
    return buf;
}

// Red is in bits 16 to 23, so the hex digits are already in CSS order: 0xFF8000 gives "#ff8000".
std::string cssColor(uint32_t c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", unsigned(c & 0xFFFFFF));
    return buf;
}

// A CSS font family name as a quoted string. Everything but letters, digits, blanks, '-' and
// '_' is a hex escape, so that no name from a PDF can end the string or the declaration.
std::string cssFamily(const std::string &family)
{
    std::string s = "'";
    for (char32_t c : decodeUtf8(family)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == ' ' || c == '-' || c == '_' || (c >= 0xA0 && c != 0xFFFD);
        if (plain) {
            appendUtf8(s, c);
        } else if (c >= 0x20 && c != 0x7F && c != 0xFFFD) {
            // The blank ends the escape; without it a following digit or letter a to f would be
            // read as part of the code. A single quote becomes \27 and a blank. Control characters
            // and U+FFFD reach neither branch and are dropped.
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\%x ", unsigned(c));
            s += buf;
        }
    }
    return s + "'";
}

} // namespace

// Writes everything up to the opening body tag at once, so `out` must already be open for writing.
// saveImage is called only in the Link mode and may be empty in the others.
HtmlWriter::HtmlWriter(std::FILE *out, const std::string &title, HtmlImages images,
                       std::string imageFolder, SaveImage saveImage)
    : m_out(out), m_images(images), m_imageFolder(std::move(imageFolder)), m_saveImage(std::move(saveImage))
{
    put("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
        + htmlEscape(title)
        + "</title>\n<style>\n"
          "body { background: #e8e8e8; margin: 0; padding: 1em 0; }\n"
          ".page { background: #fff; margin: 0 auto 1em auto; padding: 3em; box-sizing: border-box; "
          "box-shadow: 0 1px 4px rgba(0,0,0,.3); }\n"
          ".page p, .page h1, .page h2, .page h3 { margin: 0 0 .6em 0; }\n"
          ".page img { display: block; max-width: 100%; height: auto; margin: 0 0 .6em 0; }\n"
          ".page table { border-collapse: collapse; margin: 0 0 .6em 0; }\n"
          ".page td { padding: 0 1.5em 0 0; vertical-align: top; }\n"
          "</style>\n</head>\n<body>\n");
}

// After the first short write nothing more goes out, so the file has no gap followed by later
// text; finish turns the flag into an exception.
void HtmlWriter::put(const std::string &s)
{
    if (!m_failed && !s.empty() && std::fwrite(s.data(), 1, s.size(), m_out) != s.size())
        m_failed = true;
}

// Returns the opening tag for a style, from the cache or built and added to it. The reference
// points into m_openings, whose entries the next call may erase or move, so it must not be kept
// across calls.
const std::string &HtmlWriter::spanOpening(const TextStyle &st)
{
    for (const auto &[style, html] : m_openings)
        if (style == st)
            return html;
    // Mono counts before serif, here and in the generic name at the end. The browser takes the
    // first family it has: the document's own name, then the one documentFont chose unless it is
    // the same, then the generic one.
    const FontChoice choice = documentFont(st.family, st.mono ? FontClass::Mono : st.serif ? FontClass::Serif : FontClass::Sans);
    std::string families = cssFamily(st.family) + ',';
    if (choice.family != st.family)
        families += cssFamily(choice.family) + ',';
    std::string style = "font-family:" + families
                        + (st.mono ? "monospace" : st.serif ? "serif" : "sans-serif")
                        + ";font-size:" + number(st.size) + "pt";
    // Colour 0 is black and a rise of 0 the normal baseline; both are what the page shows anyway,
    // so they are left out.
    if (st.color != 0)
        style += ";color:" + cssColor(st.color);
    if (st.rise != 0)
        style += ";vertical-align:" + number(st.rise) + "pt";
    // The search above is linear, so the cache stays at 64 entries. The entry added first goes,
    // even if it is still in use; it is then built again when its style next turns up.
    if (m_openings.size() >= 64)
        m_openings.erase(m_openings.begin());
    // The quotes round the family names become &#39; here, and the browser turns them back before
    // it reads the CSS.
    m_openings.emplace_back(st, "<span style=\"" + htmlEscape(style) + "\">");
    return m_openings.back().second;
}

std::string HtmlWriter::runHtml(const Run &run)
{
    const TextStyle &st = run.style;
    // Nothing below calls spanOpening again, so the reference holds until the return.
    const std::string &html = spanOpening(st);
    std::string text = htmlEscape(run.text);
    // Line breaks are replaced after escaping, or the tags themselves would be escaped. The step
    // of 4 is the length of "<br>". The wrappers below go from the inside out, with the link
    // outside the text styles and the span outside the link.
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 4)
        text.replace(at, 1, "<br>");
    if (st.underline)
        text = "<u>" + text + "</u>";
    if (st.strike)
        text = "<s>" + text + "</s>";
    if (st.italic)
        text = "<i>" + text + "</i>";
    if (st.bold)
        text = "<b>" + text + "</b>";
    if (!st.link.empty())
        text = "<a href=\"" + htmlEscape(st.link) + "\">" + text + "</a>";
    return html + text + "</span>";
}

std::string HtmlWriter::imageHtml(const Block &block, int pageNumber, int index)
{
    const Image &img = block.image;
    const char *ext = img.kind == ImageKind::Png ? "png" : "jpg";
    const char *mime = img.kind == ImageKind::Png ? "image/png" : "image/jpeg";
    std::string src;
    if (m_images == HtmlImages::Embed) {
        src = std::string("data:") + mime + ";base64," + base64(img.data);
    } else {
        // Page 3's second image is "page3-image2.png" or ".jpg". The index starts again on each
        // page, so the names are unique only as long as the page numbers are.
        std::string name = "page" + std::to_string(pageNumber) + "-image" + std::to_string(index) + '.' + ext;
        m_saveImage(name, img.data);
        // Only the folder needs encoding: the name is made of ASCII letters, digits, '-' and '.'
        // alone.
        src = urlSegment(m_imageFolder) + '/' + name;
    }
    // From points to CSS pixels, 72 pt being 96 px: a box 36 pt wide gives 48. A box that rounds
    // to 0 is still written as 1 below, or the image would vanish.
    const int w = int(std::lround(block.bbox.width() * 96 / 72));
    const int h = int(std::lround(block.bbox.height() * 96 / 72));
    return "<img src=\"" + htmlEscape(src) + "\" width=\"" + std::to_string(std::max(w, 1))
           + "\" height=\"" + std::to_string(std::max(h, 1)) + "\" alt=\"\">\n";
}

namespace {

// One tab in any run makes a paragraph a table row. A heading is never a row, even with tabs in
// it.
bool isRow(const FlowItem &item)
{
    if (item.kind != FlowItem::Text || item.paragraph.headingLevel > 0)
        return false;
    for (const Run &r : item.paragraph.runs)
        if (r.text.find('\t') != std::string::npos)
            return true;
    return false;
}

// A paragraph's runs cut at its tabs: the cells of a table row.
std::vector<std::vector<Run>> cellsOf(const Paragraph &p)
{
    // Starting with one cell, n tabs give n + 1 cells. Empty pieces add no run but their cell
    // remains, so two tabs in a row keep the columns in place. A cell may also go on across runs:
    // "a\tb" and "c" give the cells "a" and "bc".
    std::vector<std::vector<Run>> cells(1);
    for (const Run &r : p.runs) {
        size_t from = 0;
        for (;;) {
            size_t tab = r.text.find('\t', from);
            std::string piece = r.text.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
            if (!piece.empty())
                cells.back().push_back({r.style, piece});
            if (tab == std::string::npos)
                break;
            cells.emplace_back();
            from = tab + 1;
        }
    }
    return cells;
}

} // namespace

void HtmlWriter::addPage(const LaidOutPage &laidOut)
{
    const Page &page = laidOut.page;
    put("<div class=\"page\" id=\"page" + std::to_string(page.number) + "\" style=\"max-width:"
        + number(page.width * 96 / 72) + "px\">\n");
    int images = 0;
    bool inTable = false;
    ListKind inList = ListKind::None;
    for (const FlowItem &item : laidOut.flow) {
        // A grid table brings its own table element, so an open list or table of rows ends before
        // it, and the states are reset for the items that follow.
        if (item.kind == FlowItem::Table) {
            if (inList != ListKind::None)
                put(inList == ListKind::Bullet ? "</ul>\n" : "</ol>\n");
            inList = ListKind::None;
            if (inTable)
                put("</table>\n");
            inTable = false;
            put(htmlTable(item.table, [this](const GridCell &c) {
                TextStyle ts = c.style;
                ts.bold = ts.bold || c.bold;
                return c.text.empty() ? std::string() : runHtml({ts, c.text});
            }));
            continue;
        }
        // Rows of cells (lines with wide gaps) go into a table, list items into a list.
        const bool row = isRow(item);
        const ListKind list = item.kind == FlowItem::Text ? item.paragraph.list : ListKind::None;
        // Neighbouring items of one kind share a list. When a numbered item follows a bullet, the
        // bullet list closes here and the numbered one opens below; `inList` must therefore keep
        // the old kind until both tests are done.
        if (inList != ListKind::None && list != inList)
            put(inList == ListKind::Bullet ? "</ul>\n" : "</ol>\n");
        if (inTable && !row)
            put("</table>\n");
        if (!inTable && row)
            put("<table>\n");
        // The PDF's own markers stay text (searchable, copied with the item), in place of the
        // browser's.
        if (list != ListKind::None && list != inList)
            put(list == ListKind::Bullet ? "<ul style=\"list-style:none\">\n" : "<ol style=\"list-style:none\">\n");
        inTable = row;
        inList = list;
        // A picture ends an open table or list even when it is left out. The index counts only
        // pictures that are written.
        if (item.kind == FlowItem::Picture) {
            if (m_images != HtmlImages::Leave)
                put(imageHtml(*item.picture, page.number, ++images));
            continue;
        }
        const Paragraph &p = item.paragraph;
        std::string html;
        if (row) {
            html = p.rtl ? "<tr dir=\"rtl\">" : "<tr>";
            for (const auto &cell : cellsOf(p)) {
                html += "<td>";
                for (const Run &r : cell)
                    html += runHtml(r);
                html += "</td>";
            }
            html += "</tr>\n";
        } else {
            std::string tag = p.headingLevel > 0 ? "h" + std::to_string(p.headingLevel)
                              : p.list != ListKind::None ? "li" : "p";
            std::string attributes = p.rtl ? " dir=\"rtl\"" : "";
            // A list that starts again after a table or on the next page would count from 1; the
            // value keeps the document's own number.
            if (p.list == ListKind::Number)
                attributes += " value=\"" + std::to_string(p.number) + '"';
            // Indexed by the value of Align, so the order here has to follow that enum.
            static const char *const aligns[] = {"", "center", "right", "justify"};
            // Left is the browser's default, and with dir="rtl" the text then starts on the right,
            // so Right adds nothing there either.
            if (p.align != Align::Left && !(p.rtl && p.align == Align::Right))
                attributes += std::string(" style=\"text-align:") + aligns[int(p.align)] + '"';
            html = '<' + tag + attributes + '>';
            if (p.list != ListKind::None)
                html += htmlEscape(p.marker) + ' ';
            for (const Run &r : p.runs)
                html += runHtml(r);
            html += "</" + tag + ">\n";
        }
        put(html);
    }
    // An open list or table ends with its page, so neither reaches across the page's div.
    if (inList != ListKind::None)
        put(inList == ListKind::Bullet ? "</ul>\n" : "</ol>\n");
    if (inTable)
        put("</table>\n");
    put("</div>\n");
}

void HtmlWriter::finish()
{
    put("</body>\n</html>\n");
    // fwrite may only have filled the stream's buffer, so an error such as a full disk can first
    // show in the flush. The file is not closed here.
    if (m_failed || std::fflush(m_out) != 0)
        throw std::runtime_error("cannot write the HTML file");
}

} // namespace conv::doc

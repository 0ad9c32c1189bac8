#include "RtfWriter.h"

#include "layout/BidiLine.h"
#include "read/FontClassifier.h"
#include "RtfTable.h"
#include "read/LineFitter.h"
#include "layout/RunningLines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace conv::doc {

namespace {

int twips(float points) { return int(std::lround(points * 20)); }

std::string control(const char *word, int value) { return std::string("\\") + word + std::to_string(value); }

// Page size and margins in the words of a section or of the document.
std::string pageLayout(const Page &page, bool section)
{
    Rect content = contentBox(page);
    float left = 72, right = 72, top = 72, bottom = 72;
    if (!content.empty()) {
        left = std::clamp(content.x0, 0.0f, page.width / 3);
        right = std::clamp(page.width - content.x1, 0.0f, page.width / 3);
        top = std::clamp(content.y0, 0.0f, page.height / 3);
        bottom = std::clamp(page.height - content.y1, 0.0f, page.height / 3);
    }
    std::string s;
    s += control(section ? "pgwsxn" : "paperw", twips(page.width));
    s += control(section ? "pghsxn" : "paperh", twips(page.height));
    s += control(section ? "marglsxn" : "margl", twips(left));
    s += control(section ? "margrsxn" : "margr", twips(right));
    s += control(section ? "margtsxn" : "margt", twips(top));
    s += control(section ? "margbsxn" : "margb", twips(bottom));
    if (page.width > page.height)
        s += section ? "\\lndscpsxn" : "\\landscape";
    return s;
}

bool endsSentence(const Paragraph &p)
{
    if (p.runs.empty())
        return true;
    const std::string &t = p.runs.back().text;
    size_t i = t.find_last_not_of(' ');
    if (i == std::string::npos)
        return true;
    char c = t[i];
    return c == '.' || c == '!' || c == '?' || c == ':' || c == ';' || c == ')' || c == '"';
}

bool startsLower(const Paragraph &p)
{
    if (p.runs.empty() || p.runs.front().text.empty())
        return false;
    unsigned char c = static_cast<unsigned char>(p.runs.front().text[0]);
    return c >= 'a' && c <= 'z';
}

} // namespace

std::string rtfEscape(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : decodeUtf8(utf8)) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        } else if (c < 0x80) {
            out += char(c);
        } else if (c < 0xA0) {
            continue; // C1 controls
        } else if (c <= 0xFF) {
            // Latin-1 letters as the code page's own escape, which every reader knows.
            static const char hex[] = "0123456789abcdef";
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
    return out;
}

RtfWriter::RtfWriter(WordLayout layout) : m_layout(layout) {}

RtfWriter::~RtfWriter()
{
    if (m_spill)
        std::fclose(m_spill);
}

int RtfWriter::fontIndex(const TextStyle &style)
{
    auto key = std::make_tuple(style.family, style.serif, style.mono, style.symbol);
    auto [it, added] = m_fonts.emplace(key, int(m_fonts.size()));
    return it->second;
}

int RtfWriter::colorIndex(uint32_t color)
{
    auto [it, added] = m_colors.emplace(color, int(m_colors.size()) + 1);
    return it->second;
}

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
        const int halfPoints = std::max(2, int(std::lround(r.style.size * 2)));
        if (hasRightToLeft(r.text))
            m_body += "\\rtlch";
        m_body += control("f", font) + control("af", font);
        m_body += control("fs", halfPoints) + control("afs", halfPoints);
        if (r.style.bold)
            m_body += "\\b\\ab";
        if (r.style.italic)
            m_body += "\\i\\ai";
        if (r.style.underline)
            m_body += "\\ul";
        if (r.style.strike)
            m_body += "\\strike";
        m_body += control("cf", colorIndex(r.style.color));
        if (m_charScale != 100)
            m_body += control("charscalex", m_charScale);
        m_body += ' ';
        if (!r.style.link.empty()) // already percent-encoded: no quote or brace in it
            m_body += "{\\field{\\*\\fldinst HYPERLINK \"" + r.style.link + "\"}{\\fldrslt\\ul ";
        m_body += rtfEscape(r.text);
        if (!r.style.link.empty())
            m_body += "}}";
        m_body += '}';
    }
}

void RtfWriter::paragraph(const Paragraph &p, const std::string &layout)
{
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
    if (p.headingLevel > 0) {
        m_body += control("s", p.headingLevel);
        m_body += control("outlinelevel", p.headingLevel - 1);
        m_body += "\\keepn";
    }
    m_body += layout;
    if (p.list != ListKind::None && !p.runs.empty()) {
        // A list paragraph of the list table; numbered items that do not follow on from the
        // last one start a list of their own at their number. The marker is also list text for
        // readers without lists.
        if (p.list == ListKind::Bullet) {
            if (m_bulletList == 0) {
                m_lists.push_back(0);
                m_bulletList = int(m_lists.size());
            }
            m_listNow = m_bulletList;
        } else if (m_listNext != p.number || m_listNow == m_bulletList || m_listNow == 0) {
            m_lists.push_back(p.number);
            m_listNow = int(m_lists.size());
        }
        m_listNext = p.list == ListKind::Number ? p.number + 1 : -1;
        m_body += "\\fi-360\\li360" + control("ls", m_listNow) + "\\ilvl0{\\listtext " + rtfEscape(p.marker) + "\\tab}";
    } else {
        m_listNow = 0;
        m_listNext = -1;
    }
    m_body += ' ';
    runs(p.runs);
    m_body += "\\par\n";
}

void RtfWriter::picture(const Image &img, const Rect &box)
{
    m_body += "{\\pict";
    m_body += img.kind == ImageKind::Png ? "\\pngblip" : "\\jpegblip";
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
        if (i % 64 == 63)
            m_body += '\n';
        if (m_body.size() >= (4u << 20))
            spill();
    }
    m_body += "}";
}

void RtfWriter::sectionStart(const Page &page)
{
    if (!m_firstPage)
        m_body += "\\sect";
    m_body += "\\sectd\\sbkpage";
    m_body += pageLayout(page, true);
    m_body += '\n';
}

void RtfWriter::addPage(const Page &page, float bodySize)
{
    if (m_firstPage)
        m_documentLayout = pageLayout(page, false);
    switch (m_layout) {
    case WordLayout::Flowing:
        holdFlowingPage(page, bodySize);
        break;
    case WordLayout::Continuous:
        continuousPage(page, bodySize);
        break;
    case WordLayout::Exact:
        exactPage(page);
        break;
    }
    m_firstPage = false;
    spill();
}

void RtfWriter::table(const GridTable &t, int left)
{
    RtfTableStyle style;
    style.textControls = [this](const TextStyle &ts) {
        return control("f", fontIndex(ts)) + control("fs", std::max(2, int(std::lround(ts.size * 2))))
               + (ts.bold ? "\\b" : "") + (ts.italic ? "\\i" : "") + control("cf", colorIndex(ts.color));
    };
    style.colorIndex = [this](uint32_t c) { return colorIndex(c); };
    style.escape = [](const std::string &text) { return rtfEscape(text); };
    m_body += rtfTable(t, left, style);
}

void RtfWriter::holdFlowingPage(const Page &page, float bodySize)
{
    bool runs[2] = {false, false};
    if (m_held) {
        for (int e = 0; e < 2; ++e) {
            const PageEdge edge = e == 0 ? PageEdge::Top : PageEdge::Bottom;
            const int held = edgeBlock(*m_held, edge), next = edgeBlock(page, edge);
            if (held < 0 || next < 0)
                continue;
            const std::string key = runningKey(m_held->blocks[size_t(held)]);
            if (key.empty() || key != runningKey(page.blocks[size_t(next)]))
                continue;
            if (m_running[e].empty())
                m_running[e] = runningParagraph(*m_held, held);
            m_heldRuns[e] = runs[e] = true;
        }
        writeHeldPage();
    }
    m_held = page;
    m_heldBodySize = bodySize;
    m_heldRuns[0] = runs[0];
    m_heldRuns[1] = runs[1];
}

void RtfWriter::writeHeldPage()
{
    if (!m_held)
        return;
    Page &page = *m_held;
    // Running lines go into the header and footer, not the body.
    const int top = m_heldRuns[0] ? edgeBlock(page, PageEdge::Top) : -1;
    const int bottom = m_heldRuns[1] ? edgeBlock(page, PageEdge::Bottom) : -1;
    for (int i : {std::max(top, bottom), std::min(top, bottom)})
        if (i >= 0)
            page.blocks.erase(page.blocks.begin() + i);
    flowingPage(page, m_heldBodySize);
    m_held.reset();
}

// A header or footer paragraph: the block's lines, aligned as on the page, with the page's
// number made a page number field.
std::string RtfWriter::runningParagraph(const Page &page, int block)
{
    Page alone;
    alone.number = page.number;
    alone.width = page.width;
    alone.height = page.height;
    alone.blocks.push_back(page.blocks[size_t(block)]);
    std::vector<FlowItem> items = flowPage(alone, 0);
    if (items.empty() || items.front().kind != FlowItem::Text)
        return {};
    Paragraph p = items.front().paragraph;
    p.headingLevel = 0;
    p.list = ListKind::None;
    // Against margins as wide on the right as on the left: a page of short lines tells little.
    Rect column = contentBox(page);
    column.x1 = std::max(column.x1, page.width - column.x0);
    p.align = alignmentOf(p.lines, column, p.size);
    const std::string number = std::to_string(page.number);
    const std::string marker = "\uE000"; // a private-use letter, replaced below
    static const std::string placeholder = [] {
        std::string s;
        appendUtf8(s, 0xE000);
        return s;
    }();
    for (Run &r : p.runs) {
        size_t at = 0;
        while ((at = r.text.find(number, at)) != std::string::npos) {
            const bool alone = (at == 0 || !std::isdigit(static_cast<unsigned char>(r.text[at - 1])))
                               && (at + number.size() == r.text.size()
                                   || !std::isdigit(static_cast<unsigned char>(r.text[at + number.size()])));
            if (alone) {
                r.text.replace(at, number.size(), placeholder);
                at += placeholder.size();
            } else {
                at += number.size();
            }
        }
    }
    std::string body = std::exchange(m_body, std::string());
    const int listNow = m_listNow, listNext = m_listNext;
    paragraph(p, std::string());
    m_listNow = listNow;
    m_listNext = listNext;
    std::string rtf = std::exchange(m_body, std::move(body));
    while (!rtf.empty() && rtf.back() == '\n')
        rtf.pop_back();
    const std::string escaped = rtfEscape(placeholder);
    for (size_t at = 0; (at = rtf.find(escaped, at)) != std::string::npos;) {
        const std::string field = "{\\field{\\*\\fldinst PAGE}{\\fldrslt " + number + "}}";
        rtf.replace(at, escaped.size(), field);
        at += field.size();
    }
    return rtf;
}

void RtfWriter::flowingPage(const Page &page, float bodySize)
{
    bool firstOnPage = true;
    for (const FlowItem &item : flowPage(page, bodySize)) {
        const bool first = std::exchange(firstOnPage, false);
        if (item.kind == FlowItem::Table) {
            if (m_pending) {
                paragraph(*m_pending, control("sa", twips(m_pending->size * 0.5f)));
                m_pending.reset();
            }
            table(item.table, 0);
            continue;
        }
        if (item.kind == FlowItem::Picture) {
            if (m_pending) {
                paragraph(*m_pending, control("sa", twips(m_pending->size * 0.5f)));
                m_pending.reset();
            }
            m_body += "\\pard\\plain\\qc ";
            picture(item.picture->image, item.picture->bbox);
            m_body += "\\par\n";
            continue;
        }
        const Paragraph &p = item.paragraph;
        // A paragraph broken by the end of a page goes on where the next page begins.
        if (m_pending && !m_pending->headingLevel && !p.headingLevel && !endsSentence(*m_pending)
            && startsLower(p) && std::fabs(m_pending->size - p.size) < 0.5f
            && first) {
            std::string &tail = m_pending->runs.back().text;
            Join j = joinLines(tail, p.runs.front().text);
            tail.resize(tail.size() - j.dropTail);
            if (j.addSpace)
                tail += ' ';
            for (const Run &r : p.runs) {
                if (m_pending->runs.back().style == r.style)
                    m_pending->runs.back().text += r.text;
                else
                    m_pending->runs.push_back(r);
            }
            continue;
        }
        if (m_pending)
            paragraph(*m_pending, control("sa", twips(m_pending->size * 0.5f)));
        m_pending = p;
    }
}

void RtfWriter::continuousPage(const Page &page, float bodySize)
{
    sectionStart(page);
    Rect content = contentBox(page);
    float top = content.empty() ? 0 : std::clamp(content.y0, 0.0f, page.height / 3);
    float left = content.empty() ? 0 : std::clamp(content.x0, 0.0f, page.width / 3);
    float cursor = top;
    for (const FlowItem &item : flowPage(page, bodySize)) {
        float before = std::max(0.0f, item.bbox.y0 - cursor);
        float indent = std::max(0.0f, item.bbox.x0 - left);
        const bool indented = item.kind != FlowItem::Text
                              || (item.paragraph.align != Align::Centre && item.paragraph.align != Align::Right
                                  && item.paragraph.list == ListKind::None);
        std::string layout = control("sb", twips(before)) + (indented ? control("li", twips(indent)) : std::string());
        if (item.kind == FlowItem::Table) {
            if (before > 0)
                m_body += "\\pard\\plain" + control("sl", -std::max(20, twips(before))) + "\\fs2\\par\n";
            table(item.table, twips(indent));
        } else if (item.kind == FlowItem::Picture) {
            m_body += "\\pard\\plain" + layout + ' ';
            picture(item.picture->image, item.picture->bbox);
            m_body += "\\par\n";
        } else {
            paragraph(item.paragraph, layout);
        }
        cursor = std::max(cursor, item.bbox.y1);
    }
    m_body += "\\pard\\plain\\fs2\\par\n"; // a section never ends without a paragraph
}

void RtfWriter::exactPage(const Page &page)
{
    sectionStart(page);
    auto frame = [](const Rect &r, float widthSlack) {
        return "\\pvpg\\phpg" + control("posx", twips(r.x0)) + control("posy", twips(r.y0))
               + control("absw", std::max(20, twips(r.width() * widthSlack + 4)))
               + "\\nowrap\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0";
    };
    for (const Block &block : page.blocks) {
        if (block.kind == Block::Picture) {
            m_body += "\\pard\\plain" + frame(block.bbox, 1.0f) + ' ';
            picture(block.image, block.bbox);
            m_body += "\\par\n";
            continue;
        }
        for (const Line &line : block.text.lines)
            for (const Line &piece : splitAtGaps(line)) {
                Paragraph p;
                for (const Span &span : piece.spans) {
                    std::string text = spanText(span);
                    if (!p.runs.empty() && p.runs.back().style == span.style)
                        p.runs.back().text += text;
                    else
                        p.runs.push_back({span.style, std::move(text)});
                }
                p.rtl = piece.rtl;
                // The line box is the font's; its glyphs may start a little below its top.
                // Substituted fonts run wider, hence the slack on the width, which a
                // right-to-left line, aligned on its right, has on its left.
                // The frame's top where the reader's font puts the baseline on the PDF's.
                Rect box = piece.bbox;
                const TextStyle &first = piece.spans.front().style;
                const FontClass cls = first.symbol ? FontClass::Symbol
                                      : first.mono ? FontClass::Mono
                                      : first.serif ? FontClass::Serif
                                                    : FontClass::Sans;
                box.y0 = piece.baseline - documentAscent(documentFont(first.family, cls).family) * dominantSize(piece);
                if (piece.rtl) {
                    box.x0 -= box.width() * 0.15f;
                    box.x1 -= 4; // the frame adds 4 points to the width
                }
                // A substituted font that runs wider than the PDF's is narrowed to its width.
                m_charScale = fitScale(piece);
                paragraph(p, frame(box, piece.rtl ? 1.0f : 1.15f) + "\\sl0\\sa0\\sb0");
                m_charScale = 100;
            }
    }
    m_body += "\\pard\\plain\\fs2 ";
    background(page);
    m_body += "\\par\n";
}

void RtfWriter::background(const Page &page)
{
    if (page.background.data.empty())
        return;
    // A picture shape anchored to the page, behind the text frames.
    const Rect &box = page.backgroundBox;
    m_body += "{\\shp{\\*\\shpinst" + control("shpleft", twips(box.x0)) + control("shptop", twips(box.y0))
              + control("shpright", twips(box.x1)) + control("shpbottom", twips(box.y1))
              + "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0"
                "\\shpfblwtxt1\\shpz0" + control("shplid", 1025 + m_shapes++)
              + "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fBehindDocument}{\\sv 1}}"
                "{\\sp{\\sn fLayoutInCell}{\\sv 1}}{\\sp{\\sn pib}{\\sv ";
    picture(page.background, box);
    m_body += "}}}}";
}

void RtfWriter::finish(std::FILE *out)
{
    if (m_layout == WordLayout::Flowing)
        writeHeldPage();
    if (m_layout == WordLayout::Flowing && m_pending) {
        paragraph(*m_pending, control("sa", twips(m_pending->size * 0.5f)));
        m_pending.reset();
    }
    std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deflang1033\n{\\fonttbl";
    if (m_fonts.empty()) {
        TextStyle fallback;
        fallback.family = "Helvetica";
        fontIndex(fallback);
    }
    std::vector<std::pair<int, std::tuple<std::string, bool, bool, bool>>> fonts;
    for (const auto &[key, index] : m_fonts)
        fonts.push_back({index, key});
    std::sort(fonts.begin(), fonts.end());
    for (const auto &[index, key] : fonts) {
        const auto &[family, serif, mono, symbol] = key;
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
    std::sort(colors.begin(), colors.end());
    for (const auto &[index, color] : colors)
        head += control("red", int(color >> 16 & 0xFF)) + control("green", int(color >> 8 & 0xFF))
                + control("blue", int(color & 0xFF)) + ';';
    head += "}\n";
    head += "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b\\fs36 heading 1;}"
            "{\\s2\\outlinelevel1\\b\\fs28 heading 2;}{\\s3\\outlinelevel2\\b\\fs24 heading 3;}}\n";
    if (!m_lists.empty()) {
        // One list per entry: 0 for bullets, else a numbered list starting there.
        std::string table = "{\\*\\listtable", overrides = "{\\*\\listoverridetable";
        for (size_t i = 0; i < m_lists.size(); ++i) {
            const int id = int(i) + 1;
            table += "{\\list\\listtemplateid" + std::to_string(id) + "\\listsimple1{\\listlevel";
            if (m_lists[i] == 0)
                table += "\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'01\\u8226\\'95;}{\\levelnumbers;}";
            else
                table += "\\levelnfc0\\leveljc0\\levelfollow0" + control("levelstartat", m_lists[i])
                         + "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}";
            table += "\\fi-360\\li360}" + control("listid", id) + "}";
            overrides += "{\\listoverride" + control("listid", id) + "\\listoverridecount0" + control("ls", id) + "}";
        }
        head += table + "}\n" + overrides + "}\n";
    }
    head += m_documentLayout.empty() ? std::string("\\paperw11906\\paperh16838") : m_documentLayout;
    head += "\\viewkind1\n";
    if (!m_running[0].empty())
        head += "{\\header " + m_running[0] + "}\n";
    if (!m_running[1].empty())
        head += "{\\footer " + m_running[1] + "}\n";

    auto put = [out](const std::string &s) {
        if (!s.empty() && std::fwrite(s.data(), 1, s.size(), out) != s.size())
            throw std::runtime_error("cannot write the document");
    };
    put(head);
    if (m_spill) {
        std::rewind(m_spill);
        std::vector<char> buf(1 << 16);
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), m_spill)) > 0)
            if (std::fwrite(buf.data(), 1, n, out) != n)
                throw std::runtime_error("cannot write the document");
        if (std::ferror(m_spill))
            throw std::runtime_error("cannot read back a temporary file");
    }
    put(m_body);
    put("}\n");
}

} // namespace conv::doc
